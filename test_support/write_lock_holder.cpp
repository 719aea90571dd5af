/*
 * Forks a child that takes an fcntl lock, which belongs to a process, and sends the outcome back
 * as one byte through a pipe.
 */
#include "test_support/write_lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

WriteLockHolder::WriteLockHolder(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // l_start and l_len stay 0: the whole file is locked.
    lock.l_whence = SEEK_SET;
    const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = '0';
  if (child_ > 0 && ::read(ready[0], &ok, 1) == 1) holds_ = ok == '1';
  ::close(ready[0]);
  ::close(ready[1]);
}

WriteLockHolder::~WriteLockHolder() {
  // Given -1, kill would signal every process it may.
  if (child_ <= 0) return;
  ::kill(child_, SIGKILL);
  ::waitpid(child_, nullptr, 0);
}

}  // namespace test_support
