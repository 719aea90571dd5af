// PackedStrings: an append-only list of byte strings kept in one buffer.
//
// The word lists of the program hold millions of short strings. One heap
// object per string costs more than the words themselves, so the items live
// back to back in a single std::string with one end offset each: about eight
// bytes an item beyond its text. Items are raw bytes (any value, NUL included);
// nothing here knows about encodings.
//
// The string_views handed out point into the buffer and stay valid only until
// the next append.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace words {

class PackedStrings {
 public:
  PackedStrings() = default;
  PackedStrings(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items) PushBack(item);
  }

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Total bytes of all items.
  std::size_t byte_size() const { return bytes_.size(); }

  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

  void PushBack(std::string_view item) {
    bytes_.append(item);
    ends_.push_back(bytes_.size());
  }
  void Append(const PackedStrings& other);
  void Reserve(std::size_t items, std::size_t bytes) {
    ends_.reserve(items);
    bytes_.reserve(bytes);
  }
  void Clear() {
    bytes_.clear();
    ends_.clear();
  }

  std::vector<std::string> ToVector() const;
  friend bool operator==(const PackedStrings& a, const PackedStrings& b) {
    return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

}  // namespace words
