#include "components/text_box.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <exception>

#include "components/application.h"
#include "components/windows1252_text.h"

namespace components {

namespace {

// Hands a failure to the program's error box: nothing may unwind through Qt.
template <class Body>
void Guarded(Body&& body) {
  try {
    body();
  } catch (...) {
    if (Application != nullptr) Application->HandleException(std::current_exception());
  }
}

// Painting must not open a modal box: the failure is shown once the paint is
// over.
template <class Body>
void GuardedPaint(QObject* context, Body&& body) {
  try {
    body();
  } catch (...) {
    try {
      QMetaObject::invokeMethod(
          context,
          [failure = std::current_exception()] {
            if (Application != nullptr) Application->HandleException(failure);
          },
          Qt::QueuedConnection);
    } catch (...) {
      // Nothing left to report with; the next paint tries again.
    }
  }
}

bool IsBlank(unsigned char b) { return b == ' ' || b == '\t'; }

// Where the row that starts at `from` in `line` ends: after the last blank
// that fits within `width`, else inside the word at the width; at least one
// character per row; blanks at a row's end hang past the width.
std::size_t NextRowStart(std::string_view line, std::size_t from,
                         const std::array<int, 256>& widths, int width) {
  long x = 0;
  std::size_t break_after_blank = 0;  // 0: none yet
  std::size_t i = from;
  while (i < line.size()) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (IsBlank(b)) {
      x += widths[b];
      ++i;
      break_after_blank = i;
      continue;
    }
    if (x + widths[b] > width && i > from) {
      return break_after_blank != 0 ? break_after_blank : i;
    }
    x += widths[b];
    ++i;
  }
  return line.size();
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { Guarded([&] { OnScrollAction(action); }); });
  MeasureFont();
  UpdateScrollBar();
}

TextBox::~TextBox() = default;

std::string_view TextBox::Text() const { return text_; }

void TextBox::SetText(std::string text) {
  // Lone CR and LF become CR LF.
  bool crlf = true;
  for (std::size_t i = text.find_first_of("\r\n"); i != std::string::npos;
       i = text.find_first_of("\r\n", i + 2)) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
      crlf = false;
      break;
    }
  }
  if (!crlf) {
    std::string fixed;
    fixed.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        fixed += "\r\n";
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        fixed += text[i];
      }
    }
    text = std::move(fixed);
  }
  text_ = std::move(text);
  caret_ = 0;
  top_ = 0;
  UpdateScrollBar();
  viewport()->update();
}

// ---- Lines and rows -------------------------------------------------------

std::size_t TextBox::LineStartOf(std::size_t pos) const {
  const std::size_t lf = pos == 0 ? std::string::npos : text_.rfind('\n', pos - 1);
  return lf == std::string::npos ? 0 : lf + 1;
}

std::size_t TextBox::LineEndOf(std::size_t pos) const {
  const std::size_t cr = text_.find("\r\n", pos);
  return cr == std::string::npos ? text_.size() : cr;
}

int TextBox::WrapWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

std::size_t TextBox::RowEnd(std::size_t row_start) const {
  const std::size_t line_start = LineStartOf(row_start);
  const std::size_t line_end = LineEndOf(row_start);
  const std::size_t segment = line_start + (row_start - line_start) / kWrapSegment * kWrapSegment;
  const std::string_view bytes(text_.data() + segment,
                               std::min(line_end, segment + kWrapSegment) - segment);
  return segment + NextRowStart(bytes, row_start - segment, widths_, WrapWidth());
}

std::size_t TextBox::RowStartAt(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  const std::size_t line_start = LineStartOf(pos);
  const std::size_t line_end = LineEndOf(pos);
  if (pos > line_end) pos = line_end;  // between CR and LF
  std::size_t k = (pos - line_start) / kWrapSegment;
  // The end of a line that fills its last segment belongs to that segment.
  if (pos == line_end && k > 0 && (pos - line_start) % kWrapSegment == 0) --k;
  const std::size_t segment = line_start + k * kWrapSegment;
  const std::string_view bytes(text_.data() + segment,
                               std::min(line_end, segment + kWrapSegment) - segment);
  std::size_t row = 0;
  const int width = WrapWidth();
  for (;;) {
    const std::size_t end = NextRowStart(bytes, row, widths_, width);
    if (segment + end > pos || end >= bytes.size()) return segment + row;
    row = end;
  }
}

