#include "components/text_box_accessible.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <exception>

#include "components/accessible_factory.h"
#include "components/application.h"
#include "components/text_box.h"
#include "components/windows1252_text.h"
#include "components/work_in_pieces.h"

namespace components {

using text_editing::TextRange;

int CharacterOffset(const text_editing::TextDocument& document, std::size_t byte) {
  byte = document.ClampPosition(byte);
  const std::size_t character = byte - document.LineOf(byte);
  return static_cast<int>(std::min<std::size_t>(character, INT_MAX));
}

std::size_t ByteOffset(const text_editing::TextDocument& document, int character) {
  if (character <= 0) return 0;
  const auto wanted = static_cast<std::size_t>(character);
  // The last line whose start is at or before the character: line L starts
  // at character LineStart(L) - L.
  std::size_t low = 0;
  std::size_t high = document.LineCount() - 1;
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    if (document.LineStart(middle) - middle <= wanted) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const std::size_t start = document.LineStart(low);
  return std::min(start + (wanted - (start - low)), document.LineEnd(low));
}

namespace {

// A failure while answering a screen reader: nothing to show, nothing to
// throw into Qt.
template <class Result, class Body>
Result Answer(Result nothing, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return nothing;
  }
}

// An edit asked for by a screen reader, as one typed. None while a command
// runs: a command's work may be reading the text on another thread, and a
// screen reader's requests arrive through the event loop, which a command
// keeps turning.
template <class Body>
void Edit(Body&& body) noexcept {
  if (!Busy()) ReportFailures(body);
}

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text type) const override {
    if (type != QAccessible::Value) return QAccessibleWidget::text(type);
    return Answer(QString(), [&] { return DecodePlainText(Document().All()); });
  }

  void setText(QAccessible::Text type, const QString& text) override {
    if (type != QAccessible::Value) {
      QAccessibleWidget::setText(type, text);
      return;
    }
    Edit([&] { Box()->Replace({0, Document().Size()}, text); });
  }

  // ---- Selection and caret ----

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    const TextRange selection = Box()->Selection().Normalized();
    if (index != 0 || selection.empty()) return;
    *start = Char(selection.start);
    *end = Char(selection.end);
  }
  int selectionCount() const override { return Box()->Selection().empty() ? 0 : 1; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Edit([&] { Box()->SetSelection(Box()->Caret(), Box()->Caret()); });
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Edit([&] { Box()->SetSelection(Byte(start), Byte(end)); });
  }
  int cursorPosition() const override { return Char(Box()->Caret()); }
  void setCursorPosition(int position) override {
    Edit([&] {
      const std::size_t byte = Byte(position);
      Box()->SetSelection(byte, byte);
    });
  }

  // ---- Text ----

  int characterCount() const override { return Char(Document().Size()); }

  QString text(int start, int end) const override {
    return Answer(QString(), [&] {
      const std::size_t from = Byte(start);
      const std::size_t to = Byte(end);
      return from < to ? DecodePlainText(Document().Bytes({from, to})) : QString();
    });
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    return Unit(offset, type, start, end, 0);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    return Unit(offset, type, start, end, -1);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    return Unit(offset, type, start, end, 1);
  }

  QRect characterRect(int offset) const override {
    return Answer(QRect(), [&] {
      const QRect rect = Box()->CharacterRect(Byte(offset));
      if (rect.isNull()) return QRect();
      return QRect(Box()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    });
  }

  int offsetAtPoint(const QPoint& point) const override {
    return Answer(-1, [&] {
      const QPoint inside = Box()->viewport()->mapFromGlobal(point);
      if (!Box()->viewport()->rect().contains(inside)) return -1;
      return Char(Box()->PositionAt(inside));
    });
  }

  void scrollToSubstring(int start, int) override {
    Edit([&] { Box()->EnsureVisible(Byte(start)); });
  }

  QString attributes(int offset, int* start, int* end) const override {
    // One font and one colour for the whole text.
    *start = 0;
    *end = characterCount();
    if (offset < -2 || offset > *end) {
      *start = *end = -1;
      return QString();
    }
    const QFont font = Box()->font();
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;")
        .arg(font.family())
        .arg(font.pointSize());
  }

  // ---- Editing ----

  void deleteText(int start, int end) override {
    Edit([&] { Box()->Replace({Byte(start), Byte(end)}, QString()); });
  }
  void insertText(int offset, const QString& text) override {
    Edit([&] { Box()->Replace(TextRange::At(Byte(offset)), text); });
  }
  void replaceText(int start, int end, const QString& text) override {
    Edit([&] { Box()->Replace({Byte(start), Byte(end)}, text); });
  }

 private:
  TextBox* Box() const { return static_cast<TextBox*>(widget()); }
  const text_editing::TextDocument& Document() const { return Box()->Document(); }
  int Char(std::size_t byte) const { return CharacterOffset(Document(), byte); }
  std::size_t Byte(int character) const { return ByteOffset(Document(), character); }

  // The bytes of the unit of text of `type` at `byte`.
  TextRange UnitAt(std::size_t byte, QAccessible::TextBoundaryType type) const {
    const auto& document = Document();
    const std::size_t size = document.Size();
    switch (type) {
      case QAccessible::CharBoundary:
        if (byte >= size) return TextRange::At(size);
        return {byte, document.CharAfter(byte)};
      case QAccessible::WordBoundary:
        return document.WordAt(byte).Normalized();
      case QAccessible::LineBoundary: {
        const TextBox::Row row = Box()->RowAt(byte);
        return {row.start, row.end};
      }
      case QAccessible::SentenceBoundary:
        return SentenceAt(byte);
      case QAccessible::ParagraphBoundary: {
        const std::size_t line = document.LineOf(byte);
        return {document.LineStart(line), document.LineEnd(line)};
      }
      case QAccessible::NoBoundary:
        return {0, size};
    }
    return TextRange::At(byte);
  }

  // Sentences as Unicode finds them, within the line and no more than a few
  // kilobytes either side: a screen reader reads a sentence, not a book.
  TextRange SentenceAt(std::size_t byte) const {
    constexpr std::size_t kAround = 4096;
    const auto& document = Document();
    const std::size_t line = document.LineOf(byte);
    const std::size_t from = std::max(document.LineStart(line), byte - std::min(byte, kAround));
    const std::size_t to = std::min(document.LineEnd(line), byte + kAround);
    const QString text = DecodePlainText(document.Bytes({from, to}));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    const auto at = static_cast<qsizetype>(byte - from);
    finder.setPosition(at);
    qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    if (start < 0) start = 0;
    if (end < 0) end = text.size();
    return {from + static_cast<std::size_t>(start), from + static_cast<std::size_t>(end)};
  }

  // The unit at `offset` (`step` 0), or the one before (-1) or after (1).
  QString Unit(int offset, QAccessible::TextBoundaryType type, int* start, int* end,
               int step) const {
    *start = *end = -1;
    return Answer(QString(), [&] {
      const auto& document = Document();
      if (offset == -2) offset = cursorPosition();  // IAccessible2: the caret
      if (offset == -1) offset = characterCount();  // IAccessible2: the end
      if (offset < 0 || offset > characterCount()) return QString();
      TextRange unit = UnitAt(Byte(offset), type);
      if (step < 0) {
        unit = unit.start == 0 ? TextRange::At(0) : UnitAt(document.CharBefore(unit.start), type);
      } else if (step > 0) {
        std::size_t after = unit.end;
        // A row or a line ends before its line break: the next starts after it.
        if ((type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) &&
            after < document.Size() && document.ByteAt(after) == '\r') {
          after += 2;
        }
        unit = after >= document.Size() && unit.end >= document.Size() ? TextRange::At(after)
                                                                       : UnitAt(after, type);
      }
      *start = Char(unit.start);
      *end = Char(unit.end);
      return unit.empty() ? QString() : DecodePlainText(document.Bytes(unit));
    });
  }
};

}  // namespace

