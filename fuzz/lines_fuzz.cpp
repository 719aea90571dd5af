// Any bytes, read as a file: the text has no CR but before LF, ends with CR LF
// unless empty, and holds no Ctrl+Z. A file that is not UTF-8 and has no
// Ctrl+Z keeps every byte but CR, in order. The text is the same whether the
// bytes come with room for its CRs, as a file's do, or with none. The UTF-8
// check and conversion for machines with AVX2 agree with the baseline ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "encoding/windows1252.h"
#include "pacing/cpu_features.h"
#include "text_loading/text_file.h"

namespace {

void CheckUtf8Agrees(const std::string& bytes) {
#if defined(__x86_64__)
  if (!pacing::HasAvx2()) return;
  const encoding::Utf8Form form = encoding::internal::FormOfUtf8Baseline(bytes);
  if (encoding::internal::FormOfUtf8Avx2(bytes) != form) std::abort();
  if (form == encoding::Utf8Form::kMalformed) return;
  std::string baseline = bytes, avx2 = bytes;
  baseline.resize(
      encoding::internal::Utf8ToWindows1252InPlaceBaseline(baseline.data(), baseline.size(), true));
  avx2.resize(encoding::internal::Utf8ToWindows1252InPlaceAvx2(avx2.data(), avx2.size(), true));
  if (avx2 != baseline) std::abort();
#else
  (void)bytes;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckUtf8Agrees(bytes);
  const std::string text = text_loading::TextFromBytes(bytes);
  std::string with_room;
  with_room.reserve(size + size / 8 + 64);
  with_room = bytes;
  if (text_loading::TextFromBytes(std::move(with_room)) != text) std::abort();

  if (!text.empty() && !text.ends_with("\r\n")) std::abort();
  if (text.find('\x1A') != std::string::npos) std::abort();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) std::abort();
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) std::abort();
  }

  if (!encoding::LooksLikeUtf8(bytes) && bytes.find('\x1A') == std::string::npos) {
    std::string lines;
    for (char c : bytes) {
      if (c == '\n') {
        lines += "\r\n";
      } else if (c != '\r') {
        lines += c;
      }
    }
    // Bytes after the last line feed form one more line.
    const std::size_t last_lf = bytes.rfind('\n');
    if (!bytes.empty() && (last_lf == std::string::npos || last_lf + 1 < bytes.size()))
      lines += "\r\n";
    if (lines != text) std::abort();
  }
  return 0;
}
