#include "words/word_search.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "words/internal/delimiters.h"
#include "words/internal/keys.h"
#include "words/internal/tuning.h"
#include "words/word_rules.h"

namespace words {
namespace {

using internal::FoldByte;

// The byte that folds to the capital `c`, any other byte as it is: with
// FoldByte, the two bytes that fold to a key's byte.
unsigned char OtherCase(unsigned char c) {
  const auto other = static_cast<unsigned char>(c | internal::kFoldBit);
  return other != c && FoldByte(other) == c ? other : c;
}

bool IsDelimiter(unsigned char c) { return internal::kDelimiter[c]; }

// The text as one sequence of bytes over its two pieces.
class Pieces {
 public:
  Pieces(std::string_view head, std::string_view tail) : head_(head), tail_(tail) {}
  std::size_t size() const { return head_.size() + tail_.size(); }
  unsigned char operator[](std::size_t i) const {
    return static_cast<unsigned char>(i < head_.size() ? head_[i] : tail_[i - head_.size()]);
  }
  std::string_view head() const { return head_; }
  std::string_view tail() const { return tail_; }

 private:
  std::string_view head_, tail_;
};

class Searcher {
 public:
  Searcher(const Pieces& text, std::string_view word)
      : text_(text),
        word_(word),
        first_(FoldByte(static_cast<unsigned char>(word.front()))),
        last_(FoldByte(static_cast<unsigned char>(word.back()))) {}

  // The first occurrence starting in [from, to); `to` leaves room for the
  // word after it.
  std::size_t Find(std::size_t from, std::size_t to) const {
    const std::size_t head = text_.head().size();
    const std::size_t m = word_.size();
    // Starts whose word lies in the head, then those that straddle the two
    // pieces, then those in the tail.
    const std::size_t head_end = head >= m - 1 ? head - (m - 1) : 0;
    std::size_t found = ScanPiece(text_.head(), 0, from, std::min(to, head_end));
    if (found != kNotFound) return found;
    for (std::size_t i = std::max(from, head_end); i < std::min(to, head); ++i) {
      if (Matches(i)) return i;
    }
    return ScanPiece(text_.tail(), head, std::max(from, head), to);
  }

 private:
  // Starts in [from, to) of the text, all of whose words lie in `piece`,
  // which starts at `base` in the text. Only places whose first and last bytes
  // fold to the word's are looked at closely.
  std::size_t ScanPiece(std::string_view piece, std::size_t base, std::size_t from,
                        std::size_t to) const {
    if (from >= to) return kNotFound;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t span = word_.size() - 1;
    std::size_t i = from - base;
    const std::size_t end = to - base;
#if defined(__SSE2__)
    const __m128i first_a = _mm_set1_epi8(static_cast<char>(first_));
    const __m128i first_b = _mm_set1_epi8(static_cast<char>(OtherCase(first_)));
    const __m128i last_a = _mm_set1_epi8(static_cast<char>(last_));
    const __m128i last_b = _mm_set1_epi8(static_cast<char>(OtherCase(last_)));
    for (; i + 16 <= end; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + span));
      const __m128i firsts = _mm_or_si128(_mm_cmpeq_epi8(x, first_a), _mm_cmpeq_epi8(x, first_b));
      const __m128i lasts = _mm_or_si128(_mm_cmpeq_epi8(y, last_a), _mm_cmpeq_epi8(y, last_b));
      for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firsts, lasts)));
           bits != 0; bits &= bits - 1) {
        const std::size_t at = base + i + static_cast<std::size_t>(__builtin_ctz(bits));
        if (Matches(at)) return at;
      }
    }
#endif
    for (; i < end; ++i) {
      if (FoldByte(p[i]) == first_ && FoldByte(p[i + span]) == last_ && Matches(base + i))
        return base + i;
    }
    return kNotFound;
  }

  // Whether the word stands whole at `at`.
  bool Matches(std::size_t at) const {
    const std::size_t m = word_.size();
    const std::size_t head = text_.head().size();
    if (at + m <= head) {
      if (CompareKeys(text_.head().substr(at, m), word_) != 0) return false;
    } else if (at >= head) {
      if (CompareKeys(text_.tail().substr(at - head, m), word_) != 0) return false;
    } else {
      for (std::size_t k = 0; k < m; ++k) {
        if (FoldByte(text_[at + k]) != FoldByte(static_cast<unsigned char>(word_[k]))) return false;
      }
    }
    return (at == 0 || IsDelimiter(text_[at - 1])) &&
           (at + m == text_.size() || IsDelimiter(text_[at + m]));
  }

  const Pieces& text_;
  std::string_view word_;
  unsigned char first_, last_;
};

}  // namespace

std::size_t FindWholeWord(std::string_view head, std::string_view tail, std::string_view word,
                          std::size_t from, std::size_t to) {
  const Pieces text(head, tail);
  if (word.empty() || word.size() > text.size()) return kNotFound;
  to = std::min(to, text.size() - word.size() + 1);
  if (from >= to) return kNotFound;
  return Searcher(text, word).Find(from, to);
}

std::size_t FindNextWholeWord(std::string_view head, std::string_view tail, std::string_view word,
                              std::size_t from) {
  const std::size_t size = head.size() + tail.size();
  from = std::min(from, size);
  const std::size_t found = FindWholeWord(head, tail, word, from, size);
  return found != kNotFound ? found : FindWholeWord(head, tail, word, 0, from);
}

bool SearchShowsProgress(std::size_t bytes) { return bytes > internal::kSearchInlineBytes; }

std::size_t FindNextWholeWordInPieces(std::string_view head, std::string_view tail,
                                      std::string_view word, std::size_t from,
                                      std::atomic<std::size_t>& done, std::stop_token stop) {
  return internal::FindNextWholeWordInPieces(head, tail, word, from, internal::kSearchPieceBytes,
                                             done, stop);
}

namespace internal {

std::size_t FindNextWholeWordInPieces(std::string_view head, std::string_view tail,
                                      std::string_view word, std::size_t from,
                                      std::size_t piece_bytes, std::atomic<std::size_t>& done,
                                      std::stop_token stop) {
  const std::size_t size = head.size() + tail.size();
  from = std::min(from, size);
  piece_bytes = std::max<std::size_t>(piece_bytes, 1);
  // From the selection to the end, then from the start up to it.
  for (const auto& [begin, end] : {std::pair{from, size}, std::pair{std::size_t{0}, from}}) {
    for (std::size_t at = begin; at < end; at += piece_bytes) {
      if (stop.stop_requested()) return kNotFound;
      const std::size_t to = std::min(end, at + piece_bytes);
      const std::size_t found = FindWholeWord(head, tail, word, at, to);
      done.fetch_add(to - at, std::memory_order_relaxed);
      if (found != kNotFound) return found;
    }
  }
  return kNotFound;
}

}  // namespace internal
}  // namespace words
