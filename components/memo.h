// TMemo: a multi-line text box. Word wrap at its width, a vertical scroll
// bar, Enter starts a new line and Tab moves the focus on. Its text has CR LF
// between lines, whatever line breaks were set, and never the breaks of word
// wrap; every byte keeps its value.
//
// The memo is our own TextBox, which holds the text as the bytes themselves:
// Text() reads them without a conversion, and a loaded text becomes the
// memo's text without a copy.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "components/form.h"
#include "text_editing/byte_span.h"
#include "text_editing/text_document.h"

namespace components {

class TextBox;

class TMemo : public TControl {
 public:
  explicit TMemo(TForm& owner);
  // The whole text in one piece, valid until the memo's text next changes.
  // After an edit this moves the bytes that follow it to join the text up
  // again, so it is not const; the box's Bytes() reads without moving.
  std::string_view Text();
  void SetText(std::string text);
  // The text where it lies, in the two pieces either side of the box's gap,
  // read without moving a byte; valid until the memo's text next changes.
  text_editing::ByteSpan TextPieces() const;
  // The selection, as byte offsets into the text: where it starts and how
  // many bytes it holds (none for a bare caret). Select sets it, with the
  // caret at its end.
  std::size_t SelStart() const;
  std::size_t SelLength() const;
  void Select(std::size_t start, std::size_t length);
  // The same for a text that takes long to make (a file read, say), which
  // `make_text` answers with the index of its lines (text_editing::IndexText,
  // or a loader's own): it runs on a thread of its own, with one progress
  // dialog under `label`, and the text replaces the memo's only once it is
  // done. It tells in `done` how much of `total` it has made, and looks at
  // `stop` between its pieces (see RunInBackground): cancelled, it stops and
  // this answers false, the memo as it was, its caret and its undo steps
  // too. What `make_text` throws comes out of here, the memo as it was. The
  // load is not an edit: there is nothing to undo afterwards.
  using TextMaker = std::function<text_editing::IndexedText(std::atomic<std::size_t>& done,
                                                            std::stop_token stop)>;
  bool SetTextInBackground(std::string_view label, std::size_t total, const TextMaker& make_text);
  TextBox* Editor() const;

  // One local file dropped on the memo, raised once the drop is over, when
  // the event loop next turns. Dropping several files does nothing; dropped
  // text is inserted as usual. Nothing is dropped while a command is under
  // way.
  TDropFileEvent OnDropFile;
};

}  // namespace components
