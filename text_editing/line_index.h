// Where the lines of a text start, kept small and up to date through edits.
//
// The index does not hold every line start. It holds checkpoints: an offset
// and the number of line feeds before it, about every kSpan bytes (never more
// than 2 * kSpan apart, on average more than kSpan / 2), placed by bytes, not
// by lines, so that a text of bare line breaks and one line of 10 MB cost the
// same: 16 bytes per checkpoint, at most 0.03 bytes per byte of text. Every
// question is a binary search over the checkpoints and a scan of at most
// 2 * kSpan bytes of the text, which the caller passes in (the index does not
// hold it).
//
// Checkpoints before the place of the last edit hold their offsets; those
// after it hold their distance to the end of the text, so an edit changes
// nothing but the checkpoints inside the edited bytes. Moving to an edit
// elsewhere converts the checkpoints between the two places, as the gap
// buffer moves the bytes between them.
//
// Lines are counted by line feeds: line n starts after the n-th LF. In a text
// in CR LF form that is also the start after the n-th CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "text_editing/byte_span.h"

namespace text_editing {

class LineIndex {
 public:
  static constexpr std::size_t kSpan = 2048;

  // An index of `text`; throws std::bad_alloc, leaving nothing changed.
  // Answers whether `text` is in CR LF form (line_breaks.h), found in the
  // same pass.
  bool Build(std::string_view text);
  // Build for long work that may have to stop: after each step of
  // pacing::kStepBytes it tells `step` that step's bytes and asks it whether
  // to go on (from two threads at once when the text is counted in two
  // halves). Once `step` answers false, the counting stops, the index is
  // left as it was and the answer is empty.
  using Step = std::function<bool(std::size_t bytes)>;
  std::optional<bool> Build(std::string_view text, const Step& step);

  std::size_t LineFeeds() const { return line_feeds_; }
  // The number of LFs before `offset` in `text`, the text the index is of.
  std::size_t LineFeedsBefore(const ByteSpan& text, std::size_t offset) const;
  // Where line `line` starts, for a line of the text (line <= LineFeeds()).
  std::size_t LineStart(const ByteSpan& text, std::size_t line) const;

  // Makes room for an edit that inserts `inserted` bytes. Throws
  // std::bad_alloc, leaving nothing changed.
  void Reserve(std::size_t inserted);
  // Brings the index up to date after `removed` bytes holding
  // `removed_line_feeds` LFs at `offset` were replaced by `inserted` bytes
  // holding `inserted_line_feeds`. `text` is the text after the edit. Needs a
  // Reserve() for the edit first.
  void Update(const ByteSpan& text, std::size_t offset, std::size_t removed,
              std::size_t removed_line_feeds, std::size_t inserted,
              std::size_t inserted_line_feeds) noexcept;

  // Memory held, for the benchmarks.
  std::size_t BytesHeld() const;
  std::size_t Checkpoints() const { return before_.size() + after_.size(); }
  // The most bytes between two neighbouring checkpoints (or the text's ends),
  // which bounds every scan. Walks every checkpoint: for tests.
  std::size_t WidestSpan() const;

 private:
  struct Checkpoint {
    std::uint64_t offset;      // before_: from the start; after_: to the end
    std::uint64_t line_feeds;  // before_: before it; after_: from it to the end
  };
  // A checkpoint counted from the start turned into one counted to the end,
  // and back: the two forms of before_ and after_.
  Checkpoint Flip(const Checkpoint& c) const {
    return {size_ - c.offset, line_feeds_ - c.line_feeds};
  }
  // The i-th checkpoint after the split, counted from the start.
  Checkpoint AfterAt(std::size_t i) const { return Flip(after_[after_.size() - 1 - i]); }
  // The last checkpoint at or before `offset`, or {0, 0}.
  Checkpoint AtOrBefore(std::size_t offset) const;
  // The last checkpoint with fewer than `line_feeds` LFs before it, or {0, 0}.
  Checkpoint WithFewer(std::size_t line_feeds) const;
  void MoveSplit(std::size_t offset) noexcept;
  // Appends to `checkpoints` one after every kSpan bytes of `text` but the
  // last ones (kSpan or fewer), offsets counted from the text's start, and
  // LFs from `line_feeds` on; adds the text's LFs to `line_feeds`. Answers
  // whether the text is in CR LF form, or nothing once `step` (if any)
  // answers false. Needs room in `checkpoints`.
  static std::optional<bool> CountSpans(std::string_view text, std::vector<Checkpoint>& checkpoints,
                                        std::size_t& line_feeds, const Step* step);
  void Repair(const ByteSpan& text) noexcept;

  // Checkpoints at offsets up to split_, ascending.
  std::vector<Checkpoint> before_;
  // Checkpoints at offsets after split_, the nearest last.
  std::vector<Checkpoint> after_;
  std::size_t split_ = 0;
  std::size_t size_ = 0;
  std::size_t line_feeds_ = 0;
};

}  // namespace text_editing
