#include "text_editing/line_index.h"

#include <algorithm>
#include <array>
#include <string>

#include "pacing/rest.h"
#include "pacing/two_halves.h"
#include "text_editing/line_breaks.h"

namespace text_editing {
namespace {

constexpr std::size_t kSpansBetweenRests = pacing::kStepBytes / LineIndex::kSpan;

}  // namespace

bool LineIndex::CountSpans(std::string_view text, std::vector<Checkpoint>& checkpoints,
                           std::size_t& line_feeds) {
  CrLfCounter counter;
  std::size_t offset = 0;
  while (text.size() - offset > kSpan) {
    line_feeds += counter.Count(text.substr(offset, kSpan));
    offset += kSpan;
    checkpoints.push_back({offset, line_feeds});
    // A text of a gigabyte keeps the core busy for a long stretch: it rests
    // between steps (pacing::RestIfDue).
    if (checkpoints.size() % kSpansBetweenRests == 0) pacing::RestIfDue();
  }
  line_feeds += counter.Count(text.substr(offset));
  return counter.InCrLfForm();
}

bool LineIndex::Build(std::string_view text) {
  const std::size_t count = text.size() / kSpan + 8;
  std::vector<Checkpoint> before;
  std::vector<Checkpoint> after;
  before.reserve(count);
  after.reserve(count);
  std::size_t line_feeds = 0;
  bool in_cr_lf_form = true;
  if (!pacing::InTwoHalves(text.size())) {
    in_cr_lf_form = CountSpans(text, before, line_feeds);
  } else {
    // A long text is counted in two halves at once, in CR LF form just
    // when both are.
    const std::size_t cut = CutBetweenLineBreaks(text);
    std::vector<Checkpoint> second;
    second.reserve(count / 2 + 8);
    std::size_t second_line_feeds = 0;
    bool second_in_form = true;
    pacing::BothAtOnce(
        [&] { second_in_form = CountSpans(text.substr(cut), second, second_line_feeds); },
        [&] { in_cr_lf_form = CountSpans(text.substr(0, cut), before, line_feeds); });
    // The first half's last bytes end at a checkpoint, the cut; the second
    // half's checkpoints follow it. Room for all was reserved.
    before.push_back({cut, line_feeds});
    for (const Checkpoint& c : second)
      before.push_back({cut + c.offset, line_feeds + c.line_feeds});
    line_feeds += second_line_feeds;
    in_cr_lf_form = in_cr_lf_form && second_in_form;
  }
  before_.swap(before);
  after_.swap(after);
  split_ = size_ = text.size();
  line_feeds_ = line_feeds;
  return in_cr_lf_form;
}

LineIndex::Checkpoint LineIndex::AtOrBefore(std::size_t offset) const {
  if (offset > split_) {
    // after_ runs from the text's end towards the split: distances to the end
    // ascending. The first one reaching back to `offset` is the nearest.
    const std::uint64_t to_end = size_ - offset;
    const auto it =
        std::lower_bound(after_.begin(), after_.end(), to_end,
                         [](const Checkpoint& c, std::uint64_t d) { return c.offset < d; });
    if (it != after_.end()) return Flip(*it);
  }
  const auto it =
      std::upper_bound(before_.begin(), before_.end(), offset,
                       [](std::uint64_t o, const Checkpoint& c) { return o < c.offset; });
  if (it == before_.begin()) return {0, 0};
  return *(it - 1);
}

LineIndex::Checkpoint LineIndex::WithFewer(std::size_t line_feeds) const {
  // In after_, the LFs from a checkpoint to the end ascend; the first with
  // more than line_feeds_ - line_feeds has fewer than line_feeds before it.
  const std::uint64_t to_end = line_feeds_ - line_feeds;
  const auto after =
      std::upper_bound(after_.begin(), after_.end(), to_end,
                       [](std::uint64_t n, const Checkpoint& c) { return n < c.line_feeds; });
  if (after != after_.end()) return Flip(*after);
  const auto it =
      std::lower_bound(before_.begin(), before_.end(), line_feeds,
                       [](const Checkpoint& c, std::uint64_t n) { return c.line_feeds < n; });
  if (it == before_.begin()) return {0, 0};
  return *(it - 1);
}

std::size_t LineIndex::LineFeedsBefore(const ByteSpan& text, std::size_t offset) const {
  const Checkpoint c = AtOrBefore(offset);
  return c.line_feeds + CountLineFeeds(text.Sub(c.offset, offset));
}

std::size_t LineIndex::LineStart(const ByteSpan& text, std::size_t line) const {
  if (line == 0) return 0;
  if (line > line_feeds_) return text.size();
  const Checkpoint c = WithFewer(line);
  return c.offset + FindLineFeed(text.Sub(c.offset, text.size()), line - c.line_feeds) + 1;
}

void LineIndex::Reserve(std::size_t inserted) {
  // Moving the split can put every checkpoint on one side, and an edit adds
  // one for every kSpan bytes it inserts plus a few around it.
  const std::size_t needed = before_.size() + after_.size() + inserted / kSpan + 16;
  const std::size_t grown = needed + needed / 8;
  if (before_.capacity() < needed) before_.reserve(grown);
  if (after_.capacity() < needed) after_.reserve(grown);
}

void LineIndex::MoveSplit(std::size_t offset) noexcept {
  while (!after_.empty() && size_ - after_.back().offset <= offset) {
    before_.push_back(AfterAt(0));
    after_.pop_back();
  }
  while (!before_.empty() && before_.back().offset > offset) {
    after_.push_back(Flip(before_.back()));
    before_.pop_back();
  }
  split_ = offset;
}

void LineIndex::Update(const ByteSpan& text, std::size_t offset, std::size_t removed,
                       std::size_t removed_line_feeds, std::size_t inserted,
                       std::size_t inserted_line_feeds) noexcept {
  MoveSplit(offset);
  // Checkpoints inside the removed bytes go; one at their very end would sit
  // where the split is now, so it goes too.
  while (!after_.empty() && size_ - after_.back().offset <= offset + removed) after_.pop_back();
  size_ = size_ - removed + inserted;
  line_feeds_ = line_feeds_ - removed_line_feeds + inserted_line_feeds;
  split_ = offset + inserted;
  Repair(text);
}

void LineIndex::Repair(const ByteSpan& text) noexcept {
  const Checkpoint start{0, 0};
  const Checkpoint end{size_, line_feeds_};
  // Drop checkpoints beside the edit that have come closer than kSpan to
  // both neighbours together: that keeps them on average kSpan / 2 apart.
  for (bool dropped = true; dropped;) {
    dropped = false;
    const Checkpoint next = after_.empty() ? end : AfterAt(0);
    if (!before_.empty()) {
      const Checkpoint prev = before_.size() >= 2 ? before_[before_.size() - 2] : start;
      if (next.offset - prev.offset <= kSpan) {
        before_.pop_back();
        dropped = true;
      }
    }
    if (!after_.empty()) {
      const Checkpoint prev = before_.empty() ? start : before_.back();
      const Checkpoint after_next = after_.size() >= 2 ? AfterAt(1) : end;
      if (after_next.offset - prev.offset <= kSpan) {
        after_.pop_back();
        dropped = true;
      }
    }
  }
  // Fill a stretch longer than 2 * kSpan with checkpoints kSpan apart.
  Checkpoint prev = before_.empty() ? start : before_.back();
  const Checkpoint next = after_.empty() ? end : AfterAt(0);
  if (next.offset - prev.offset <= 2 * kSpan) return;
  std::array<Checkpoint, 4> past_split;
  std::size_t past = 0;
  for (std::size_t at = prev.offset + kSpan; at < next.offset; at += kSpan) {
    const Checkpoint c{at, prev.line_feeds + CountLineFeeds(text.Sub(prev.offset, at))};
    if (at <= split_) {
      before_.push_back(c);
    } else if (past < past_split.size()) {
      past_split[past++] = c;
    }
    prev = c;
  }
  while (past > 0) after_.push_back(Flip(past_split[--past]));
}

std::size_t LineIndex::WidestSpan() const {
  std::size_t widest = 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < before_.size(); ++i) {
    widest = std::max<std::size_t>(widest, before_[i].offset - last);
    last = before_[i].offset;
  }
  for (std::size_t i = 0; i < after_.size(); ++i) {
    widest = std::max<std::size_t>(widest, AfterAt(i).offset - last);
    last = AfterAt(i).offset;
  }
  return std::max(widest, size_ - last);
}

std::size_t LineIndex::BytesHeld() const {
  return (before_.capacity() + after_.capacity()) * sizeof(Checkpoint);
}

}  // namespace text_editing
