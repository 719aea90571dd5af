/*
 * Checks how edits fall into undo steps, working through a TextDocument rather than on the stack
 * itself. Each test makes edits with Replace(), often by way of Type(), then undoes or redoes and
 * compares the text, and in places the returned range. SetText() gives a starting text that is not
 * itself a step.
 */
#include "text_editing/undo_stack.h"

#include <gtest/gtest.h>

#include <string>

#include "text_editing/text_document.h"

namespace text_editing {
namespace {

// Types `text` a character at a time at the end of the document.
void Type(TextDocument& doc, std::string_view text) {
  // Size() is read anew for each character because Enter puts in two bytes, CR LF, for the one
  // typed.
  for (char c : text)
    doc.Replace(TextRange::At(doc.Size()), std::string_view(&c, 1), EditKind::kTyping);
}

std::string TextOf(TextDocument& doc) { return std::string(doc.Text()); }

TEST(UndoStackTest, TypingIsUndoneAWordAtATime) {
  TextDocument doc;
  Type(doc, "ciao, mondo bello");
  // The steps are "ciao, ", "mondo " and "bello", starting at 0, 6 and 12. Undoing the last puts
  // no bytes back, hence an empty range at 12.
  EXPECT_EQ(doc.Undo(), TextRange::At(12));
  EXPECT_EQ(TextOf(doc), "ciao, mondo ");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "ciao, ");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "");
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_EQ(doc.Redo(), (TextRange{0, 6}));
  EXPECT_EQ(TextOf(doc), "ciao, ");
  doc.Redo();
  doc.Redo();
  EXPECT_EQ(TextOf(doc), "ciao, mondo bello");
  EXPECT_FALSE(doc.CanRedo());
}

TEST(UndoStackTest, EnterStartsANewStepWithTheNextWord) {
  TextDocument doc;
  Type(doc, "uno\rdue");  // Enter types CR, which becomes CR LF
  EXPECT_EQ(TextOf(doc), "uno\r\ndue");
  // CR LF joins the step of "uno", as neither is a word byte; the "d" after the LF starts the
  // next.
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "uno\r\n");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "");
}

TEST(UndoStackTest, BreakingTheGroupEndsTheStep) {
  TextDocument doc;
  Type(doc, "abc");
  doc.BreakUndoGroup();  // the caret moved away and back
  // Without the break, the "d" at 3 would follow on from "abc" and one undo would remove all six.
  Type(doc, "def");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "abc");
}

TEST(UndoStackTest, TypingElsewhereIsANewStep) {
  TextDocument doc;
  Type(doc, "abc");
  // The step "abc" could grow only at position 3.
  doc.Replace(TextRange::At(0), "x", EditKind::kTyping);
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "abc");
}

TEST(UndoStackTest, BackspacesAndDeletesMerge) {
  TextDocument doc;
  doc.SetText("0123456789");
  // Removes bytes 7, 6 and 5 in turn, which merge into one command holding "567" at 5.
  for (std::size_t at = 8; at > 5; --at) doc.Replace({at - 1, at}, "", EditKind::kBackspace);
  EXPECT_EQ(TextOf(doc), "0123489");
  for (int i = 0; i < 2; ++i) doc.Replace({1, 2}, "", EditKind::kDelete);
  EXPECT_EQ(TextOf(doc), "03489");
  EXPECT_EQ(doc.Undo(), (TextRange{1, 3}));
  EXPECT_EQ(TextOf(doc), "0123489");
  EXPECT_EQ(doc.Undo(), (TextRange{5, 8}));
  EXPECT_EQ(TextOf(doc), "0123456789");
  EXPECT_FALSE(doc.CanUndo());
  // A Backspace that does not continue the last is a step of its own.
  doc.Replace({9, 10}, "", EditKind::kBackspace);
  // Ends at 3, not at 9 where the last one began.
  doc.Replace({2, 3}, "", EditKind::kBackspace);
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "012345678");
}

TEST(UndoStackTest, TypingOverASelectionIsUndoneWithIt) {
  TextDocument doc;
  doc.SetText("un testo");
  // This command removes "testo" and inserts "p"; the next "o" lands at 3 + 1 = 4 and is appended
  // to it.
  doc.Replace({3, 8}, "p", EditKind::kTyping);
  Type(doc, "oco");
  EXPECT_EQ(TextOf(doc), "un poco");
  EXPECT_EQ(doc.Undo(), (TextRange{3, 8}));
  EXPECT_EQ(TextOf(doc), "un testo");
  EXPECT_EQ(doc.Redo(), (TextRange{3, 7}));
  EXPECT_EQ(TextOf(doc), "un poco");
}

