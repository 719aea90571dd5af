// Words back to back, each as a record: its length in four bytes, then its
// bytes, padded to a multiple of eight. A record is named by its position in
// units of eight bytes, so that a table slot leads to a word's length and
// bytes in one fetch (a PackedStrings item takes two: its end, then its
// bytes). Only words/, its tests, benchmarks and fuzzers include this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "memory/big_buffer.h"
#include "words/internal/keys.h"

namespace words::internal {

// The ordering's large tables lie on huge pages from a few megabytes up.
using memory::BigArray;

class WordRecords {
 public:
  // Positions fit 32 bits, one value kept free as a mark.
  static constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

  // Makes room for `words` words of `bytes` bytes in all, those held
  // included. Room that is never filled is mapped, not touched, and costs no
  // memory.
  void Reserve(std::size_t words, std::size_t bytes) {
    const std::size_t units = (bytes + 11 * words) / 8 + 1;
    if (units > units_.size()) Grow(units);
  }

  std::uint32_t Append(std::string_view word) {
    const std::size_t units = (4 + word.size() + 7) / 8;
    if (word.size() > std::numeric_limits<std::uint32_t>::max() || used_ + units > kNoPosition)
      throw std::length_error("too many distinct words");
    if (used_ + units > units_.size()) Grow(std::max(used_ + units, 2 * units_.size()));
    char* record = reinterpret_cast<char*>(&units_[used_]);
    const auto length = static_cast<std::uint32_t>(word.size());
    std::memcpy(record, &length, 4);
    std::memcpy(record + 4, word.data(), word.size());
    const auto position = static_cast<std::uint32_t>(used_);
    used_ += units;
    word_bytes_ += word.size();
    return position;
  }

  std::string_view At(std::uint32_t position) const {
    const char* record = reinterpret_cast<const char*>(&units_[position]);
    std::uint32_t length;
    std::memcpy(&length, record, 4);
    return std::string_view(record + 4, length);
  }
  // The position of the record after the one at `position`.
  std::uint32_t Next(std::uint32_t position) const {
    return position + static_cast<std::uint32_t>((4 + At(position).size() + 7) / 8);
  }
  std::uint32_t end() const { return static_cast<std::uint32_t>(used_); }
  // The words' bytes, without lengths and padding.
  std::size_t word_bytes() const { return word_bytes_; }

  void Prefetch(std::uint32_t position) const { FetchAhead(&units_[position]); }

 private:
  void Grow(std::size_t units) {
    BigArray<std::uint64_t> grown(units);
    if (used_ != 0) std::memcpy(grown.begin(), units_.begin(), used_ * 8);
    units_ = std::move(grown);
  }

  BigArray<std::uint64_t> units_;
  std::size_t used_ = 0;
  std::size_t word_bytes_ = 0;
};

}  // namespace words::internal
