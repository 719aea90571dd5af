/*
 * Records edits as commands and plays them backwards or forwards on an EditTarget. Prepare()
 * chooses between growing the last command and making a new one, and does the allocating; Commit()
 * then carries out that choice within the room made. The stack must not change between the two,
 * because Commit() relies on the current_ and the capacities that Prepare() saw. Undo() and Redo()
 * work in the same order: reserve, move current_, then apply every command of the step.
 */
#include "text_editing/undo_stack.h"

#include <utility>

#include "text_editing/word_boundaries.h"

namespace text_editing {
namespace {

bool Grows(EditKind kind) {
  return kind == EditKind::kTyping || kind == EditKind::kBackspace || kind == EditKind::kDelete ||
         kind == EditKind::kMove;
}

// Typing is undone a word at a time: a word byte typed after anything else
// starts a new step.
bool StartsWord(const std::string& typed, std::string_view next) {
  return !typed.empty() && !next.empty() && IsWordByte(static_cast<unsigned char>(next.front())) &&
         !IsWordByte(static_cast<unsigned char>(typed.back()));
}

}  // namespace

TextRange ReplaceCommand::Undo(EditTarget& target) const {
  target.ReserveForEdits(removed_.size());
  target.ApplyReserved(offset_, inserted_, removed_);
  return {offset_, offset_ + removed_.size()};
}

TextRange ReplaceCommand::Redo(EditTarget& target) const {
  target.ReserveForEdits(inserted_.size());
  target.ApplyReserved(offset_, removed_, inserted_);
  return {offset_, offset_ + inserted_.size()};
}

void UndoStack::Clear() noexcept {
  std::vector<ReplaceCommand>().swap(commands_);
  current_ = 0;
  open_ = false;
}

UndoStack::Recording UndoStack::Prepare(std::size_t offset, std::string removed,
                                        std::string_view inserted, EditKind kind) {
  Recording r;
  // Only the newest command of an open step may be grown or joined. While there are steps to redo,
  // current_ is short of the size, and growing a command would shift the text their offsets count
  // on.
  ReplaceCommand* last =
      open_ && current_ > 0 && current_ == commands_.size() ? &commands_[current_ - 1] : nullptr;
  if (last != nullptr && last->kind_ == kind) {
    switch (kind) {
      case EditKind::kTyping:
        if (removed.empty() && offset == last->offset_ + last->inserted_.size() &&
            !StartsWord(last->inserted_, inserted)) {
          last->inserted_.reserve(last->inserted_.size() + inserted.size());
          r.how_ = Recording::How::kAppendInserted;
          // A view, not a copy: the caller's bytes must live until Commit().
          r.inserted_ = inserted;
          return r;
        }
        break;
      case EditKind::kBackspace:
        // The new bytes must end where the last removal began: after byte 7 is removed, removing
        // byte 6 fits, since 6 + 1 == 7.
        if (inserted.empty() && last->inserted_.empty() &&
            offset + removed.size() == last->offset_) {
          last->removed_.reserve(last->removed_.size() + removed.size());
          r.how_ = Recording::How::kPrependRemoved;
          r.command_ = ReplaceCommand(offset, std::move(removed), {}, kind);
          return r;
        }
        break;
      case EditKind::kDelete:
        if (inserted.empty() && last->inserted_.empty() && offset == last->offset_) {
          last->removed_.reserve(last->removed_.size() + removed.size());
          r.how_ = Recording::How::kAppendRemoved;
          r.command_ = ReplaceCommand(offset, std::move(removed), {}, kind);
          return r;
        }
        break;
      case EditKind::kMove:
        // Flipping the flag pairs moves off: a removal is unjoined, its insertion joined, and the
        // next move's removal unjoined again.
        r.command_.joined_ = !last->joined_;
        break;
      default:
        break;
    }
  }
  // A new command; room for it once the commands that could be redone are
  // dropped.
  if (commands_.capacity() < current_ + 1)
    commands_.reserve(std::max<std::size_t>(16, 2 * current_));
  // The constructor leaves joined_ false, so the flag set above has to be carried across the
  // assignment.
  const bool joined = r.command_.joined_;
  r.command_ = ReplaceCommand(offset, std::move(removed), std::string(inserted), kind);
  r.command_.joined_ = joined;
  return r;
}

std::string_view UndoStack::Commit(Recording&& r) noexcept {
  switch (r.how_) {
    case Recording::How::kNew:
      commands_.erase(commands_.begin() + static_cast<std::ptrdiff_t>(current_), commands_.end());
      // Cannot reallocate: the erase leaves current_ commands, and Prepare() made room for one
      // more.
      commands_.push_back(std::move(r.command_));
      ++current_;
      open_ = Grows(commands_.back().kind_);
      return commands_.back().removed_;
    case Recording::How::kAppendInserted:
      commands_[current_ - 1].inserted_.append(r.inserted_);
      return {};
    case Recording::How::kPrependRemoved: {
      ReplaceCommand& last = commands_[current_ - 1];
      last.removed_.insert(0, r.command_.removed_);
      last.offset_ = r.command_.offset_;
      return std::string_view(last.removed_).substr(0, r.command_.removed_.size());
    }
    case Recording::How::kAppendRemoved: {
      ReplaceCommand& last = commands_[current_ - 1];
      last.removed_.append(r.command_.removed_);
      return std::string_view(last.removed_)
          .substr(last.removed_.size() - r.command_.removed_.size());
    }
  }
  return {};
}

TextRange UndoStack::Undo(EditTarget& target) {
  if (!CanUndo()) return {};
  std::size_t first = current_ - 1;
  while (commands_[first].joined_ && first > 0) --first;
  std::size_t bytes = 0;
  for (std::size_t i = first; i < current_; ++i) bytes += commands_[i].removed_.size();
  // One reservation covers the whole step, so it cannot fail with only some of its commands
  // undone.
  target.ReserveForEdits(bytes);
  // Nothing below can fail; the stack moves first so that the document's
  // listener sees it as it will be.
  const std::size_t last = current_;
  current_ = first;
  open_ = false;
  // Backwards, since each offset holds in the text left by the commands before it. The test comes
  // before the decrement, so the loop ends without wrapping even when first is 0.
  for (std::size_t i = last; i-- > first;) {
    const ReplaceCommand& c = commands_[i];
    target.ApplyReserved(c.offset_, c.inserted_, c.removed_);
  }
  const ReplaceCommand& c = commands_[first];
  return {c.offset_, c.offset_ + c.removed_.size()};
}

TextRange UndoStack::Redo(EditTarget& target) {
  if (!CanRedo()) return {};
  std::size_t last = current_;
  while (last + 1 < commands_.size() && commands_[last + 1].joined_) ++last;
  std::size_t bytes = 0;
  for (std::size_t i = current_; i <= last; ++i) bytes += commands_[i].inserted_.size();
  target.ReserveForEdits(bytes);
  const std::size_t first = current_;
  current_ = last + 1;
  // Without this, typing right after a redo to the end could grow the redone command.
  open_ = false;
  for (std::size_t i = first; i <= last; ++i) {
    const ReplaceCommand& c = commands_[i];
    target.ApplyReserved(c.offset_, c.removed_, c.inserted_);
  }
  // For a move this is the insertion, so the answer is where the text was dropped; Undo() answers
  // where it came from.
  const ReplaceCommand& c = commands_[last];
  return {c.offset_, c.offset_ + c.inserted_.size()};
}

}  // namespace text_editing
