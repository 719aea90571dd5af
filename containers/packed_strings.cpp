#include "containers/packed_strings.h"

#include <algorithm>
#include <cstdint>

namespace containers {

template <class T>
RawBuffer<T>& RawBuffer<T>::operator=(const RawBuffer& other) {
  if (this == &other) return *this;
  size_ = 0;
  Reserve(other.size_);
  if (other.size_ != 0) std::memcpy(data(), other.data(), other.size_ * sizeof(T));
  size_ = other.size_;
  return *this;
}

template <class T>
void RawBuffer<T>::Grow(std::size_t n) {
  if (n > static_cast<std::size_t>(-1) / sizeof(T) / 2) throw std::bad_alloc();
  if (block_.size() != 0) n = std::max(n, block_.size() * 2);
  memory::BigArray<T> grown(n);
  if (size_ != 0) std::memcpy(grown.begin(), data(), size_ * sizeof(T));
  block_ = std::move(grown);
  ready_ = size_;
}

template <class T>
void RawBuffer<T>::PrepareToFill(std::size_t n) {
  Reserve(n);
  // A few huge pages ahead at a time: at most that much is made present and
  // left unused when the list stops growing.
  constexpr std::size_t kAheadBytes = std::size_t{4} << 20;
  const std::size_t ready = std::min(block_.size(), n + kAheadBytes / sizeof(T));
  if (ready > ready_) memory::Populate(data() + ready_, (ready - ready_) * sizeof(T));
  ready_ = ready;
}

template class RawBuffer<char>;
template class RawBuffer<std::uint32_t>;

void PackedStrings::Append(const PackedStrings& other) {
  if (other.bytes_.size() > kMaxBytes - bytes_.size()) throw std::bad_alloc();
  const auto shift = static_cast<std::uint32_t>(bytes_.size());
  bytes_.Reserve(bytes_.size() + other.bytes_.size() + 8);
  ends_.Reserve(ends_.size() + other.ends_.size());
  if (other.bytes_.size() != 0)
    std::memcpy(bytes_.data() + shift, other.bytes_.data(), other.bytes_.size());
  bytes_.size_ += other.bytes_.size();
  std::uint32_t* ends = ends_.data() + ends_.size();
  for (std::size_t i = 0; i < other.ends_.size(); ++i) ends[i] = shift + other.ends_.data()[i];
  ends_.size_ += other.ends_.size();
}

void PackedStrings::AppendAndEmpty(PackedStrings&& other) {
  // Copied a stretch at a time, each stretch's pages given back once copied:
  // the memory held grows by one stretch, not by the whole of `other`.
  constexpr std::size_t kStretch = std::size_t{16} << 20;
  if (other.bytes_.size() > kMaxBytes - bytes_.size()) throw std::bad_alloc();
  const auto shift = static_cast<std::uint32_t>(bytes_.size());
  bytes_.Reserve(bytes_.size() + other.bytes_.size() + 8);
  ends_.Reserve(ends_.size() + other.ends_.size());
  for (std::size_t from = 0; from < other.bytes_.size(); from += kStretch) {
    const std::size_t n = std::min(kStretch, other.bytes_.size() - from);
    memory::Populate(bytes_.data() + shift + from, n);
    std::memcpy(bytes_.data() + shift + from, other.bytes_.data() + from, n);
    memory::ReleasePages(other.bytes_.data(), from + n);
  }
  bytes_.size_ += other.bytes_.size();
  constexpr std::size_t kEndsStretch = kStretch / sizeof(std::uint32_t);
  std::uint32_t* ends = ends_.data() + ends_.size();
  for (std::size_t from = 0; from < other.ends_.size(); from += kEndsStretch) {
    const std::size_t to = std::min(from + kEndsStretch, other.ends_.size());
    memory::Populate(ends + from, (to - from) * sizeof(std::uint32_t));
    for (std::size_t i = from; i < to; ++i) ends[i] = shift + other.ends_.data()[i];
    memory::ReleasePages(other.ends_.data(), to * sizeof(std::uint32_t));
  }
  ends_.size_ += other.ends_.size();
  other = PackedStrings();
}

std::vector<std::string> PackedStrings::ToVector() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

bool operator==(const PackedStrings& a, const PackedStrings& b) {
  return a.size() == b.size() && a.byte_size() == b.byte_size() &&
         std::equal(a.ends_.data(), a.ends_.data() + a.size(), b.ends_.data()) &&
         std::equal(a.bytes_.data(), a.bytes_.data() + a.byte_size(), b.bytes_.data());
}

}  // namespace containers
