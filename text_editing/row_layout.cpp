/*
 * Finds the rows of a wrapped document on demand, and maps positions to rows and x and back. Each
 * line is cut into segments of wrap_segment_ bytes from its start, and a segment is broken into
 * rows by itself, so a question about a huge line does not wrap all of it. PlaceOfClamped finds
 * the row around a position; stepping, measuring and hit testing build on it. The row starts of a
 * few segments are kept in segment_rows_, which even const methods refill, so concurrent questions
 * to one layout need a lock around them.
 */
#include "text_editing/row_layout.h"

#include <algorithm>

namespace text_editing {

// Only the address of `document` is kept, so it must outlive the layout or be replaced through
// SetDocument. A segment has at least 1 byte because PlaceOfClamped divides by its size.
RowLayout::RowLayout(const TextDocument& document, std::size_t wrap_segment)
    : document_(&document), wrap_segment_(std::max<std::size_t>(1, wrap_segment)) {}

void RowLayout::SetDocument(const TextDocument& document) {
  document_ = &document;
  Forget();  // the new document may count its revisions as the old one did
}

void RowLayout::SetAdvanceWidths(const AdvanceWidths& widths) {
  widths_ = widths;
  // Kept rows carry this number instead of a copy of the width table; raising it makes those
  // broken with the old widths stop matching.
  ++widths_generation_;
}

void RowLayout::Forget() {
  // The largest std::size_t stands for no segment, as no line starts a segment there.
  for (SegmentRows& rows : segment_rows_) rows.segment = static_cast<std::size_t>(-1);
}

// The reference is into a slot of segment_rows_, which later calls for other segments refill: use
// it before asking for more.
const std::vector<std::uint32_t>& RowLayout::RowsOfSegment(std::size_t segment,
                                                           std::size_t segment_end) const {
  for (const SegmentRows& rows : segment_rows_) {
    if (rows.segment == segment && rows.revision == document_->Revision() && rows.width == width_ &&
        rows.widths == widths_generation_) {
      return rows.starts;
    }
  }
  // Slots are refilled in turn, whatever was asked for last; a hit does not move the turn.
  SegmentRows& rows = segment_rows_[next_segment_rows_];
  next_segment_rows_ = (next_segment_rows_ + 1) % segment_rows_.size();
  // If push_back throws below, the slot matches nothing, rather than offering half a list under
  // its old key. The key is written last for the same reason.
  rows.segment = static_cast<std::size_t>(-1);  // until filled
  rows.starts.clear();
  const ByteSpan bytes = document_->Bytes({segment, segment_end});
  std::size_t start = 0;
  // The body runs once even for an empty segment, so `starts` always begins with 0; PlaceOfClamped
  // relies on that.
  do {
    rows.starts.push_back(static_cast<std::uint32_t>(start));
    start = NextRowStart(bytes, start, widths_, width_);
  } while (start < bytes.size());
  rows.segment = segment;
  rows.revision = document_->Revision();
  rows.width = width_;
  rows.widths = widths_generation_;
  return rows.starts;
}

RowPlace RowLayout::PlaceAt(std::size_t position) const {
  return PlaceOfClamped(document_->ClampPosition(position));
}

RowPlace RowLayout::PlaceOfClamped(std::size_t pos) const {
  RowPlace row;
  const std::size_t line = document_->LineOf(pos);
  row.line_start = document_->LineStart(line);
  row.line_end = document_->LineEnd(line);
  // With segments of 100, offset 130 of a line gives k = 1. In a line of exactly 200 bytes its end
  // gives k = 2, an empty segment, and is put back to 1.
  std::size_t k = (pos - row.line_start) / wrap_segment_;
  // The end of a line that fills its last segment belongs to that segment.
  if (pos == row.line_end && k > 0 && (pos - row.line_start) % wrap_segment_ == 0) --k;
  row.segment = row.line_start + k * wrap_segment_;
  row.segment_end = std::min(row.line_end, row.segment + wrap_segment_);
  const std::vector<std::uint32_t>& starts = RowsOfSegment(row.segment, row.segment_end);
  // The first start after the position ends its row. With starts 0, 40 and 85, offset 40 finds 85,
  // so its row is 40 to 85: a position where two rows meet belongs to the later one. `next - 1`
  // exists because the first start is 0.
  const auto next = std::upper_bound(starts.begin(), starts.end(), pos - row.segment);
  row.start = row.segment + *(next - 1);
  row.end = next == starts.end() ? row.segment_end : row.segment + *next;
  return row;
}

bool RowLayout::NextRow(const RowPlace& row, std::size_t* next) const {
  // This also covers a row that ends its segment but not its line: the next segment starts there.
  if (row.end < row.line_end) {
    *next = row.end;
  } else if (row.line_end < document_->Size()) {
    *next = row.line_end + 2;  // past the CR LF
  } else {
    return false;
  }
  return true;
}

bool RowLayout::NextRow(std::size_t row_start, std::size_t* next) const {
  return NextRow(PlaceAt(row_start), next);
}

bool RowLayout::PreviousRow(std::size_t row_start, std::size_t* previous) const {
  if (row_start == 0) return false;
  // `row_start` must be the start of a row. Within a line, the byte before it lies in the previous
  // row. At a line's start, 2 back is the end of the line above, before its CR LF: from 7 to 5,
  // whose row is that line's last.
  const std::size_t line_start = document_->LineStart(document_->LineOf(row_start));
  *previous = PlaceAt(row_start > line_start ? row_start - 1 : row_start - 2).start;
  return true;
}

std::size_t RowLayout::RowsAway(std::size_t position, long rows) const {
  std::size_t row = PlaceAt(position).start;
  for (; rows > 0; --rows) {
    // Passing `row` as both input and output works because the start is taken by value; at the
    // last row it is left as it was, so the walk stops there.
    if (!NextRow(row, &row)) break;
  }
  for (; rows < 0; ++rows) {
    if (!PreviousRow(row, &row)) break;
  }
  return row;
}

std::vector<RowPlace> RowLayout::RowsFrom(std::size_t position, std::size_t count) const {
  std::vector<RowPlace> rows;
  if (count == 0) return rows;
  rows.push_back(PlaceAt(position));
  std::size_t next = 0;
  while (rows.size() < count && NextRow(rows.back(), &next)) rows.push_back(PlaceAt(next));
  return rows;
}

long long RowLayout::XOf(const RowPlace& row, std::size_t position) const {
  const ByteSpan bytes = document_->Bytes({row.segment, row.segment_end});
  // A position past the row counts as its end. One before row.segment must not come in, as the
  // unsigned subtraction would wrap around.
  return RunWidth(bytes, row.start - row.segment, std::min(position, row.end) - row.segment,
                  widths_);
}

std::size_t RowLayout::PositionInRow(const RowPlace& row, long long x) const {
  const ByteSpan bytes = document_->Bytes({row.segment, row.segment_end});
  std::size_t pos =
      row.segment + PositionAtX(bytes, row.start - row.segment, row.end - row.segment, x, widths_);
  // The end of a wrapped row is the next row's start: stay on this one.
  if (pos == row.end && row.end < row.line_end && pos > row.start) --pos;
  return pos;
}

CharacterPlace RowLayout::CharacterAt(std::size_t position) const {
  CharacterPlace place;
  place.position = document_->ClampPosition(position);
  place.row = PlaceOfClamped(place.position);
  place.x = XOf(place.row, place.position);
  // False only at the end of a line, since the end of a wrapped row is placed in the next row; the
  // width then keeps its initial value.
  if (place.position < place.row.end) {
    place.width = widths_.At(document_->ByteAt(place.position), place.x);
  }
  return place;
}

std::size_t RowLayout::PositionAt(std::size_t row_start, long rows, long long x) const {
  std::size_t row = row_start;
  for (; rows > 0; --rows) {
    // Unlike RowsAway, which stays on the last row, running out of rows here answers the end of
    // the text, and upwards its start.
    if (!NextRow(row, &row)) return document_->Size();  // below the last row
  }
  for (; rows < 0; ++rows) {
    if (!PreviousRow(row, &row)) return 0;
  }
  return PositionInRow(PlaceAt(row), x);
}

std::size_t RowLayout::EndOfRow(std::size_t position) const {
  const RowPlace row = PlaceAt(position);
  // A wrapped row from 40 to 85 answers 84, as 85 would show on the next row; a line's last row
  // answers the line's end.
  return row.end < row.line_end ? std::max(row.start, row.end - 1) : row.end;
}

}  // namespace text_editing
