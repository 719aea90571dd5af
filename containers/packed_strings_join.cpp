// Joining two lists: PackedStrings::AppendForms and its steps.
//
// A join copies the other list's forms and the numbers of its items after
// this list's, in one of three ways, by what the two lists are:
//  - the other keeps its items plainly: its forms go over run by run, and
//    are the items themselves;
//  - the other shares forms and comes whole, knowing none of this list's:
//    its forms go over as they are, and its items' numbers shift past this
//    list's forms;
//  - the other shares forms and its runs change order, or this list knows
//    some of its forms: each form is numbered anew as its first item comes,
//    copied then unless this list knows it.
// Memory is copied a stretch at a time; when asked, each stretch of the
// other list is given back once copied, so that the memory held grows by one
// stretch, not by the whole of the other list.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "containers/packed_strings.h"
#include "memory/big_buffer.h"

namespace containers {

class PackedStrings::Join {
 public:
  Join(PackedStrings& to, const PackedStrings& from, std::span<const std::size_t> run_starts,
       bool release)
      : to_(to), from_(from), run_starts_(run_starts), release_(release) {}

  // Throws std::bad_alloc past the list's limits, then makes all the room
  // the join takes: a failure leaves the list as it was.
  void MakeRoom(bool share) {
    if (from_.bytes_.size() > kMaxBytes - to_.bytes_.size() ||
        (share && to_.forms() + from_.forms() >= UINT32_MAX - 1))
      throw std::bad_alloc();
    to_.bytes_.Reserve(to_.bytes_.size() + from_.bytes_.size() + 8);
    to_.ends_.Reserve(to_.ends_.size() + from_.ends_.size());
    if (share) to_.ids_.Reserve(to_.size() + from_.size());
  }

  // The other list keeps its items plainly: each is a form of its own. They
  // go over run by run, and so stay numbered in the order of the items: a
  // list that stops looking for equal forms keeps its items plainly again
  // only then. With `share`, this list's items name their forms, and the
  // numbers follow.
  void PlainItems(bool share) {
    const auto base = static_cast<std::uint32_t>(to_.forms());
    for (std::size_t r = run_starts_.size(); r-- > 0;) {
      CopyForms(run_starts_[r], RunEnd(r));
      GiveBackFrom(run_starts_[r]);
    }
    if (!share) return;
    AddNumbers(0, from_.size(),
               [base](std::size_t i) { return base + static_cast<std::uint32_t>(i); });
  }

  // The other list shares forms and comes whole: its forms as they are, its
  // numbers past this list's forms.
  void FormsAsTheyAre() {
    const auto base = static_cast<std::uint32_t>(to_.forms());
    CopyForms(0, from_.forms());
    AddNumbers(0, from_.size(), [&](std::size_t i) { return base + from_.ids_.data()[i]; });
  }

  // The other list shares forms, numbered anew in `renumbered` (this list's
  // number of each of its forms, or kUnknownForm) as the items come in their
  // new order, each form copied when its first item comes unless this list
  // knows it: the forms stay numbered in the order their first items came,
  // and whoever visits them in that order reads their bytes from one end to
  // the other.
  void FormsAsTheirItemsCome(std::vector<std::uint32_t>& renumbered) {
    memory::Populate(to_.bytes_.data() + to_.bytes_.size(), from_.bytes_.size());
    memory::Populate(to_.ends_.data() + to_.ends_.size(), from_.forms() * sizeof(std::uint32_t));
    for (std::size_t r = run_starts_.size(); r-- > 0;) {
      AddNumbers(run_starts_[r], RunEnd(r), [&](std::size_t i) {
        std::uint32_t& number = renumbered[from_.ids_.data()[i]];
        if (number == kUnknownForm) [[unlikely]]
          number = CopyForm(from_.ids_.data()[i]);
        return number;
      });
      GiveBackFrom(run_starts_[r]);
    }
  }

 private:
  // Copied a stretch at a time, of bytes and of numbers alike.
  static constexpr std::size_t kStretch = std::size_t{4} << 20;
  static constexpr std::size_t kNumbersStretch = kStretch / sizeof(std::uint32_t);

  // Run r holds the other list's items [run_starts[r], RunEnd(r)).
  std::size_t RunEnd(std::size_t r) const {
    return r + 1 < run_starts_.size() ? run_starts_[r + 1] : from_.size();
  }

  // Gives the other list's whole pages within [begin, end) back, when asked.
  void GiveBack(const void* begin, const void* end) const {
    if (release_) {
      memory::ReleasePages(const_cast<void*>(begin),
                           static_cast<std::size_t>(static_cast<const char*>(end) -
                                                    static_cast<const char*>(begin)));
    }
  }

