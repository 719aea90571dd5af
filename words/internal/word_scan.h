// The two compiled scans: the baseline one, for every machine, and the AVX2
// one, for a machine that has AVX2 and the bit instructions beside it. The
// two list the same words; words::IsolateWords picks one. Only words/, its
// tests, benchmarks and fuzzers include this.
#pragma once

#include <string_view>

#include "containers/packed_strings.h"

namespace words::internal {

// Appends the words of `text` to `out` as words::IsolateWords does.
void IsolateWordsBaseline(std::string_view text, containers::PackedStrings& out);
#if defined(__x86_64__)
void IsolateWordsAvx2(std::string_view text, containers::PackedStrings& out);
// Whether this machine has AVX2, BMI1 and BMI2, and IsolateWords scans with
// them.
bool ScanWithAvx2();
#endif

}  // namespace words::internal
