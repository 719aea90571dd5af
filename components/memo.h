// TMemo: a multi-line text box. Word wrap, a vertical scroll bar, Enter
// starts a new line and Tab moves the focus on. Its text has CR LF between
// lines, whatever line breaks were set, and never the breaks of word wrap.
//
// Reading a long text back out of the widget is slow, so the memo keeps its
// text as bytes too, from SetText or from the last read, until it is edited.
#pragma once

#include <string>
#include <string_view>

#include "components/form.h"

class QPlainTextEdit;

namespace components {

class TMemo : public TControl {
 public:
  explicit TMemo(TForm& owner);
  // Valid until the memo's text next changes.
  const std::string& Text() const;
  void SetText(std::string text);
  // The same for a text that may be long: the text is laid out a piece at a
  // time with progress shown under `label` (see RunInPieces), and replaces the
  // memo's text only once all of it is in. Cancelled, it answers false and the
  // memo keeps what it had. The load is not an edit: there is nothing to undo
  // afterwards.
  bool SetTextInPieces(std::string text, std::string_view label);
  QPlainTextEdit* Editor() const;

  // One local file dropped on the memo. Dropping several files does nothing;
  // dropped text is inserted as usual. Nothing is dropped while long work
  // (RunInPieces) is under way.
  TDropFileEvent OnDropFile;

 private:
  void WatchEdits();
  // Keeps `text` as the memo's bytes, when it is in the form the widget gives
  // back (CR LF between lines); otherwise the next Text() reads the widget.
  void KeepText(std::string text);

  mutable std::string text_;
  mutable bool stale_ = false;  // edited since text_ was taken
};

}  // namespace components
