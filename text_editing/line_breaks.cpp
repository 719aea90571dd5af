#include "text_editing/line_breaks.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text_editing {
namespace {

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
  // Each compare gives -1 per LF; subtracting it counts up to 255 per byte
  // lane before the lanes are summed.
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 16 <= n) {
    __m128i lanes = _mm_setzero_si128();
    const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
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
  // CountLineFeeds does, rather than from the mask: without the processor's
  // own instruction, a popcount is a call.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  __m128i lanes = _mm_setzero_si128();
  const auto fold = [&] {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    lanes = _mm_setzero_si128();
  };
  // Each block adds at most 4 to a lane, which holds up to 255.
  constexpr int kBlocksPerFold = 63;
  for (int blocks = 0; i + 64 <= n; i += 64) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
      const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
      lanes = _mm_sub_epi8(lanes, is_lf);
      crs |= static_cast<std::uint64_t>(
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
             << (16 * k);
      lfs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_lf)))
             << (16 * k);
    }
    if (lfs != ((crs << 1) | (pending_cr_ ? 1u : 0u))) lone_ = true;
    pending_cr_ = (crs >> 63) != 0;
    if (++blocks == kBlocksPerFold) {
      fold();
      blocks = 0;
    }
  }
  fold();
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
