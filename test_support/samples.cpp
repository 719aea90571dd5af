/*
 * Makes test inputs and lowers this process's soft address-space limit for a scope, so that large
 * allocations fail while the cap lives.
 */
#include "test_support/samples.h"

#include <sys/resource.h>

#include <fstream>

namespace test_support {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

namespace {

// How much address space this process has mapped now, in bytes.
std::size_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string field;
  std::size_t kilobytes = 0;
  while (status >> field) {
    if (field == "VmSize:") {
      status >> kilobytes;
      break;
    }
  }
  return kilobytes * 1024;
}

}  // namespace

AddressSpaceCap::AddressSpaceCap(std::size_t headroom) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  before_ = limit.rlim_cur;
  // The hard limit stays as it was, so the destructor can raise the soft one again without
  // privilege.
  limit.rlim_cur = AddressSpace() + headroom;
  holds_ = setrlimit(RLIMIT_AS, &limit) == 0;
}

AddressSpaceCap::~AddressSpaceCap() {
  // When the cap never took, before_ may still be 0, which must not become the limit.
  if (!holds_) return;
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = before_;
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace test_support
