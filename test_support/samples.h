// Small things several tests need.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// The 256 byte values in order, 0x00 to 0xFF.
std::string AllBytes();

// How much address space this process has mapped now, in bytes: the base to
// add to when a test caps the address space (RLIMIT_AS) just above what the
// process already uses.
std::size_t AddressSpace();

}  // namespace test_support
