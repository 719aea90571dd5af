// Deterministic Italian-like prose for benchmarks, made at run time so that
// nothing large is committed.
//
// Words come from a Zipf-distributed vocabulary built from Italian syllables,
// with accented final vowels in Windows-1252, elisions ("l'", "dell'"),
// capitals after a full stop, punctuation, the odd number, and lines of 50 to
// 90 bytes ending in CR LF, as the memo holds them. The vocabulary grows with
// the text (about 30 * sqrt(words) entries), as real vocabularies do. The same
// arguments give the same bytes on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "containers/packed_strings.h"

namespace bench {

// About `bytes` bytes of prose.
std::string MakeProse(std::size_t bytes, std::uint64_t seed = 1);

// `count` words drawn from the Zipf vocabulary, as "Isola parole" would list
// them (five bytes or more, case as in the text).
containers::PackedStrings MakeWordList(std::size_t count, std::uint64_t seed = 1);

// `count` words that all differ, ignoring case: letters of mixed case, 5 to
// 12 bytes. The first five letters spell a scrambled number in base 26, so no
// two keys are equal, and the rest is random; below 26^5 words. The hardest
// case for "Ordina ", where every word is a new key.
containers::PackedStrings MakeDistinctWordList(std::size_t count, std::uint64_t seed = 1);
// The same words as a text, ten to a line ending in CR LF.
std::string MakeDistinctWords(std::size_t count, std::uint64_t seed = 1);

}  // namespace bench
