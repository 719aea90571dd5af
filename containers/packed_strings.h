// PackedStrings: an append-only list of byte strings kept in one buffer.
//
// Contract. Items are raw bytes (any value, NUL included); nothing here knows
// about encodings. The items live back to back in one byte buffer with one
// end offset each, four bytes an item beyond its bytes, instead of one heap
// object per string. The offsets being 32 bits, a list holds at most
// kMaxBytes bytes of forms; adding or joining past that throws
// std::bad_alloc and leaves the list as it was. The string_views handed out
// point into the buffer and stay valid only until the next change.
//
// Forms. A form is a distinct run of bytes the list keeps, numbered from 0;
// item i reads as Form(FormOf(i)). A list that shares no forms has one form
// per item, in item order. Items added with PushBackInterned share the form
// of an equal item added that way before, so that a list of many items in
// few forms keeps each form once and each item as the four-byte number of its
// form; the forms are numbered in the order their first items came. A list
// whose items mostly differ (nine in ten of its first 16K, or half of 64K or
// more) stops looking for equals, as looking would cost more than sharing
// saves; if it found none, it keeps its items plainly again.
//
// Runs. A list may be joined to another in runs: stretches of consecutive
// items that start at given places, appended last run first, the items of
// each run in their order, for a list that was filled from the back of what
// it lists, one run at a time.
//
// Not for: removing or changing items. A list is changed by one thread at a
// time (but for the Fillers below); several may read it while none changes
// it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "containers/byte_loads.h"
#include "containers/form_index.h"
#include "containers/raw_buffer.h"

namespace containers {

class PackedStrings {
 public:
  static constexpr std::size_t kMaxBytes = UINT32_MAX;

  PackedStrings() = default;
  PackedStrings(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items) PushBack(item);
  }

  std::size_t size() const { return shares_ ? ids_.size() : ends_.size(); }
  bool empty() const { return size() == 0; }
  // Total bytes of all items, shared bytes counted for each item.
  std::size_t byte_size() const { return shares_ ? item_bytes_ : bytes_.size(); }

  std::string_view operator[](std::size_t i) const { return Form(FormOf(i)); }
  // The bytes of items [first, last).
  std::size_t ByteSize(std::size_t first, std::size_t last) const;

  // The forms: each distinct run of bytes kept, numbered from 0. Item i is
  // Form(FormOf(i)). A list whose items share nothing has one form per item,
  // in item order.
  bool SharesForms() const { return shares_; }
  std::size_t forms() const { return ends_.size(); }
  std::size_t FormOf(std::size_t i) const { return shares_ ? ids_.data()[i] : i; }
  std::string_view Form(std::size_t f) const {
    const std::size_t begin = f == 0 ? 0 : ends_.data()[f - 1];
    return std::string_view(bytes_.data() + begin, ends_.data()[f] - begin);
  }

  // For loops that read forms all over a long list, a few ahead: Form(f)
  // reads the end of form f, then its bytes. FetchFormEnd starts fetching the
  // former; Form(f).data() then names the latter, to fetch once it is in.
  void FetchFormEnd(std::size_t f) const { FetchAhead(ends_.data() + f); }

  void PushBack(std::string_view item) {
    if (shares_) {
      PushBackForm(item);
    } else {
      AddForm(item);
    }
  }
  // The same, sharing the form of an equal item added this way before, if
  // any and the list still looks for them.
  void PushBackInterned(std::string_view item);
  // The same for each of n items in turn, which it takes faster than one by
  // one.
  void PushBackInterned(const std::string_view* items, std::size_t n) {
    PushBackInterned(std::string_view(), items, n);
  }
  // The same for items that all lie within `source`, which it may read
  // around them: whole eight-byte words from an item's start, never past the
  // end of `source`. Items that are views into one larger buffer are taken
  // this way, faster still.
  void PushBackInterned(std::string_view source, const std::string_view* items, std::size_t n);
  // Ends the search for equal items, for a list that is complete: frees the
  // index of forms (which grows with the forms), and when every item has a
  // form of its own, keeps the items plainly again. The items stay as
  // they are; PushBackInterned adds plainly from then on.
  void StopInterning();
  void Append(const PackedStrings& other);
  // Joining lists that were filled apart, without adding again the forms
  // they have in common. KnownForms answers, for each of forms
  // [first, last) of `other`, the number of this list's equal form, or
  // kUnknownForm; it only reads, so several threads may ask at once while
  // no one changes this list. It knows only the forms this list looks for
  // equal items among (PushBackInterned, before StopInterning), and answers
  // kUnknownForm for all unless both lists share forms.
  static constexpr std::uint32_t kUnknownForm = UINT32_MAX;
  void KnownForms(const PackedStrings& other, std::size_t first, std::size_t last,
                  std::uint32_t* known) const;
  // Append for a list that is not needed afterwards, which ends empty: its
  // memory is given back as its items are copied, so that joining two large
  // lists needs little more than the joined one. The other list's forms are
  // added after this list's, equal ones included; but given KnownForms'
  // answers for every form of `other` as `known`, the known forms are shared
  // instead of copied, and the others copied as their first items come.
  void AppendAndEmpty(PackedStrings&& other, std::vector<std::uint32_t> known = {});
  // AppendAndEmpty for a list filled from the back of what it lists, a run
  // at a time: its items stand in runs that start at `run_starts` (the first
  // at 0, each after the one before), and they are appended last run first,
  // the items of each run in their order.
  void AppendRunsLastFirstAndEmpty(PackedStrings&& other, std::span<const std::size_t> run_starts,
                                   std::vector<std::uint32_t> known = {});
  // Makes room for this many items and bytes in all, so that filling the list
  // moves nothing.
  void Reserve(std::size_t items, std::size_t bytes) {
    ends_.Reserve(items);
    if (shares_) ids_.Reserve(items);
    bytes_.Reserve(bytes + 8);
  }
  // The same for items about to come through PushBackInterned: room for
  // their numbers now, and for their bytes only once the list stops looking
  // for equal items before they are all in, when it may need it. Until then
  // the forms grow as they come, and take no more memory than they fill.
  void ReserveInterned(std::size_t items, std::size_t bytes);
  std::vector<std::string> ToVector() const;
  friend bool operator==(const PackedStrings& a, const PackedStrings& b);

