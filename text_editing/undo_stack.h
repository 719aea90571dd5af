// Undoable edits and the stack that groups them into steps.
//
// Every edit of a document is one ReplaceCommand: the bytes it removed at an
// offset and the bytes it put there. A command undoes and redoes itself on an
// EditTarget, the document's way of changing its bytes without recording.
//
// The stack merges what a user thinks of as one step:
//  - typing goes on growing the last typed command while each character
//    follows the one before; a letter or digit typed after a blank,
//    punctuation or a line break starts a new step, so typing is undone a
//    word at a time;
//  - Backspaces merge while each removes what lies just before the last, and
//    Deletes while each removes what lies at the same place;
//  - the removal and the insertion of a text dragged within the box (kMove)
//    are one step;
//  - paste, cut, drop and every other edit are a step each.
// BreakGroup() ends the step being grown (the box calls it when the caret
// moves and on focus loss), and so does an edit of another kind.
// A new edit drops the steps that could be redone.
//
// Recording is split around the change so that the stack and the document
// never disagree when memory runs out: Prepare() allocates everything the
// record needs and may throw std::bad_alloc, leaving the stack as it was;
// Commit() cannot fail. Undo() and Redo() have the same guarantee: when they
// throw, the document and the stack are as they were.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text_editing/text_range.h"

namespace text_editing {

enum class EditKind {
  kTyping,     // characters typed, Enter included
  kBackspace,  // removed by Backspace
  kDelete,     // removed by Delete
  kPaste,
  kCut,
  kDrop,   // text dropped from elsewhere
  kMove,   // the removal and the insertion of a text dragged within the box
  kOther,  // anything else: a step of its own
};

// What commands change: a document, seen without its recording.
class EditTarget {
 public:
  // Makes room so that replacements inserting `bytes` bytes in all cannot
  // fail. Throws std::bad_alloc, changing nothing.
  virtual void ReserveForEdits(std::size_t bytes) = 0;
  // Replaces the bytes `removed` at `offset` (they must be the bytes there)
  // by `inserted` (in CR LF form), within the room reserved, and tells the
  // document's listener.
  virtual void ApplyReserved(std::size_t offset, std::string_view removed,
                             std::string_view inserted) noexcept = 0;

 protected:
  ~EditTarget() = default;
};

class ReplaceCommand {
 public:
  ReplaceCommand(std::size_t offset, std::string removed, std::string inserted, EditKind kind)
      : offset_(offset),
        removed_(std::move(removed)),
        inserted_(std::move(inserted)),
        kind_(kind) {}

  std::size_t offset() const { return offset_; }
  const std::string& removed() const { return removed_; }
  const std::string& inserted() const { return inserted_; }
  EditKind kind() const { return kind_; }

  // Each answers the range the command's bytes now occupy: after Undo() the
  // bytes it had removed, after Redo() the bytes it had inserted.
  TextRange Undo(EditTarget& target) const;
  TextRange Redo(EditTarget& target) const;

 private:
  friend class UndoStack;

  std::size_t offset_;
  std::string removed_;
  std::string inserted_;
  EditKind kind_;
  bool joined_ = false;  // undone and redone together with the command before it
};

class UndoStack {
 public:
  // An edit ready to be recorded: either a new command, or room made in the
  // last command for the bytes it will take in.
  class Recording {
   private:
    friend class UndoStack;
    enum class How { kNew, kAppendInserted, kPrependRemoved, kAppendRemoved };
    How how_ = How::kNew;
    ReplaceCommand command_{0, {}, {}, EditKind::kOther};
    std::string_view inserted_;  // kAppendInserted: the bytes to append
  };

  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ < commands_.size(); }

  // Records nothing more into the step being grown.
  void BreakGroup() noexcept { open_ = false; }
  // Forgets every step (a new text is not an edit).
  void Clear() noexcept;

  // Readies the record of an edit about to be made: `removed` (the bytes the
  // edit will remove at `offset`) replaced by `inserted`. Throws
  // std::bad_alloc, changing nothing.
  Recording Prepare(std::size_t offset, std::string removed, std::string_view inserted,
                    EditKind kind);
  // Records the edit, just before or after it is made (the stack does not
  // look at the document). Answers where the stack now keeps the bytes the
  // edit removes (valid until the stack next changes).
  std::string_view Commit(Recording&& recording) noexcept;

  // Undoes or redoes one step on `target` and answers the range of its last
  // command (see ReplaceCommand). The range is empty at position 0 when there
  // is nothing to undo or redo.
  TextRange Undo(EditTarget& target);
  TextRange Redo(EditTarget& target);

 private:
  // commands_[0, current_) can be undone; the rest redone.
  std::vector<ReplaceCommand> commands_;
  std::size_t current_ = 0;
  bool open_ = false;  // the last command may still grow or be joined
};

}  // namespace text_editing
