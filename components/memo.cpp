#include "components/memo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <memory>

#include "components/dispatch.h"
#include "components/text_box.h"
#include "components/work_in_pieces.h"
#include "text_editing/text_document.h"

namespace components {
namespace {

// The memo's box, which takes a dropped file as a command rather than as
// text to insert. (While a command runs, no drag reaches it, and a dropped
// file's load that comes due then is dropped: see CommandScope, Dispatch.)
class MemoBox : public TextBox {
 public:
  MemoBox(TMemo& memo, QWidget* parent) : TextBox(parent), memo_(memo) {}

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      TextBox::dragEnterEvent(event);
    }
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      TextBox::dragMoveEvent(event);
    }
  }
  void dropEvent(QDropEvent* event) override {
    if (!event->mimeData()->hasUrls()) {
      TextBox::dropEvent(event);
      return;
    }
    // Files never become text in the memo: one local file is loaded, anything
    // else is left alone. The drop only takes the file's name and is over at
    // once: the load is a command of its own, which starts once the event
    // loop turns again. Run inside the drop's delivery, it would hold the
    // drag source waiting, and a window closed meanwhile (SIGTERM during the
    // load's error box, say) would leave the window system's drop to finish
    // on a window that is gone.
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls[0].isLocalFile()) {
      DispatchLater(this, memo_.OnDropFile, &memo_, LocalBytes(urls[0]));
    }
  }

 private:
  TMemo& memo_;
};

}  // namespace

TMemo::TMemo(TForm& owner) : TControl(new MemoBox(*this, owner.Client())) {}

TextBox* TMemo::Editor() const { return static_cast<TextBox*>(widget_); }

std::string_view TMemo::Text() { return Editor()->Text(); }

void TMemo::SetText(std::string text) { Editor()->SetText(std::move(text)); }

text_editing::ByteSpan TMemo::TextPieces() const { return Editor()->Document().All(); }

std::size_t TMemo::SelStart() const { return std::min(Editor()->Anchor(), Editor()->Caret()); }

std::size_t TMemo::SelLength() const {
  const TextBox& box = *Editor();
  return std::max(box.Anchor(), box.Caret()) - std::min(box.Anchor(), box.Caret());
}

void TMemo::Select(std::size_t start, std::size_t length) {
  Editor()->SetSelection(start, start + length);
}

bool TMemo::SetTextInBackground(std::string_view label, std::size_t total,
                                const TextMaker& make_text) {
  // The text and the index of its lines are made off the window's thread,
  // into a document the box takes once it is ready.
  auto document = std::make_unique<text_editing::TextDocument>();
  auto make = [&](std::atomic<std::size_t>& done, std::stop_token stop) {
    document->SetText(make_text(done, std::move(stop)));
  };
  if (!RunInBackground(label, total, /*cancellable=*/true, make)) return false;
  Editor()->SetDocument(std::move(document));
  return true;
}

}  // namespace components
