// Any bytes, read as a program of edits, undo, redo, new texts, widths and
// questions to a RowLayout over a TextDocument: every answer agrees with a
// plain model that wraps the document's whole text, copied into a string,
// with line_wrap.h from scratch at every question, keeping nothing. The
// layout's cache of segments (keyed to the revision, the width and the
// advance widths) and its wrapping near a position only are what is held
// against it; two documents take turns under the one layout, so that a
// document whose revisions count as the other's did is met too.
//
// The program is a sequence of operations, each a byte saying which and the
// bytes it reads. Every byte sequence is a program; a short one simply ends
// sooner.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text_editing/line_wrap.h"
#include "text_editing/row_layout.h"
#include "text_editing/text_document.h"

namespace {

using text_editing::AdvanceWidths;
using text_editing::CharacterPlace;
using text_editing::EditKind;
using text_editing::RowLayout;
using text_editing::RowPlace;
using text_editing::TextDocument;
using text_editing::TextRange;

constexpr std::size_t kMaxText = 4000;
constexpr std::size_t kMaxOperations = 400;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::size_t Number(std::size_t below) {
    const std::size_t n = static_cast<std::size_t>(Byte()) << 8 | Byte();
    return below == 0 ? 0 : n % below;
  }
  // Bytes of a text: mostly letters, blanks and line breaks (CR, LF, CR LF),
  // now and then any byte.
  std::string Text(std::size_t length) {
    static constexpr char kCommon[] = {'a', 'b', 'c', ' ', ' ', '\t', '\n', '\r'};
    std::string s;
    for (std::size_t i = 0; i < length && !empty(); ++i) {
      const std::uint8_t b = Byte();
      s += b < 224 ? kCommon[b % sizeof(kCommon)] : static_cast<char>(Byte());
    }
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The plain model: every row of the text, in order, wrapped from scratch.
class Model {
 public:
  Model(std::string text, std::size_t wrap_segment, const AdvanceWidths& widths, int width)
      : text_(std::move(text)), widths_(widths) {
    std::size_t line_start = 0;
    while (true) {
      std::size_t line_end = text_.find("\r\n", line_start);
      if (line_end == std::string::npos) line_end = text_.size();
      const std::size_t length = line_end - line_start;
      const std::size_t segments = length == 0 ? 1 : (length + wrap_segment - 1) / wrap_segment;
      for (std::size_t k = 0; k < segments; ++k) {
        const std::size_t segment = line_start + k * wrap_segment;
        const std::size_t segment_end = std::min(line_end, segment + wrap_segment);
        const std::string_view bytes(text_.data() + segment, segment_end - segment);
        std::size_t start = 0;
        do {
          const std::size_t next = text_editing::NextRowStart(bytes, start, widths, width);
          RowPlace row;
          row.line_start = line_start;
          row.line_end = line_end;
          row.segment = segment;
          row.segment_end = segment_end;
          row.start = segment + start;
          row.end = segment + std::min(next, bytes.size());
          rows_.push_back(row);
          start = next;
        } while (start < bytes.size());
      }
      if (line_end == text_.size()) break;
      line_start = line_end + 2;
    }
  }

  std::size_t Size() const { return text_.size(); }
  const std::vector<RowPlace>& Rows() const { return rows_; }
  std::size_t Clamp(std::size_t p) const {
    if (p >= text_.size()) return text_.size();
    if (p > 0 && text_[p - 1] == '\r' && text_[p] == '\n') return p - 1;
    return p;
  }
  // The index of the row that holds `p`: the last that starts at or before
  // it.
  std::size_t RowOf(std::size_t p) const {
    p = Clamp(p);
    const auto after = std::upper_bound(
        rows_.begin(), rows_.end(), p,
        [](std::size_t position, const RowPlace& row) { return position < row.start; });
    return static_cast<std::size_t>(after - rows_.begin()) - 1;
  }
  // The x of `p` in `row`: the advances of the row's bytes before it, one by
  // one.
  long long XOf(const RowPlace& row, std::size_t p) const {
    long long x = 0;
    for (std::size_t i = row.start; i < std::min(p, row.end); ++i)
      x += widths_.At(static_cast<unsigned char>(text_[i]), x);
    return x;
  }
  std::size_t PositionInRow(const RowPlace& row, long long x) const {
    const std::string_view bytes(text_.data() + row.start, row.end - row.start);
    std::size_t p = row.start + text_editing::PositionAtX(bytes, 0, bytes.size(), x, widths_);
    if (p == row.end && row.end < row.line_end && p > row.start) --p;
    return p;
  }
  int WidthAt(std::size_t p, long long x) const {
    return widths_.At(static_cast<unsigned char>(text_[p]), x);
  }

 private:
  std::string text_;
  AdvanceWidths widths_;
  std::vector<RowPlace> rows_;
};

bool Same(const RowPlace& a, const RowPlace& b) {
  return a.line_start == b.line_start && a.line_end == b.line_end && a.segment == b.segment &&
         a.segment_end == b.segment_end && a.start == b.start && a.end == b.end;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Asks the layout one question, `kind`, and holds its answer against the
// model's.
void Ask(const RowLayout& layout, const Model& model, std::uint8_t kind, Input& in) {
  const std::vector<RowPlace>& rows = model.Rows();
  // Positions a little past the end too, and rows by their starts.
  const std::size_t p = in.Number(model.Size() + 3);
  const std::size_t r = in.Number(rows.size());
  const RowPlace& row = rows[r];
  const long long x = static_cast<long long>(in.Number(400)) - 20;
  const long count = static_cast<long>(in.Byte() % 16) - 8;
  switch (kind % 9) {
    case 0:
      Check(Same(layout.PlaceAt(p), rows[model.RowOf(p)]));
      break;
    case 1: {
      std::size_t next = 12345;
      const bool has = layout.NextRow(row.start, &next);
      Check(has == (r + 1 < rows.size()));
      if (has) Check(next == rows[r + 1].start);
      std::size_t previous = 12345;
      const bool had = layout.PreviousRow(row.start, &previous);
      Check(had == (r > 0));
      if (had) Check(previous == rows[r - 1].start);
      break;
    }
    case 2: {
      const long to = std::clamp<long>(static_cast<long>(model.RowOf(p)) + count, 0,
                                       static_cast<long>(rows.size()) - 1);
      Check(layout.RowsAway(p, count) == rows[static_cast<std::size_t>(to)].start);
      break;
    }
    case 3: {
      const std::size_t n = in.Byte() % 12;
      const std::vector<RowPlace> got = layout.RowsFrom(p, n);
      const std::size_t first = model.RowOf(p);
      Check(got.size() == std::min(n, rows.size() - first));
      for (std::size_t i = 0; i < got.size(); ++i) Check(Same(got[i], rows[first + i]));
      break;
    }
    case 4: {  // a position in the row, or past its end
      const std::size_t in_row = row.start + p % (row.end - row.start + 3);
      Check(layout.XOf(row, in_row) == model.XOf(row, in_row));
      break;
    }
    case 5:
      Check(layout.PositionInRow(row, x) == model.PositionInRow(row, x));
      break;
    case 6: {
      const CharacterPlace got = layout.CharacterAt(p);
      const std::size_t clamped = model.Clamp(p);
      const RowPlace& place = rows[model.RowOf(p)];
      Check(got.position == clamped && Same(got.row, place));
      Check(got.x == model.XOf(place, clamped));
      Check(got.width == (clamped < place.end ? model.WidthAt(clamped, got.x) : 0));
      break;
    }
    case 7: {
      const long to = static_cast<long>(r) + count;
      const std::size_t expected = to >= static_cast<long>(rows.size()) ? model.Size()
                                   : to < 0
                                       ? 0
                                       : model.PositionInRow(rows[static_cast<std::size_t>(to)], x);
      Check(layout.PositionAt(row.start, count, x) == expected);
      break;
    }
    default: {
      const RowPlace& place = rows[model.RowOf(p)];
      const std::size_t expected =
          place.end < place.line_end ? std::max(place.start, place.end - 1) : place.end;
      Check(layout.EndOfRow(p) == expected);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  // A short wrap segment, so that long lines and their segments come often,
  // or the layout's own.
  const std::uint8_t segment_byte = in.Byte();
  const std::size_t wrap_segment =
      segment_byte >= 240 ? RowLayout::kWrapSegment : 1 + segment_byte % 48;
  TextDocument documents[2];
  documents[0].SetText(in.Text(in.Number(300)));
  documents[1].SetText(in.Text(in.Number(300)));
  std::size_t shown = 0;
  RowLayout layout(documents[0], wrap_segment);
  AdvanceWidths widths;
  int width = 1;
  for (std::size_t op = 0; op < kMaxOperations && !in.empty(); ++op) {
    TextDocument& document = documents[shown];
    const std::uint8_t kind = in.Byte();
    switch (kind % 16) {
      case 0:
      case 1: {  // an edit: a range replaced, maybe by nothing
        const std::size_t from = in.Number(document.Size() + 2);
        const std::size_t to = in.Number(document.Size() + 2);
        const std::string bytes = in.Text(in.Byte() % 24);
        if (document.Size() + bytes.size() * 2 > kMaxText) break;
        document.Replace({std::min(from, document.Size()), std::min(to, document.Size())}, bytes,
                         kind % 2 == 0 ? EditKind::kTyping : EditKind::kPaste);
        break;
      }
      case 2:
        if (document.CanUndo()) document.Undo();
        break;
      case 3:
        if (document.CanRedo()) document.Redo();
        break;
      case 4: {  // a width, sometimes under 1
        width = static_cast<int>(in.Byte() % 48) - 2;
        layout.SetWidth(width);
        break;
      }
      case 5: {  // advance widths: a few bytes' own, and tab stops
        const std::uint8_t changes = in.Byte() % 4;
        for (std::uint8_t i = 0; i < changes; ++i) {
          const std::uint8_t byte = in.Byte();
          widths.Set(byte % 3 == 0   ? '\t'
                     : byte % 3 == 1 ? ' '
                                     : 'a' + byte % 3,
                     static_cast<int>(in.Byte() % 9));
        }
        if (in.Byte() % 2 == 0) widths.SetTabStops(static_cast<int>(in.Byte() % 20));
        layout.SetAdvanceWidths(widths);
        break;
      }
      case 6:  // a new text, not an edit
        document.SetText(in.Text(in.Number(600)));
        break;
      case 7:  // the other document under the layout
        shown ^= 1;
        layout.SetDocument(documents[shown]);
        break;
      default: {
        const Model model(documents[shown].Copy({0, documents[shown].Size()}), wrap_segment, widths,
                          std::max(width, 1));
        Ask(layout, model, in.Byte(), in);
        break;
      }
    }
  }
  return 0;
}
