// Memory for the program's few very large buffers (word lists, texts of many
// megabytes).
//
// Filling a fresh buffer costs a page fault every 4 KiB, and with a hundred
// megabytes that is a large share of the work: on huge pages, filling was
// seen to take a small fraction of the time it took on 4 KiB pages. Blocks
// from 4 MiB up are therefore marked for transparent huge pages where Linux
// offers them, which cuts those faults by up to 512 times. Smaller blocks are
// left as they are. The memory holds the same bytes either way; elsewhere
// than on Linux these are plain allocations.
#pragma once

#include <cstddef>
#include <utility>

namespace memory {

void* AllocateBig(std::size_t bytes);
void FreeBig(void* p, std::size_t bytes) noexcept;

// An array of `size` trivially copyable T in one block from AllocateBig, freed
// with it. Its elements are not initialised. Movable, not copyable.
template <class T>
class BigArray {
 public:
  BigArray() = default;
  explicit BigArray(std::size_t size)
      : data_(static_cast<T*>(AllocateBig(size * sizeof(T)))), size_(size) {}
  BigArray(BigArray&& other) noexcept { *this = std::move(other); }
  BigArray& operator=(BigArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~BigArray() {
    if (data_ != nullptr) FreeBig(data_, size_ * sizeof(T));
  }

  std::size_t size() const { return size_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// Asks for huge pages under a block that is about to be filled (one that
// nothing has written yet gains the most). Blocks under 4 MiB are left alone.
void AdviseHugePages(void* data, std::size_t bytes) noexcept;

// Gives the whole pages inside data[0, bytes) of a block from AllocateBig
// back to the system, which no longer counts them in the process's memory;
// they read as zeros afterwards. For a block whose first part is no longer
// needed while the rest still is. Small blocks are left alone.
void ReleasePages(void* data, std::size_t bytes) noexcept;

// Makes the whole huge pages inside data[0, bytes) of a big block present
// and writable before they are filled. Filling fresh memory takes a page
// fault at every page, and on a virtual machine a fault costs several times
// what clearing its page does: making a large block present in one call was
// seen to take a fraction of the time its faults took, and less again on two
// cores, as this does for a large block. Only for memory that will surely be
// filled: what is made present counts as used. Where the system cannot, the
// faults come as before.
void Populate(void* data, std::size_t bytes) noexcept;

// Reserves room for `n` characters in a string about to be filled, on huge
// pages when it is large.
template <class String>
void ReserveHuge(String& s, std::size_t n) {
  s.reserve(n);
  AdviseHugePages(s.data(), s.capacity() * sizeof(*s.data()));
}

}  // namespace memory
