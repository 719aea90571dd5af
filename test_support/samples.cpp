#include "test_support/samples.h"

#include <fstream>

namespace test_support {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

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

}  // namespace test_support