bool TextBox::NextRow(std::size_t row_start, std::size_t* next) const {
  const std::size_t end = RowEnd(row_start);
  const std::size_t line_end = LineEndOf(row_start);
  if (end < line_end) {
    *next = end;
  } else if (line_end < text_.size()) {
    *next = line_end + 2;
  } else {
    return false;
  }
  return true;
}

bool TextBox::PreviousRow(std::size_t row_start, std::size_t* previous) const {
  if (row_start == 0) return false;
  const std::size_t line_start = LineStartOf(row_start);
  *previous = RowStartAt(row_start > line_start ? row_start - 1 : row_start - 2);
  return true;
}

int TextBox::RowsPerPage() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / RowHeight());
}

std::size_t TextBox::LastPageTop() const {
  std::size_t top = RowStartAt(text_.size());
  for (int i = 1; i < RowsPerPage(); ++i) {
    if (!PreviousRow(top, &top)) break;
  }
  return top;
}

std::vector<TextBox::Row> TextBox::RowsOnScreen() const {
  std::vector<Row> rows;
  std::size_t row = top_;
  for (int y = kMargin; y < viewport()->height(); y += RowHeight()) {
    rows.push_back({row, RowEnd(row)});
    if (!NextRow(row, &row)) break;
  }
  return rows;
}

// ---- Scrolling ------------------------------------------------------------

namespace {

// The scroll bar counts bytes, in steps large enough for an int.
std::size_t ScrollScale(std::size_t size) { return size / 0x3fffffff + 1; }

}  // namespace

void TextBox::ScrollRows(long rows) {
  const std::size_t last = LastPageTop();
  for (; rows > 0 && top_ < last; --rows) {
    if (!NextRow(top_, &top_)) break;
  }
  for (; rows < 0; ++rows) {
    if (!PreviousRow(top_, &top_)) break;
  }
  top_ = std::min(top_, last);
  viewport()->update();
}

void TextBox::UpdateScrollBar() {
  const std::size_t last = LastPageTop();
  top_ = std::min(top_, last);
  const std::size_t scale = ScrollScale(text_.size());
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, static_cast<int>(last / scale));
  // A page is about as many bytes as the screen shows.
  const std::vector<Row> rows = RowsOnScreen();
  const std::size_t shown = rows.empty() ? 0 : rows.back().end - rows.front().start;
  bar->setPageStep(static_cast<int>(std::max<std::size_t>(1, shown / scale)));
  bar->setValue(static_cast<int>(top_ / scale));
}

void TextBox::OnScrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollRows(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      ScrollRows(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollRows(std::max(1, RowsPerPage() - 1));
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollRows(-std::max(1, RowsPerPage() - 1));
      break;
    default:
      return;  // a drag: scrollContentsBy follows the bar
  }
  // The bar then takes this position as its value.
  verticalScrollBar()->setSliderPosition(static_cast<int>(top_ / ScrollScale(text_.size())));
}

void TextBox::scrollContentsBy(int, int) {
  Guarded([&] {
    // Moved by the user: the top row is the one at the bar's place in the text.
    const QScrollBar* bar = verticalScrollBar();
    const std::size_t scale = ScrollScale(text_.size());
    if (static_cast<std::size_t>(bar->value()) != top_ / scale) {
      top_ = bar->value() == bar->maximum()
                 ? LastPageTop()
                 : RowStartAt(static_cast<std::size_t>(bar->value()) * scale);
    }
    viewport()->update();
  });
}