  // Runs being taken last first, all of the other list's items from a run's
  // first on are copied once the run is: this gives their pages back. A run
  // may take less than a huge page, and giving back only its own would give
  // none; a page that a run shares with the run before it stays until that
  // one is copied.
  void GiveBackFrom(std::size_t first) const {
    if (from_.shares_) {
      GiveBack(from_.ids_.data() + first, from_.ids_.data() + from_.size());
    } else {
      GiveBack(from_.bytes_.data() + (first == 0 ? 0 : from_.ends_.data()[first - 1]),
               from_.bytes_.data() + from_.bytes_.size());
      GiveBack(from_.ends_.data() + first, from_.ends_.data() + from_.forms());
    }
  }

  // Appends the other list's forms [first, last): their bytes, then their
  // ends.
  void CopyForms(std::size_t first, std::size_t last) {
    const std::size_t begin = first == 0 ? 0 : from_.ends_.data()[first - 1];
    const std::size_t end = last == 0 ? 0 : from_.ends_.data()[last - 1];
    // What turns an end in the other list into one here; it wraps around
    // where this list holds fewer bytes than precede the first form in the
    // other, and the sums come out right all the same.
    const auto shift = static_cast<std::uint32_t>(to_.bytes_.size() - begin);
    char* const bytes = to_.bytes_.data() + to_.bytes_.size();
    for (std::size_t from = begin; from < end; from += kStretch) {
      const std::size_t n = std::min(kStretch, end - from);
      memory::Populate(bytes + (from - begin), n);
      std::memcpy(bytes + (from - begin), from_.bytes_.data() + from, n);
      GiveBack(from_.bytes_.data() + begin, from_.bytes_.data() + from + n);
    }
    to_.bytes_.CountWritten(end - begin);
    std::uint32_t* const ends = to_.ends_.data() + to_.ends_.size();
    for (std::size_t from = first; from < last; from += kNumbersStretch) {
      const std::size_t to = std::min(from + kNumbersStretch, last);
      memory::Populate(ends + (from - first), (to - from) * sizeof(std::uint32_t));
      for (std::size_t i = from; i < to; ++i) ends[i - first] = shift + from_.ends_.data()[i];
      GiveBack(from_.ends_.data() + first, from_.ends_.data() + to);
    }
    to_.ends_.CountWritten(last - first);
  }

  // Appends the other list's form f alone, into room made present before;
  // answers its number here.
  std::uint32_t CopyForm(std::size_t f) {
    const std::string_view form = from_.Form(f);
    std::memcpy(to_.bytes_.data() + to_.bytes_.size(), form.data(), form.size());
    to_.bytes_.CountWritten(form.size());
    to_.ends_.AddWritten(static_cast<std::uint32_t>(to_.bytes_.size()));
    return static_cast<std::uint32_t>(to_.ends_.size() - 1);
  }

  // Writes the numbers of the other list's items [first, last), as `number`
  // tells them, after this list's.
  template <class Number>
  void AddNumbers(std::size_t first, std::size_t last, const Number& number) {
    for (std::size_t from = first; from < last; from += kNumbersStretch) {
      const std::size_t to = std::min(from + kNumbersStretch, last);
      std::uint32_t* const ids = to_.ids_.data() + to_.ids_.size();
      memory::Populate(ids, (to - from) * sizeof(std::uint32_t));
      for (std::size_t i = from; i < to; ++i) ids[i - from] = number(i);
      if (from_.shares_) GiveBack(from_.ids_.data() + first, from_.ids_.data() + to);
      to_.ids_.CountWritten(to - from);
    }
  }

  PackedStrings& to_;
  const PackedStrings& from_;
  const std::span<const std::size_t> run_starts_;
  const bool release_;
};

void PackedStrings::AppendForms(const PackedStrings& other, std::span<const std::size_t> run_starts,
                                bool release, std::vector<std::uint32_t> known) {
  Join join(*this, other, run_starts, release);
  const bool share = shares_ || other.shares_;
  join.MakeRoom(share);
  // Other's forms numbered anew, where its runs change order or this list
  // knows some of them already.
  const bool merge = shares_ && other.shares_ && known.size() == other.forms();
  std::vector<std::uint32_t> renumbered;
  if (merge) {
    renumbered = std::move(known);
  } else if (other.shares_ && run_starts.size() != 1) {
    renumbered.assign(other.forms(), kUnknownForm);
  }
  if (share && !shares_) ShareForms();

  if (!other.shares_) {
    join.PlainItems(share);
    if (!share) return;
  } else if (run_starts.size() == 1 && !merge) {
    join.FormsAsTheyAre();
  } else {
    join.FormsAsTheirItemsCome(renumbered);
  }
  item_bytes_ += other.byte_size();
}

}  // namespace containers
