/*
 * Appending copies the other list's bytes whole and rebases its end offsets, without handling
 * items singly.
 */
#include "words/packed_strings.h"

namespace words {

void PackedStrings::Append(const PackedStrings& other) {
  // Taken before the bytes grow: after "ab", an incoming end of 3 becomes 5.
  const std::size_t shift = bytes_.size();
  bytes_.append(other.bytes_);
  ends_.reserve(ends_.size() + other.ends_.size());
  for (std::size_t end : other.ends_) ends_.push_back(shift + end);
}

std::vector<std::string> PackedStrings::ToVector() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

}  // namespace words