void TextBox::wheelEvent(QWheelEvent* event) {
  Guarded([&] {
    wheel_rest_ += event->angleDelta().y();
    const long notches = wheel_rest_ / QWheelEvent::DefaultDeltasPerStep;
    wheel_rest_ %= QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
      ScrollRows(-notches * QApplication::wheelScrollLines());
      verticalScrollBar()->setValue(static_cast<int>(top_ / ScrollScale(text_.size())));
    }
    event->accept();
  });
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Guarded([&] {
    top_ = RowStartAt(top_);  // rows wrap anew at the new width
    UpdateScrollBar();
  });
}

// ---- Font, colours, caret -------------------------------------------------

void TextBox::MeasureFont() {
  const QFontMetrics metrics(font());
  row_height_ = std::max(1, metrics.height());
  ascent_ = metrics.ascent();
  const int blank = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
  raw_font_ = QRawFont::fromFont(font());
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  const QString characters = DecodeWindows1252(all);
  for (int b = 0; b < 256; ++b) {
    const QChar c = characters[b];
    const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
    blank_[b] = control || c == QLatin1Char(' ');
    glyphs_[b] = 0;
    if (b == '\t') {
      widths_[b] = 4 * blank;
    } else if (control) {
      widths_[b] = blank;
    } else {
      // At least a pixel, so that a row never holds more than its width's worth.
      widths_[b] = std::max(1, metrics.horizontalAdvance(c));
      if (!blank_[b] && raw_font_.isValid() && raw_font_.supportsCharacter(c)) {
        const QList<quint32> indexes = raw_font_.glyphIndexesForString(QString(c));
        if (indexes.size() == 1) glyphs_[b] = indexes[0];
      }
    }
  }
}

void TextBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  Guarded([&] {
    if (event->type() == QEvent::FontChange) {
      MeasureFont();
      top_ = RowStartAt(top_);
      UpdateScrollBar();
    }
    viewport()->update();
  });
}

void TextBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  caret_shown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (flash >= 2) blink_.start(flash / 2, this);
  viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  caret_shown_ = false;
  viewport()->update();
}

void TextBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caret_shown_ = !caret_shown_;
    viewport()->update();
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

bool TextBox::event(QEvent* event) { return QAbstractScrollArea::event(event); }

// ---- Painting -------------------------------------------------------------

void TextBox::PaintRow(QPainter& painter, Row row, int y) const {
  QList<quint32> glyphs;
  QList<QPointF> positions;
  int x = kMargin;
  const int baseline = y + ascent_;
  for (std::size_t i = row.start; i < row.end; ++i) {
    const auto b = static_cast<unsigned char>(text_[i]);
    if (glyphs_[b] != 0) {
      glyphs.push_back(glyphs_[b]);
      positions.push_back(QPointF(x, baseline));
    } else if (!blank_[b]) {
      // A character the box's font lacks: Qt finds it in another font.
      painter.drawText(QPoint(x, baseline), DecodeWindows1252(std::string_view(&text_[i], 1)));
    }
    x += widths_[b];
    if (x > viewport()->width()) break;
  }
  if (!glyphs.empty()) {
    QGlyphRun run;
    run.setRawFont(raw_font_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
}

void TextBox::paintEvent(QPaintEvent*) {
  GuardedPaint(this, [&] {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const std::vector<Row> rows = RowsOnScreen();
    const bool caret = hasFocus() && caret_shown_;
    const std::size_t caret_row = caret ? RowStartAt(caret_) : 0;
    int y = kMargin;
    for (const Row& row : rows) {
      PaintRow(painter, row, y);
      if (caret && row.start == caret_row) {
        int x = kMargin;
        for (std::size_t i = row.start; i < caret_ && i < row.end; ++i) {
          x += widths_[static_cast<unsigned char>(text_[i])];
        }
        const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth));
        painter.fillRect(x, y, width, RowHeight(), palette().color(QPalette::Text));
      }
      y += RowHeight();
    }
  });
}

}  // namespace components