TEST(UndoStackTest, PastesCutsAndDropsAreStepsOfTheirOwn) {
  for (EditKind kind : {EditKind::kPaste, EditKind::kDrop, EditKind::kOther}) {
    TextDocument doc;
    doc.Replace(TextRange::At(0), "a", kind);
    doc.Replace(TextRange::At(1), "b", kind);
    doc.Undo();
    EXPECT_EQ(TextOf(doc), "a");
  }
  TextDocument doc;
  doc.SetText("abcd");
  doc.Replace({0, 1}, "", EditKind::kCut);
  // At the same place as the first cut, where two Deletes would merge.
  doc.Replace({0, 1}, "", EditKind::kCut);
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "bcd");
}

TEST(UndoStackTest, ADraggedTextMovesBackInOneStep) {
  TextDocument doc;
  doc.SetText("uno due tre ");
  doc.Replace({0, 4}, "", EditKind::kMove);
  // Taking out "uno " leaves 8 bytes, so position 8 is the end.
  doc.Replace(TextRange::At(8), "uno ", EditKind::kMove);
  EXPECT_EQ(TextOf(doc), "due tre uno ");
  // A second move right after is a step of its own.
  doc.Replace({0, 4}, "", EditKind::kMove);
  doc.Replace(TextRange::At(8), "due ", EditKind::kMove);
  EXPECT_EQ(TextOf(doc), "tre uno due ");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "due tre uno ");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "uno due tre ");
  doc.Redo();
  EXPECT_EQ(TextOf(doc), "due tre uno ");
}

TEST(UndoStackTest, AnEditDropsWhatCouldBeRedone) {
  TextDocument doc;
  Type(doc, "abc def");
  doc.Undo();
  EXPECT_TRUE(doc.CanRedo());
  // Goes in at 4, where the undone "def" had been.
  Type(doc, "x");
  EXPECT_FALSE(doc.CanRedo());
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "abc ");
}

TEST(UndoStackTest, UndoAfterUndoneTypingDoesNotMergeNewTyping) {
  TextDocument doc;
  Type(doc, "abc");
  doc.Undo();
  Type(doc, "x");
  // Joins the "x", so one undo removes both.
  Type(doc, "y");
  doc.Undo();
  EXPECT_EQ(TextOf(doc), "");
}

TEST(UndoStackTest, ANewTextForgetsEveryStep) {
  TextDocument doc;
  Type(doc, "abc");
  doc.SetText("nuovo");
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_EQ(doc.Undo(), TextRange{});
  EXPECT_EQ(TextOf(doc), "nuovo");
}

TEST(UndoStackTest, EveryStepUndoesToTheTextBeforeIt) {
  // A long mixed session, undone step by step back to the start and redone
  // to the end, passing through every text seen between steps.
  TextDocument doc;
  doc.SetText("Nel mezzo del cammin\r\ndi nostra vita");
  std::vector<std::string> seen{TextOf(doc)};
  // Closes the step after each edit, so that seen[i] is the text after i steps.
  auto step = [&](auto edit) {
    edit();
    doc.BreakUndoGroup();
    seen.push_back(TextOf(doc));
  };
  step([&] { Type(doc, "mi,"); });
  step([&] { doc.Replace({4, 9}, "", EditKind::kCut); });
  step([&] { doc.Replace(TextRange::At(0), "X\nY", EditKind::kPaste); });
  step([&] { doc.Replace({2, 3}, "", EditKind::kBackspace); });
  step([&] { doc.Replace({0, doc.Size()}, "tutto nuovo", EditKind::kPaste); });
  // The current text is the last of the six seen, so the first undo is compared with seen[4].
  for (std::size_t i = seen.size() - 1; i-- > 0;) {
    doc.Undo();
    ASSERT_EQ(TextOf(doc), seen[i]) << "undo to step " << i;
  }
  EXPECT_FALSE(doc.CanUndo());
  for (std::size_t i = 1; i < seen.size(); ++i) {
    doc.Redo();
    ASSERT_EQ(TextOf(doc), seen[i]) << "redo to step " << i;
  }
}

}  // namespace
}  // namespace text_editing
