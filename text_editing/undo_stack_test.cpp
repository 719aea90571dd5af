/*
 * Drives the undo stack through a TextDocument, never directly, so grouping is tested together
 * with the document's own recording. Most cases are tables: a Program is a list of Steps, one
 * parameterised test runs each on a fresh document, and after every step the whole text is
 * compared with what the step says it leaves. The steps share that document, so each one's offsets
 * refer to the text left by the one before. A last test records the text after each edit of a
 * mixed session, then walks undo and redo through those records.
 */
#include "text_editing/undo_stack.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text_editing/text_document.h"

namespace text_editing {
namespace {

// Types `text` a character at a time at the end of the document.
void Type(TextDocument& doc, std::string_view text) {
  // Each character is an edit of its own, so merging is left to the stack. The end is asked for
  // anew each time because one character may add two bytes: the seven of "uno\rdue" leave eight.
  for (char c : text)
    doc.Replace(TextRange::At(doc.Size()), std::string_view(&c, 1), EditKind::kTyping);
}

std::string TextOf(TextDocument& doc) { return std::string(doc.Text()); }

// A program is a list of steps, each with the text it must leave.
enum class Op {
  kType,     // types `bytes` a character at a time at the end
  kEdit,     // replaces `range` with `bytes`, an edit of `kind`
  kBreak,    // ends the step that typing or Backspace is growing
  kUndo,     // answering `answer`, where given
  kRedo,     // the same
  kNewText,  // `bytes` becomes the text, not as an edit
  kCheck,    // changes nothing: only what can be undone and redone
};

// The helpers below fill this by position or by designator, so the field order matters. `leaves`
// and `bytes` are both strings: swapping them would still compile.
struct Step {
  Op op = Op::kCheck;
  std::string leaves = {};  // the text after the step
  std::string bytes = {};
  TextRange range = {};
  EditKind kind = EditKind::kTyping;
  // Left empty, this and the two flags below are not checked. TextRange{} is not empty in that
  // sense: it expects the range at position 0.
  std::optional<TextRange> answer = {};
  std::optional<bool> can_undo = {}, can_redo = {};
};

// The arguments come in the order of a reader's thought, bytes first, while the fields take the
// resulting text first.
Step Typed(std::string bytes, std::string leaves) { return {Op::kType, leaves, bytes}; }
Step Edited(TextRange range, std::string bytes, EditKind kind, std::string leaves) {
  return {Op::kEdit, leaves, bytes, range, kind};
}
Step Broken(std::string leaves) { return {Op::kBreak, leaves}; }
Step Undone(std::string leaves, std::optional<TextRange> answer = {}) {
  return {.op = Op::kUndo, .leaves = leaves, .answer = answer};
}
Step Redone(std::string leaves, std::optional<TextRange> answer = {}) {
  return {.op = Op::kRedo, .leaves = leaves, .answer = answer};
}
// The one string is both what is set and what is expected back, so it must be a text that SetText
// keeps as it is.
Step NewText(std::string text) { return {Op::kNewText, text, text}; }
Step Can(std::string leaves, bool undo, bool redo) {
  return {.op = Op::kCheck, .leaves = leaves, .can_undo = undo, .can_redo = redo};
}

struct Program {
  const char* name;
  std::vector<Step> steps;
};

class UndoProgramTest : public testing::TestWithParam<Program> {};

TEST_P(UndoProgramTest, LeavesItsTexts) {
  TextDocument doc;
  const std::vector<Step>& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    // Set by undo and redo alone. An `answer` given to a step of another kind therefore fails
    // instead of passing unnoticed.
    std::optional<TextRange> answered;
    switch (step.op) {
      case Op::kType:
        Type(doc, step.bytes);
        break;
      case Op::kEdit:
        doc.Replace(step.range, step.bytes, step.kind);
        break;
      case Op::kBreak:
        doc.BreakUndoGroup();
        break;
      case Op::kUndo:
        answered = doc.Undo();
        break;
      case Op::kRedo:
        answered = doc.Redo();
        break;
      case Op::kNewText:
        doc.SetText(step.bytes);
        break;
      case Op::kCheck:
        break;
    }
    // Fatal, unlike the checks below: once the text is wrong, the offsets of later steps mean
    // nothing.
    ASSERT_EQ(TextOf(doc), step.leaves) << "step " << i;
    if (step.answer) {
      EXPECT_EQ(answered, step.answer) << "step " << i;
    }
    // Tests whether a value was given, not the value itself, so an expected false is checked too.
    if (step.can_undo) {
      EXPECT_EQ(doc.CanUndo(), *step.can_undo) << "step " << i;
    }
    if (step.can_redo) {
      EXPECT_EQ(doc.CanRedo(), *step.can_redo) << "step " << i;
    }
  }
}

// Undoing "bello" answers the empty range at 12, since typing had removed nothing there. The
// Backspaces at 7, 6 and 5 merge into one removal of "567", so their undo answers 5 to 8; the two
// Deletes at 1 give 1 to 3. Typing "p" over "testo" and then "oco" is one command: undo brings
// back bytes 3 to 8, redo puts "poco" at 3 to 7.
INSTANTIATE_TEST_SUITE_P(
    Programs, UndoProgramTest,
    testing::Values(
        Program{"typing is undone a word at a time",
                {Typed("ciao, mondo bello", "ciao, mondo bello"),
                 Undone("ciao, mondo ", TextRange::At(12)), Undone("ciao, "), Undone(""),
                 Can("", false, true), Redone("ciao, ", TextRange{0, 6}), Redone("ciao, mondo "),
                 Redone("ciao, mondo bello"), Can("ciao, mondo bello", true, false)}},
        // Enter types CR, which becomes CR LF.
        Program{"enter starts a new step with the next word",
                {Typed("uno\rdue", "uno\r\ndue"), Undone("uno\r\n"), Undone("")}},
        // As when the caret moved away and back.
        Program{"breaking the group ends the step",
                {Typed("abc", "abc"), Broken("abc"), Typed("def", "abcdef"), Undone("abc")}},
        Program{"typing elsewhere is a new step",
                {Typed("abc", "abc"), Edited(TextRange::At(0), "x", EditKind::kTyping, "xabc"),
                 Undone("abc")}},
        Program{"backspaces and deletes merge",
                {NewText("0123456789"), Edited({7, 8}, "", EditKind::kBackspace, "012345689"),
                 Edited({6, 7}, "", EditKind::kBackspace, "01234589"),
                 Edited({5, 6}, "", EditKind::kBackspace, "0123489"),
                 Edited({1, 2}, "", EditKind::kDelete, "023489"),
                 Edited({1, 2}, "", EditKind::kDelete, "03489"), Undone("0123489", TextRange{1, 3}),
                 Undone("0123456789", TextRange{5, 8}), Can("0123456789", false, true)}},
        Program{"a backspace that does not continue the last is a step of its own",
                {NewText("0123456789"), Edited({9, 10}, "", EditKind::kBackspace, "012345678"),
                 Edited({2, 3}, "", EditKind::kBackspace, "01345678"), Undone("012345678")}},
        Program{"typing over a selection is undone with it",
                {NewText("un testo"), Edited({3, 8}, "p", EditKind::kTyping, "un p"),
                 Typed("oco", "un poco"), Undone("un testo", TextRange{3, 8}),
                 Redone("un poco", TextRange{3, 7})}},
        Program{"pastes are steps of their own",
                {Edited(TextRange::At(0), "a", EditKind::kPaste, "a"),
                 Edited(TextRange::At(1), "b", EditKind::kPaste, "ab"), Undone("a")}},
        Program{"drops are steps of their own",
                {Edited(TextRange::At(0), "a", EditKind::kDrop, "a"),
                 Edited(TextRange::At(1), "b", EditKind::kDrop, "ab"), Undone("a")}},
        Program{"other edits are steps of their own",
                {Edited(TextRange::At(0), "a", EditKind::kOther, "a"),
                 Edited(TextRange::At(1), "b", EditKind::kOther, "ab"), Undone("a")}},
        Program{"cuts are steps of their own",
                {NewText("abcd"), Edited({0, 1}, "", EditKind::kCut, "bcd"),
                 Edited({0, 1}, "", EditKind::kCut, "cd"), Undone("bcd")}},
        // The removal and the insertion of a drag are one step; a second
        // move right after is a step of its own.
        Program{"a dragged text moves back in one step",
                {NewText("uno due tre "), Edited({0, 4}, "", EditKind::kMove, "due tre "),
                 Edited(TextRange::At(8), "uno ", EditKind::kMove, "due tre uno "),
                 Edited({0, 4}, "", EditKind::kMove, "tre uno "),
                 Edited(TextRange::At(8), "due ", EditKind::kMove, "tre uno due "),
                 Undone("due tre uno "), Undone("uno due tre "), Redone("due tre uno ")}},
        Program{"an edit drops what could be redone",
                {Typed("abc def", "abc def"), Undone("abc "), Can("abc ", true, true),
                 Typed("x", "abc x"), Can("abc x", true, false), Undone("abc ")}},
        Program{"typing after an undone step does not merge with it",
                {Typed("abc", "abc"), Undone(""), Typed("x", "x"), Typed("y", "xy"), Undone("")}},
        Program{"a new text forgets every step",
                {Typed("abc", "abc"), NewText("nuovo"), Can("nuovo", false, false),
                 Undone("nuovo", TextRange{})}}),
    [](const testing::TestParamInfo<Program>& info) {
      // GoogleTest takes only letters, digits and underscores here, and no name twice. Only blanks
      // are replaced, so a program's name must hold no other punctuation.
      std::string name = info.param.name;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST(UndoStackTest, EveryStepUndoesToTheTextBeforeIt) {
  // A long mixed session, undone step by step back to the start and redone
  // to the end, passing through every text seen between steps.
  TextDocument doc;
  doc.SetText("Nel mezzo del cammin\r\ndi nostra vita");
  std::vector<std::string> seen{TextOf(doc)};
  // Ending the group after each edit makes it exactly one step, so seen[i] is the text after i
  // edits.
  auto step = [&](auto edit) {
    edit();
    doc.BreakUndoGroup();
    seen.push_back(TextOf(doc));
  };
  step([&] { Type(doc, "mi,"); });
  step([&] { doc.Replace({4, 9}, "", EditKind::kCut); });
  step([&] { doc.Replace(TextRange::At(0), "X\nY", EditKind::kPaste); });
  // The pasted line break takes bytes 1 and 2, so this range begins between its CR and LF, where
  // the document allows no position. The text expected is whatever the edit leaves, recorded by
  // `step`.
  step([&] { doc.Replace({2, 3}, "", EditKind::kBackspace); });
  step([&] { doc.Replace({0, doc.Size()}, "tutto nuovo", EditKind::kPaste); });
  // The decrement happens in the test, so the body runs from the last text but one down to 0
  // without the unsigned index wrapping: five undos for five edits.
  for (std::size_t i = seen.size() - 1; i-- > 0;) {
    doc.Undo();
    ASSERT_EQ(TextOf(doc), seen[i]) << "undo to step " << i;
  }
  // SetText recorded no step, so nothing is left to undo.
  EXPECT_FALSE(doc.CanUndo());
  for (std::size_t i = 1; i < seen.size(); ++i) {
    doc.Redo();
    ASSERT_EQ(TextOf(doc), seen[i]) << "redo to step " << i;
  }
}

}  // namespace
}  // namespace text_editing
