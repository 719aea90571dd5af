// The plainest code that could be right about editing a text, for
// fuzz_editing to hold the document, its undo stack, its words and its
// wrapping against.
//
// The model keeps the text as a std::string in CR LF form and a snapshot of
// it after every undo step; it finds lines, words and rows by scanning bytes
// one at a time, from the rules that text_editing's headers state, never
// from how the library finds them. It is slow on purpose: whatever it costs
// is proportional to the text, which the fuzz target keeps small.
//
// Where a header leaves a case open, the model takes one reading of it:
//  - A range's start between a CR and its LF moves before the CR, as every
//    position does; its end there takes the whole line break.
//  - Bytes() and Copy() read the bytes of a range as they stand, an end past
//    the text meaning its end.
//  - LineStart() and LineEnd() of a line past the last answer for the last.
//  - Typing grows its step only when it removes nothing; a Backspace or a
//    Delete grows its step only when neither it nor the step inserts.
//  - The two edits of a drag (kMove) are one step: a kMove joins the step of
//    the kMove just before it when that one stands alone.
//  - An Undo or a Redo that changes the text ends the step being grown; one
//    with nothing to do changes nothing. An edit that changes nothing (an
//    empty range replaced by nothing) is no step and ends none.
//  - PositionAtX may answer either position when x lies exactly between two.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text_editing/line_wrap.h"
#include "text_editing/text_range.h"
#include "text_editing/undo_stack.h"
#include "text_editing/word_boundaries.h"

// The model's loops go without the fuzzer's coverage tracing: what guides
// the fuzzer is the library's code, and tracing every byte of the model's
// scans would take most of its time.
#if defined(__clang__)
#define EDITING_MODEL_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define EDITING_MODEL_UNTRACED
#endif

namespace editing_model {

using text_editing::EditKind;
using text_editing::TextRange;

// One change as a listener hears it, with the removed bytes kept.
struct Change {
  std::size_t offset = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  std::size_t removed_line_breaks = 0;
  std::size_t inserted_line_breaks = 0;
  std::string removed_text;
  bool reset = false;
  friend bool operator==(const Change&, const Change&) = default;
};

EDITING_MODEL_UNTRACED inline std::size_t LineFeeds(std::string_view s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// Each lone CR and each lone LF made CR LF, a byte at a time.
EDITING_MODEL_UNTRACED inline std::string CrLf(std::string_view in) {
  std::string out(2 * in.size(), '\0');
  std::size_t n = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' || in[i] == '\n') {
      out[n++] = '\r';
      out[n++] = '\n';
      if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out[n++] = in[i];
    }
  }
  out.resize(n);
  return out;
}

// Letters and digits of Windows-1252, listed from the code page's table.
inline bool IsWord(unsigned char b) {
  static constexpr std::string_view kHighLetters =
      "\x83\x8a\x8c\x8e\x9a\x9c\x9e\x9f\xaa\xb5\xba"
      "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf"
      "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf"
      "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef"
      "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";
  if (b < 0x80) return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  return kHighLetters.find(static_cast<char>(b)) != std::string_view::npos;
}
inline bool IsBlank(unsigned char b) { return b == ' ' || b == '\t'; }
inline bool IsBreak(unsigned char b) { return b == '\r' || b == '\n'; }

class Document {
 public:
  const std::string& text() const { return text_; }
  std::size_t Size() const { return text_.size(); }
  std::uint64_t Revision() const { return revision_; }
  unsigned char At(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }

  // --- Positions and lines -------------------------------------------------

  bool InsideBreak(std::size_t p) const {
    return p > 0 && p < Size() && text_[p - 1] == '\r' && text_[p] == '\n';
  }
  std::size_t Clamp(std::size_t p) const {
    if (p >= Size()) return Size();
    return InsideBreak(p) ? p - 1 : p;
  }
  std::size_t CharBefore(std::size_t p) const {
    p = Clamp(p);
    if (p == 0) return 0;
    return text_[p - 1] == '\n' ? p - 2 : p - 1;
  }
  std::size_t CharAfter(std::size_t p) const {
    p = Clamp(p);
    if (p == Size()) return p;
    return text_[p] == '\r' ? p + 2 : p + 1;
  }

