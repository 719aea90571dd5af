// Finding a listed word in a text: where the word stands as a whole word,
// ignoring case as the ordering does.
//
// An occurrence of a word is a run of bytes whose key equals the word's key
// (only "a" to "z" folded, see word_lists.h), with a delimiter or the text's
// edge on either side: the blank or a separator (IsSeparator), exactly what
// ends a word for the scan. So an occurrence is never a part of a longer word,
// and a word found here is a word the scan would cut out of the text there.
//
// The text may lie in two pieces (a gap buffer's two halves, say): `head`
// then `tail`, read as one sequence of bytes, nothing copied. An occurrence
// may straddle the two. Nothing here allocates or knows about windows.
#pragma once

#include <atomic>
#include <cstddef>
#include <stop_token>
#include <string_view>

namespace words {

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The start of the first occurrence of `word` in the text `head` + `tail`
// that starts in [from, to), or kNotFound. An empty word never occurs. Reads
// past `to` as far as the occurrence that starts before it runs, so a long
// search cut into ranges of starts finds what one search over all finds.
std::size_t FindWholeWord(std::string_view head, std::string_view tail, std::string_view word,
                          std::size_t from, std::size_t to);

// The first occurrence that starts at or after `from`, or else, round past
// the end, the first in the text; kNotFound when there is none.
std::size_t FindNextWholeWord(std::string_view head, std::string_view tail, std::string_view word,
                              std::size_t from);

// Whether a search of a text of `bytes` bytes takes long enough that a
// window shows its progress, running FindNextWholeWordInPieces in the
// background, rather than calling FindNextWholeWord at once.
bool SearchShowsProgress(std::size_t bytes);

// FindNextWholeWord as a window runs it on a long text: from `from` to the
// end, then round from the start up to `from`, a piece at a time, adding to
// `done` the starts it has looked at, towards the text's size. Between
// pieces it stops once `stop` is asked to, answering kNotFound.
std::size_t FindNextWholeWordInPieces(std::string_view head, std::string_view tail,
                                      std::string_view word, std::size_t from,
                                      std::atomic<std::size_t>& done, std::stop_token stop = {});

namespace internal {
// The same, `piece_bytes` starts at a time: for the tests, which take small
// pieces.
std::size_t FindNextWholeWordInPieces(std::string_view head, std::string_view tail,
                                      std::string_view word, std::size_t from,
                                      std::size_t piece_bytes, std::atomic<std::size_t>& done,
                                      std::stop_token stop);
}  // namespace internal

}  // namespace words
