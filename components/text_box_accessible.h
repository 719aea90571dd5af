// What a screen reader sees of a TextBox: Qt's accessible text and
// editable-text interfaces over the box's bytes.
//
// A screen reader counts characters, and Qt's own text widgets give each line
// break as one "\n": so here a character offset is a byte offset less the
// number of line breaks before it (one CR LF is one character). Turning one
// into the other costs a look-up in the document's line index, never a walk
// over the text; only what is asked for is decoded into Unicode. Lines, for a
// screen reader reading line by line, are the rows the box shows.
//
// The box tells the screen reader of every change of its text and of its
// caret and selection (AnnounceTextChange, AnnounceCaret), only while one is
// listening. What a change's announcement carries is bounded, whatever the
// change: at most kAnnouncedCharacters of the text that went and as many of
// the text that came, the part nearest the caret. Each event is turned into
// UTF-16 on the window's thread and sent over the accessibility bus, and a
// screen reader speaks no more than that of a change anyway (Orca ignores an
// insertion of over 1000 characters in a text box); of a new text or a large
// paste it reads what it needs through the text interface, a line or a word
// at a time, when the caret moves. So loading a text of any size costs a
// screen reader listening no more than typing a letter does.
//
// Nothing here throws into Qt: a failure in a query answers nothing, and an
// edit's failure goes to the program's error box.
#pragma once

#include <cstddef>
#include <functional>

#include "text_editing/text_document.h"

class QAccessibleEvent;

namespace components {

class TextBox;

// The most characters of removed text, and of inserted text, that one
// announcement of a change carries.
inline constexpr int kAnnouncedCharacters = 1000;

// Registers the interface with Qt; the box calls it when it is made.
void InstallTextBoxAccessibility();

void AnnounceTextChange(TextBox* box, const text_editing::TextChange& change) noexcept;
void AnnounceCaret(TextBox* box, bool selection_changed) noexcept;
// Tests listen in place of a screen reader, which they cannot start.
using AccessibleEventListener = std::function<void(QAccessibleEvent* event)>;
void SetAccessibleEventListener(AccessibleEventListener listener);

// Byte offsets and the character offsets a screen reader counts in.
int CharacterOffset(const text_editing::TextDocument& document, std::size_t byte);
std::size_t ByteOffset(const text_editing::TextDocument& document, int character);

}  // namespace components
