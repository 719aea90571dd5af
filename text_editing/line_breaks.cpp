#include "text_editing/line_breaks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text_editing {
namespace {

#if defined(__SSE2__)
// Line feeds counted in byte lanes, sixteen at a compare: a compare gives -1
// in each lane that holds an LF, and subtracting it counts that lane up. A
// lane holds up to 255, so the lanes are summed (Fold) at least every
// kComparesPerFold compares. Counting from a compare's mask instead would
// take a popcount, which without the processor's own instruction is a call.
class LineFeedLanes {
 public:
  static constexpr int kComparesPerFold = 255;

  // Counts the LFs that `is_lf`, a compare of sixteen bytes with LF, found.
  void Add(__m128i is_lf) { lanes_ = _mm_sub_epi8(lanes_, is_lf); }
  // The LFs counted since the last fold; the lanes start again from zero.
  std::size_t Fold() {
    const __m128i sums = _mm_sad_epu8(lanes_, _mm_setzero_si128());
    lanes_ = _mm_setzero_si128();
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }

 private:
  __m128i lanes_ = _mm_setzero_si128();
};
#endif

bool LoneBreakAt(const char* p, std::size_t n, std::size_t i) {
  if (p[i] == '\n') return i == 0 || p[i - 1] != '\r';
  if (p[i] == '\r') return i + 1 == n || p[i + 1] != '\n';
  return false;
}

}  // namespace

bool IsCrLfForm(std::string_view text) {
  CrLfCounter counter;
  counter.Count(text);
  return counter.InCrLfForm();
}

std::size_t ClampPosition(const ByteSpan& text, std::size_t position) {
  if (position >= text.size()) return text.size();
  if (position > 0 && text[position] == '\n' && text[position - 1] == '\r') return position - 1;
  return position;
}

std::size_t CrLfSize(std::string_view text) {
  std::size_t size = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LoneBreakAt(text.data(), text.size(), i)) ++size;
  }
  return size;
}

std::string ToCrLf(std::string_view text) {
  const std::size_t size = CrLfSize(text);
  std::string out;
  if (size > out.max_size()) throw std::bad_alloc();
  out.reserve(size);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::size_t CutBetweenLineBreaks(std::string_view text) {
  const std::size_t middle = text.size() / 2;
  return middle > 0 && text[middle - 1] == '\r' ? middle + 1 : middle;
}

std::size_t CountLineFeeds(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  LineFeedLanes lanes;
  while (i + 16 <= n) {
    const std::size_t blocks = std::min<std::size_t>((n - i) / 16, LineFeedLanes::kComparesPerFold);
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      lanes.Add(_mm_cmpeq_epi8(v, lf));
    }
    count += lanes.Fold();
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

std::size_t CrLfCounter::Count(std::string_view piece) {
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // 64 bytes at a time: in CR LF form the LFs stand exactly one place after
  // the CRs, so the LF mask equals the CR mask shifted by one (with the last
  // CR of the block before carried in). The LFs are counted in byte lanes, as
  // CountLineFeeds counts them, rather than from the mask.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  LineFeedLanes lanes;
  // Each block is four compares.
  constexpr int kBlocksPerFold = LineFeedLanes::kComparesPerFold / 4;
  for (int blocks = 0; i + 64 <= n; i += 64) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
      const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
      lanes.Add(is_lf);
      crs |= static_cast<std::uint64_t>(
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
             << (16 * k);
      lfs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_lf)))
             << (16 * k);
    }
    if (lfs != ((crs << 1) | (pending_cr_ ? 1u : 0u))) lone_ = true;
    pending_cr_ = (crs >> 63) != 0;
    if (++blocks == kBlocksPerFold) {
      count += lanes.Fold();
      blocks = 0;
    }
  }
  count += lanes.Fold();
#endif
  for (; i < n; ++i) {
    const bool is_lf = p[i] == '\n';
    if (is_lf != pending_cr_) lone_ = true;
    pending_cr_ = p[i] == '\r';
    count += is_lf;
  }
  return count;
}

namespace {

// Finds the n-th LF, counting n down by the LFs passed.
std::size_t FindNth(std::string_view bytes, std::size_t& n) {
  if (n == 0) return std::string_view::npos;
  const char* p = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const auto found = static_cast<std::size_t>(__builtin_popcount(mask));
    if (found < n) {
      n -= found;
      continue;
    }
    while (--n > 0) mask &= mask - 1;
    return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < size; ++i) {
    if (p[i] == '\n' && --n == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindLineFeed(std::string_view bytes, std::size_t n) { return FindNth(bytes, n); }

std::size_t FindLineFeed(const ByteSpan& bytes, std::size_t n) {
  const std::size_t in_head = FindNth(bytes.head, n);
  if (in_head != std::string_view::npos) return in_head;
  const std::size_t in_tail = FindNth(bytes.tail, n);
  return in_tail == std::string_view::npos ? in_tail : bytes.head.size() + in_tail;
}

}  // namespace text_editing
