// The two compiled scans: the baseline one, for every machine, and the AVX2
// one, for a machine that has AVX2 and the bit instructions beside it
// (pacing::HasAvx2). The
// two list the same words; words::IsolateWords picks one. Only words/, its
// tests, benchmarks and fuzzers include this.
#pragma once

#include <string_view>

#include "containers/packed_strings.h"

namespace words::internal {

// Appends the words of `text` to `out` as words::IsolateWords does.
void IsolateWordsBaseline(std::string_view text, containers::PackedStrings& out);
#if defined(__x86_64__)
// On a machine where pacing::HasAvx2() answers true only.
void IsolateWordsAvx2(std::string_view text, containers::PackedStrings& out);
#endif

}  // namespace words::internal