  std::size_t LineCount() const { return starts_.size(); }
  std::size_t LineStart(std::size_t line) const {
    return starts_[std::min(line, starts_.size() - 1)];
  }
  std::size_t LineEnd(std::size_t line) const {
    return line < starts_.size() - 1 ? starts_[line + 1] - 2 : Size();
  }
  std::size_t LineOf(std::size_t offset) const {
    offset = std::min(offset, Size());
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                    starts_.begin()) -
           1;
  }
  EDITING_MODEL_UNTRACED std::string Line(std::size_t line) const {
    const std::size_t start = LineStart(line);
    return text_.substr(start, LineEnd(line) - start);
  }
  EDITING_MODEL_UNTRACED std::string Bytes(TextRange range) const {
    const TextRange r = range.Normalized();
    const std::size_t end = std::min(r.end, Size());
    const std::size_t start = std::min(r.start, end);
    return text_.substr(start, end - start);
  }

  // --- Words -----------------------------------------------------------------

  EDITING_MODEL_UNTRACED TextRange WordAt(std::size_t offset) const {
    std::size_t at = Clamp(offset);
    if (at == Size() || IsBreak(At(at))) {
      if (at == 0 || IsBreak(At(at - 1))) return TextRange::At(at);
      --at;
    }
    const int kind = KindOf(At(at));
    if (kind == kOther) return {at, at + 1};
    std::size_t start = at;
    while (start > 0 && KindOf(At(start - 1)) == kind) --start;
    std::size_t end = at + 1;
    while (end < Size() && KindOf(At(end)) == kind) ++end;
    // A run longer than the scan limit is taken in pieces around `at`.
    const std::size_t limit = text_editing::kMaxWordScan;
    if (at > limit) start = std::max(start, at - limit);
    end = std::min(end, at + limit);
    return {start, end};
  }
  // The first word start after the position on its line, else the line's
  // end; from a line's end, the next line's start.
  EDITING_MODEL_UNTRACED std::size_t NextWordStart(std::size_t offset) const {
    const std::size_t p = Clamp(offset);
    if (p == Size()) return p;
    if (At(p) == '\r') return p + 2;
    std::size_t q = p + 1;
    while (q < Size() && At(q) != '\r' && !(IsWord(At(q)) && !IsWord(At(q - 1)))) ++q;
    return std::min(q, p + text_editing::kMaxWordScan);
  }
  // The last word start before the position on its line, else the line's
  // start; from a line's start, the end of the line before.
  EDITING_MODEL_UNTRACED std::size_t PreviousWordStart(std::size_t offset) const {
    const std::size_t p = Clamp(offset);
    if (p == 0) return 0;
    if (At(p - 1) == '\n') return p - 2;
    std::size_t q = p - 1;
    while (q > 0 && At(q - 1) != '\n' && !(IsWord(At(q)) && !IsWord(At(q - 1)))) --q;
    const std::size_t limit = text_editing::kMaxWordScan;
    return p > limit ? std::max(q, p - limit) : q;
  }

  // --- Edits and their undo ----------------------------------------------

  EDITING_MODEL_UNTRACED Change SetText(std::string_view text) {
    Change c;
    c.removed = Size();
    c.removed_line_breaks = LineFeeds(text_);
    text_ = CrLf(text);
    c.inserted = Size();
    c.inserted_line_breaks = LineFeeds(text_);
    c.reset = true;
    steps_.clear();
    snapshots_.assign(1, text_);
    done_ = 0;
    open_ = false;
    ++revision_;
    Relines();
    return c;
  }

  // Where a Replace of `range` by `bytes` acts, and what it puts there.
  struct Edit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string inserted;
  };
  Edit Plan(TextRange range, std::string_view bytes) const {
    const TextRange r = range.Normalized();
    Edit e;
    e.start = Clamp(r.start);
    if (r.empty()) {
      e.end = e.start;
    } else if (r.end >= Size()) {
      e.end = Size();
    } else {
      e.end = InsideBreak(r.end) ? r.end + 1 : r.end;
    }
    e.inserted = CrLf(bytes);
    return e;
  }

  // Makes `edit` (which changes something) and records it; answers what the
  // listener hears.
  EDITING_MODEL_UNTRACED std::vector<Change> Replace(const Edit& e, EditKind kind) {
    Command command{e.start, text_.substr(e.start, e.end - e.start), e.inserted};
    const Change c = Forward(command);
    text_.replace(e.start, e.end - e.start, e.inserted);
    ++revision_;
    Relines();
    Record(kind, std::move(command));
    return {c};
  }

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  void BreakGroup() { open_ = false; }

  // Each answers the range the caret goes to (see text_document.h) and
  // fills `heard` with the changes, in order.
  EDITING_MODEL_UNTRACED TextRange Undo(std::vector<Change>& heard) {
    heard.clear();
    if (!CanUndo()) return {};
    const Step& step = steps_[done_ - 1];
    std::string replay = text_;
    for (std::size_t i = step.commands.size(); i-- > 0;) {
      const Command& c = step.commands[i];
      heard.push_back(Backward(c));
      replay.replace(c.offset, c.inserted.size(), c.removed);
    }
    --done_;
    text_ = snapshots_[done_];
    ModelCheck(replay == text_);
    revision_ += heard.size();
    open_ = false;
    Relines();
    const Command& first = step.commands.front();
    return {first.offset, first.offset + first.removed.size()};
  }
  EDITING_MODEL_UNTRACED TextRange Redo(std::vector<Change>& heard) {
    heard.clear();
    if (!CanRedo()) return {};
    const Step& step = steps_[done_];
    std::string replay = text_;
    for (const Command& c : step.commands) {
      heard.push_back(Forward(c));
      replay.replace(c.offset, c.removed.size(), c.inserted);
    }
    ++done_;
    text_ = snapshots_[done_];
    ModelCheck(replay == text_);
    revision_ += heard.size();
    open_ = false;
    Relines();
    const Command& last = step.commands.back();
    return {last.offset, last.offset + last.inserted.size()};
  }

 private:
  enum { kWordKind, kBlankKind, kBreakKind, kOther };
  static int KindOf(unsigned char b) {
    if (IsWord(b)) return kWordKind;
    if (IsBlank(b)) return kBlankKind;
    if (IsBreak(b)) return kBreakKind;
    return kOther;
  }

  struct Command {
    std::size_t offset;
    std::string removed;
    std::string inserted;
  };
  struct Step {
    EditKind kind;
    std::vector<Command> commands;  // one, or a drag's two
  };

  static Change Forward(const Command& c) {
    return {c.offset,
            c.removed.size(),
            c.inserted.size(),
            LineFeeds(c.removed),
            LineFeeds(c.inserted),
            c.removed,
            false};
  }
  static Change Backward(const Command& c) {
    return {c.offset,
            c.inserted.size(),
            c.removed.size(),
            LineFeeds(c.inserted),
            LineFeeds(c.removed),
            c.inserted,
            false};
  }

  // The grouping rules of undo_stack.h, one kind at a time.
  void Record(EditKind kind, Command command) {
    Step* last = open_ && done_ > 0 && done_ == steps_.size() && steps_.back().kind == kind
                     ? &steps_.back()
                     : nullptr;
    bool merged = false;
    if (last != nullptr) {
      Command& lc = last->commands.back();
      switch (kind) {
        case EditKind::kTyping: {
          const bool follows =
              command.removed.empty() && command.offset == lc.offset + lc.inserted.size();
          const bool starts_word = !lc.inserted.empty() && IsWord(command.inserted.front()) &&
                                   !IsWord(lc.inserted.back());
          if (follows && !starts_word) {
            lc.inserted += command.inserted;
            merged = true;
          }
          break;
        }
        case EditKind::kBackspace:
          if (command.inserted.empty() && lc.inserted.empty() &&
              command.offset + command.removed.size() == lc.offset) {
            lc.offset = command.offset;
            lc.removed = command.removed + lc.removed;
            merged = true;
          }
          break;
        case EditKind::kDelete:
          if (command.inserted.empty() && lc.inserted.empty() && command.offset == lc.offset) {
            lc.removed += command.removed;
            merged = true;
          }
          break;
        case EditKind::kMove:
          if (last->commands.size() == 1) {
            last->commands.push_back(std::move(command));
            merged = true;
          }
          break;
        default:
          break;
      }
    }
    if (merged) {
      snapshots_[done_] = text_;
      return;
    }
    steps_.resize(done_);
    snapshots_.resize(done_ + 1);
    steps_.push_back({kind, {std::move(command)}});
    snapshots_.push_back(text_);
    ++done_;
    open_ = kind == EditKind::kTyping || kind == EditKind::kBackspace ||
            kind == EditKind::kDelete || kind == EditKind::kMove;
  }

  EDITING_MODEL_UNTRACED void Relines() {
    starts_.assign(1, 0);
    for (std::size_t i = text_.find('\n'); i != std::string::npos; i = text_.find('\n', i + 1))
      starts_.push_back(i + 1);
  }

  static void ModelCheck(bool ok) {
    if (!ok) __builtin_trap();  // the model disagrees with itself
  }

  std::string text_;
  std::vector<std::size_t> starts_{0};
  std::uint64_t revision_ = 0;
  std::vector<Step> steps_;
  std::vector<std::string> snapshots_{std::string()};  // the text after each step
  std::size_t done_ = 0;
  bool open_ = false;
};