  // Filling a list on several threads at once, when the size of each
  // thread's share is known beforehand. ResizeToFill makes this empty list
  // one of `items` plain items of `bytes` bytes in all, none of them written
  // yet; it throws std::bad_alloc past kMaxBytes. Each Filler then writes a
  // stretch of the items in turn: its items are those from `first_item` on,
  // and their bytes fill [first_byte, end_byte) of the list's. The stretches
  // must cover the list without gaps, one Filler each, and until all are
  // written nothing else may touch the list; Fillers of different stretches
  // may write at once.
  class Filler {
   public:
    // Writes the stretch's next item. Throws std::length_error, writing
    // nothing, where the item would run past the stretch's bytes.
    void Put(std::string_view item) {
      if (item.size() > static_cast<std::size_t>(end_ - at_))
        throw std::length_error("item past its stretch");
      // Whole words where the slack past the item is the stretch's own.
      if (end_ - at_ >= 8) {
        CopyShort(at_, item);
      } else if (!item.empty()) {  // an empty item may be a view of nothing
        std::memcpy(at_, item.data(), item.size());
      }
      at_ += item.size();
      *ends_++ = static_cast<std::uint32_t>(at_ - bytes_);
    }

   private:
    friend class PackedStrings;
    const char* bytes_;  // the list's
    char* at_;
    char* end_;
    std::uint32_t* ends_;
  };
  void ResizeToFill(std::size_t items, std::size_t bytes);
  Filler StretchFiller(std::size_t first_item, std::size_t first_byte, std::size_t end_byte) {
    Filler filler;
    filler.bytes_ = bytes_.data();
    filler.at_ = bytes_.data() + first_byte;
    filler.end_ = bytes_.data() + end_byte;
    filler.ends_ = ends_.data() + first_item;
    return filler;
  }

 private:
  // Copies `item` to `out`, which has room for item.size() + 8 bytes.
  static void CopyShort(char* out, std::string_view item) {
    if (item.size() <= 8) {
      // One unaligned word; the bytes past the item are slack. An empty
      // item may be a view of nothing, with no bytes to copy from at all.
      std::uint64_t word = 0;
      if (!item.empty()) std::memcpy(&word, item.data(), item.size());
      std::memcpy(out, &word, 8);
    } else if (item.size() <= 16) {
      std::memcpy(out, item.data(), 8);
      std::memcpy(out + item.size() - 8, item.data() + item.size() - 8, 8);
    } else {
      std::memcpy(out, item.data(), item.size());
    }
  }

  // Adds `item` as a new form; throws std::bad_alloc, adding nothing, past
  // kMaxBytes.
  void AddForm(std::string_view item) {
    if (item.size() > kMaxBytes - bytes_.size()) throw std::bad_alloc();
    // Eight bytes of slack let short items be copied in whole words.
    bytes_.ReserveToFill(bytes_.size() + item.size() + 8);
    ends_.ReserveToFill(ends_.size() + 1);
    CopyShort(bytes_.data() + bytes_.size(), item);
    bytes_.CountWritten(item.size());
    ends_.AddWritten(static_cast<std::uint32_t>(bytes_.size()));
  }
  // Adds `item` as a new form and an item naming it; the list shares forms.
  void PushBackForm(std::string_view item);
  // Adds `item` as a new form, named in `slot`, the empty slot the index
  // answered for it; then stops looking, or grows the index, when due.
  [[gnu::noinline]] void AddInterned(std::string_view item, const FormIndex::Sketch& sketch,
                                     FormIndex::Slot slot);
  // Turns a list that keeps its items plainly into one whose items name
  // their forms.
  void ShareForms();
  FormsView Forms() const { return {bytes_.data(), ends_.data()}; }
  // Appends the forms and items of `other`, its runs of items that start at
  // `run_starts` last run first; `release` gives other's pages back as they
  // are copied; `known` as AppendAndEmpty takes it (packed_strings_join.cpp).
  void AppendForms(const PackedStrings& other, std::span<const std::size_t> run_starts,
                   bool release, std::vector<std::uint32_t> known = {});
  class Join;

  RawBuffer<char> bytes_;          // the forms, back to back
  RawBuffer<std::uint32_t> ends_;  // where each form ends in bytes_
  // With shares_, the form of each item, and the items' bytes in all.
  bool shares_ = false;
  RawBuffer<std::uint32_t> ids_;
  std::size_t item_bytes_ = 0;
  // The forms added by PushBackInterned; not started when not looking (yet,
  // or any more).
  FormIndex index_;
  bool interning_stopped_ = false;
  // What ReserveInterned leaves for when the list stops looking on its own.
  std::size_t items_to_reserve_ = 0;
  std::size_t bytes_to_reserve_ = 0;
};

}  // namespace containers
