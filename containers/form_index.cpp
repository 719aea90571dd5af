/*
 * Makes, frees and doubles the slot table; growing reads every indexed form again, so the forms
 * passed in must still carry the numbers they were added under.
 */
#include "containers/form_index.h"

#include <cstring>
#include <utility>

namespace containers {

void FormIndex::Start() {
  // Every slot's third word kNoForm.
  slots_.AssignBytes(kSlotWords * kMinSlots, 0xFF);
}

void FormIndex::Clear() {
  slots_ = RawBuffer<std::uint64_t>();
  indexed_ = 0;
}

void FormIndex::Grow(FormsView forms) {
  const std::size_t slots = slot_count();
  RawBuffer<std::uint64_t> grown;
  grown.AssignBytes(kSlotWords * 2 * slots, 0xFF);
  const std::size_t mask = 2 * slots - 1;
  for (std::size_t k = 0; k < slots; ++k) {
    const std::uint64_t* const s = SlotWords(k);
    if (s[2] == kNoForm) continue;
    // The slot keeps only part of the hash, so it is made anew; growing 1024 slots to 2048, hash
    // 1029 moves its start from slot 5 to 1029.
    std::size_t slot = SketchOf(forms[static_cast<std::uint32_t>(s[2])]).hash & mask;
    while (grown.data()[kSlotWords * slot + 2] != kNoForm) slot = (slot + 1) & mask;
    // Copied whole: head, tail and check don't depend on the table's size.
    std::memcpy(grown.data() + kSlotWords * slot, s, kSlotWords * sizeof(std::uint64_t));
  }
  slots_ = std::move(grown);
}

}  // namespace containers