// --- Wrapping ----------------------------------------------------------------

// Advance widths as line_wrap.h describes them, kept apart from the tab.
class Widths {
 public:
  explicit Widths(int width) {
    table_.fill(std::max(width, 1));
    tab_width_ = std::max(width, 1);
  }
  void Set(unsigned char byte, int width) {
    (byte == '\t' ? tab_width_ : table_[byte]) = std::max(width, 1);
  }
  void SetTabStops(int distance) { tab_stops_ = std::max(distance, 0); }
  long long At(unsigned char byte, long long x) const {
    if (byte != '\t') return table_[byte];
    return tab_stops_ > 0 ? tab_stops_ - x % tab_stops_ : tab_width_;
  }

 private:
  std::array<int, 256> table_;
  int tab_width_;
  int tab_stops_ = 0;
};

// The left edge of every position of the row line[from, to), from 0.
EDITING_MODEL_UNTRACED inline std::vector<long long> Lefts(std::string_view line, std::size_t from,
                                                           std::size_t to, const Widths& widths) {
  std::vector<long long> lefts{0};
  for (std::size_t i = from; i < to; ++i)
    lefts.push_back(lefts.back() + widths.At(static_cast<unsigned char>(line[i]), lefts.back()));
  return lefts;
}

// Where the row starting at `from` ends, by the rules of line_wrap.h taken
// one after the other.
EDITING_MODEL_UNTRACED inline std::size_t NextRowStart(std::string_view line, std::size_t from,
                                                       const Widths& widths, int width) {
  const std::size_t n = line.size();
  if (from >= n) return n;
  auto blank = [&](std::size_t i) { return IsBlank(static_cast<unsigned char>(line[i])); };
  // The longest run from `from` that fits.
  std::size_t fit = from;
  for (long long x = 0; fit < n; ++fit) {
    const long long advance = widths.At(static_cast<unsigned char>(line[fit]), x);
    if (x + advance > width) break;
    x += advance;
  }
  if (fit == n) return n;
  // Blanks that do not fit hang, up to kMaxHangingBlanks of them.
  auto hang = [&](std::size_t at) {
    std::size_t end = at;
    while (end < n && end - at < text_editing::kMaxHangingBlanks && blank(end)) ++end;
    return end;
  };
  if (blank(fit)) return hang(fit);
  // Break after the last run of blanks, before the word that does not fit.
  for (std::size_t b = fit; b > from; --b) {
    if (blank(b - 1) && !blank(b)) return b;
  }
  // One word wider than the row: cut at the width, one character at least.
  const std::size_t cut = fit > from ? fit : from + 1;
  return cut < n && blank(cut) ? hang(cut) : cut;
}

}  // namespace editing_model
