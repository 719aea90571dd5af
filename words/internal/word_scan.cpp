#include "words/internal/word_scan.h"

#include "words/internal/bit_scan.h"

namespace words::internal {

void IsolateWordsBaseline(std::string_view text, containers::PackedStrings& out) {
  ScanForWords(text, out, [](const unsigned char* p) { return BaselineBlockMask(p); });
}

#if defined(__x86_64__)
// Flattened: the AVX2 block mask is inlined here, where AVX2 may be used,
// and so are the scan's bit counts, as BMI1's and BMI2's single instructions.
[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] void IsolateWordsAvx2(
    std::string_view text, containers::PackedStrings& out) {
  ScanForWords(text, out, Avx2Mask());
}
#endif

}  // namespace words::internal
