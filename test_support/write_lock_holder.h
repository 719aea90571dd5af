// For tests: another process that holds a write lock on a file, as an editor
// that keeps a file open for writing does, until the holder is destroyed.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class WriteLockHolder {
 public:
  // Forks a child that locks `path` for writing and waits. The child touches
  // nothing but the file, so it is safe to fork from a program running Qt.
  explicit WriteLockHolder(const std::string& path);
  ~WriteLockHolder();  // ends the child, and with it the lock
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  // Whether the child holds the lock.
  bool holds() const { return holds_; }

 private:
  pid_t child_ = -1;
  bool holds_ = false;
};

}  // namespace test_support
