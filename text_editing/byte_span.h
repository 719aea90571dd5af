// A read-only view of bytes that may lie in two pieces.
//
// The document keeps its text with a gap in it (see gap_buffer.h), so a range
// of the text is the bytes of `head` followed by those of `tail`, either of
// which may be empty. A ByteSpan reads them as one sequence without copying
// or closing the gap. It is valid until the text next changes. A plain
// string_view converts to a ByteSpan with an empty tail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text_editing {

struct ByteSpan {
  std::string_view head;
  std::string_view tail;

  ByteSpan() = default;
  ByteSpan(std::string_view h, std::string_view t = {}) : head(h), tail(t) {}  // NOLINT
  ByteSpan(const char* s) : head(s) {}                                         // NOLINT
  ByteSpan(const std::string& s) : head(s) {}                                  // NOLINT

  std::size_t size() const { return head.size() + tail.size(); }
  bool empty() const { return head.empty() && tail.empty(); }
  unsigned char operator[](std::size_t i) const {
    return static_cast<unsigned char>(i < head.size() ? head[i] : tail[i - head.size()]);
  }
  // The bytes from `from` up to `to`, still in at most two pieces.
  ByteSpan Sub(std::size_t from, std::size_t to) const {
    if (to <= head.size()) return ByteSpan(head.substr(from, to - from));
    if (from >= head.size()) return ByteSpan(tail.substr(from - head.size(), to - from));
    return ByteSpan(head.substr(from), tail.substr(0, to - head.size()));
  }
  // A copy of the bytes in one piece.
  std::string ToString() const {
    std::string s;
    s.reserve(size());
    s.append(head);
    s.append(tail);
    return s;
  }
  friend bool operator==(const ByteSpan& a, std::string_view b) {
    return a.size() == b.size() && a.head == b.substr(0, a.head.size()) &&
           a.tail == b.substr(a.head.size());
  }
};

}  // namespace text_editing
