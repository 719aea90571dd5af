// Small things several tests need.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// The 256 byte values in order, 0x00 to 0xFF.
std::string AllBytes();

// Caps the address space of this process (RLIMIT_AS) just above what it has
// mapped now, by `headroom` bytes, for as long as it lives: a test's way of
// making memory run out. Meant for a child process, a death test's.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(std::size_t headroom);
  ~AddressSpaceCap();
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

  // Whether the cap took.
  bool Holds() const { return holds_; }

 private:
  unsigned long long before_ = 0;  // the limit before, put back at the end
  bool holds_ = false;
};

}  // namespace test_support
