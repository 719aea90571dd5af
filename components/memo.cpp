#include "components/memo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "components/dispatch.h"
#include "components/windows1252_text.h"
#include "components/work_in_pieces.h"

namespace components {
namespace {

// True when every CR in `text` is followed by LF and every LF follows a CR.
bool IsCrLfText(std::string_view text) {
  for (std::size_t i = text.find_first_of("\r\n"); i != std::string_view::npos;
       i = text.find_first_of("\r\n", i + 2)) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') return false;
  }
  return true;
}

// The memo's editor, which takes a dropped file as a command rather than as
// text to insert.
class MemoEditor : public QPlainTextEdit {
 public:
  MemoEditor(TMemo& memo, QWidget* parent) : QPlainTextEdit(parent), memo_(memo) {}

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Nothing is dropped while a command runs: not all window systems count
    // a drop as the input that long work holds back.
    if (Busy()) {
      event->ignore();
    } else if (event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      QPlainTextEdit::dragEnterEvent(event);
    }
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      QPlainTextEdit::dragMoveEvent(event);
    }
  }
  void dropEvent(QDropEvent* event) override {
    if (Busy()) {
      event->ignore();
      return;
    }
    if (!event->mimeData()->hasUrls()) {
      QPlainTextEdit::dropEvent(event);
      return;
    }
    // Files never become text in the memo: one local file is loaded, anything
    // else is left alone.
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls[0].isLocalFile()) {
      Dispatch(memo_.OnDropFile, &memo_, LocalBytes(urls[0]));
    }
  }

 private:
  TMemo& memo_;
};

}  // namespace

TMemo::TMemo(TForm& owner) : TControl(new MemoEditor(*this, owner.Client())) {
  QPlainTextEdit* editor = Editor();
  editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus on, as in a dialog; a tab character can still be pasted.
  editor->setTabChangesFocus(true);
  WatchEdits();
}

void TMemo::WatchEdits() {
  QObject::connect(Editor()->document(), &QTextDocument::contentsChanged, [this] {
    if (stale_) return;
    stale_ = true;
    text_ = std::string();  // give the memory back
  });
}

bool TMemo::SetTextInPieces(std::string text, std::string_view label) {
  // Pieces of this many bytes take Qt some 20 ms each to take in.
  constexpr std::size_t kPieceBytes = 256 * 1024;
  QPlainTextEdit* editor = Editor();
  // Qt may delete the document it made itself when it is replaced; ours it
  // leaves to us.
  QPointer<QTextDocument> old_document = editor->document();
  // No layout while the text goes in: laying it out once at the end is cheaper.
  auto document = std::make_unique<QTextDocument>();
  document->setDefaultFont(old_document->defaultFont());
  document->setDefaultTextOption(old_document->defaultTextOption());
  document->setDocumentMargin(old_document->documentMargin());
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document.get());
  const std::string_view all(text);
  const bool complete = RunInPieces(label, all.size(), /*cancellable=*/true, [&](std::size_t done) {
    // Cut after a line feed, never between CR and LF, which would make an
    // extra line.
    std::size_t end = std::min(all.size(), done + kPieceBytes);
    const std::size_t lf = all.find('\n', end == 0 ? 0 : end - 1);
    end = lf == std::string_view::npos ? all.size() : lf + 1;
    cursor.insertText(DecodeWindows1252(all.substr(done, end - done)));
    return end;
  });
  if (!complete) return false;
  document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
  document->setUndoRedoEnabled(true);
  document->setModified(false);
  document->setParent(editor);
  editor->setDocument(document.release());
  delete old_document.data();
  WatchEdits();
  editor->moveCursor(QTextCursor::Start);
  KeepText(std::move(text));
  return true;
}

QPlainTextEdit* TMemo::Editor() const { return static_cast<QPlainTextEdit*>(widget_); }

const std::string& TMemo::Text() const {
  if (stale_) {
    // The raw text, not toPlainText(), which turns no-break spaces (0xA0) into
    // blanks. Lines are separated by U+2029, which the codec makes CR LF.
    text_ = EncodeWindows1252(Editor()->document()->toRawText());
    stale_ = false;
  }
  return text_;
}

void TMemo::SetText(std::string text) {
  Editor()->setPlainText(DecodeWindows1252(text));
  KeepText(std::move(text));
}

void TMemo::KeepText(std::string text) {
  // The widget holds lines: what it gives back has CR LF for every lone CR or
  // LF, so bytes in any other form must be read back from it.
  if (IsCrLfText(text)) {
    text_ = std::move(text);
    stale_ = false;
  } else {
    text_ = std::string();
    stale_ = true;
  }
}

}  // namespace components