void InstallTextBoxAccessibility() { InstallAccessibleFactory<TextBox, TextBoxAccessible>(); }

namespace {

AccessibleEventListener& Listener() {
  static AccessibleEventListener listener;
  return listener;
}

bool Listening() { return Listener() || QAccessible::isActive(); }

void Announce(QAccessibleEvent* event) {
  if (Listener()) {
    Listener()(event);
  } else {
    QAccessible::updateAccessibility(event);
  }
}

}  // namespace

void SetAccessibleEventListener(AccessibleEventListener listener) {
  Listener() = std::move(listener);
}

namespace {

// The part of `range` that an announcement carries: all of it when it is
// short, else kAnnouncedCharacters bytes (no more characters) around `caret`,
// inside the range and never between a CR and its LF.
TextRange Excerpt(const text_editing::TextDocument& document, TextRange range, std::size_t caret) {
  constexpr std::size_t kBytes = kAnnouncedCharacters;
  if (range.size() <= kBytes) return range;
  std::size_t start = caret - std::min(caret, kBytes / 2);
  start = std::clamp(start, range.start, range.end - kBytes);
  return {document.ClampPosition(start), document.ClampPosition(start + kBytes)};
}

}  // namespace

void AnnounceTextChange(TextBox* box, const text_editing::TextChange& change) noexcept {
  if (!Listening()) return;
  try {
    const auto& document = box->Document();
    const int at = CharacterOffset(document, change.offset);
    // The start of what went, or blanks for it when the document no longer
    // had it (a new text in place of the old).
    QString removed;
    if (change.removed_text.size() == change.removed) {
      removed = DecodePlainText(change.removed_text.substr(0, kAnnouncedCharacters));
    } else {
      const std::size_t removed_chars = change.removed - change.removed_line_breaks;
      removed = QString(
          static_cast<qsizetype>(std::min<std::size_t>(removed_chars, kAnnouncedCharacters)),
          QLatin1Char(' '));
    }
    // What came, nearest the caret: the start of a new text, the end of a
    // paste.
    const TextRange came =
        Excerpt(document, {change.offset, change.offset + change.inserted}, box->Caret());
    const QString inserted = DecodePlainText(document.Bytes(came));
    const int came_at = CharacterOffset(document, came.start);
    if (!removed.isEmpty() && !inserted.isEmpty() && came_at == at) {
      QAccessibleTextUpdateEvent event(box, at, removed, inserted);
      Announce(&event);
      return;
    }
    if (!removed.isEmpty()) {
      QAccessibleTextRemoveEvent event(box, at, removed);
      Announce(&event);
    }
    if (!inserted.isEmpty()) {
      QAccessibleTextInsertEvent event(box, came_at, inserted);
      Announce(&event);
    }
  } catch (...) {
    // Out of memory for the announcement: the screen reader reads the text
    // anew when it next asks.
  }
}

void AnnounceCaret(TextBox* box, bool selection_changed) noexcept {
  if (!Listening()) return;
  try {
    const auto& document = box->Document();
    const int caret = CharacterOffset(document, box->Caret());
    if (selection_changed) {
      const TextRange selection = box->Selection().Normalized();
      QAccessibleTextSelectionEvent event(box, CharacterOffset(document, selection.start),
                                          CharacterOffset(document, selection.end));
      event.setCursorPosition(caret);
      Announce(&event);
    }
    QAccessibleTextCursorEvent event(box, caret);
    Announce(&event);
  } catch (...) {
  }
}

}  // namespace components
