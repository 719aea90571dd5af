#include "components/memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <stdexcept>
#include <string>
#include <thread>

#include "components/text_box.h"
#include "test_support/samples.h"

namespace components {
namespace {

using test_support::AllBytes;

class MemoTest : public testing::Test {
 protected:
  TForm form_;
  TMemo memo_{form_};
};

// Qt's text widgets change some characters on the way (no-break space,
// line breaks); the memo must give back what it was given.
TEST_F(MemoTest, MemoGivesBackEveryByte) {
  std::string bytes = AllBytes() + "\r\nend";
  memo_.SetText(bytes);
  std::string expected = bytes;
  // The memo keeps text as lines: a lone LF and a lone CR come back as CR LF.
  expected.replace(0x0D, 1, "\r\n");
  expected.replace(0x0A, 1, "\r\n");
  EXPECT_EQ(memo_.Text(), expected);
}

// The selection reads the same whichever way it was made, and the text's two
// pieces either side of an edit's gap are the text, without joining it up.
TEST_F(MemoTest, SelectionAndTextPiecesFollowTheBox) {
  memo_.SetText("prima riga\r\nseconda\r\n");
  memo_.Select(6, 4);
  EXPECT_EQ(memo_.SelStart(), 6u);
  EXPECT_EQ(memo_.SelLength(), 4u);
  EXPECT_EQ(memo_.Editor()->Caret(), 10u);
  memo_.Editor()->SetSelection(10, 6);  // made backwards, as Shift+Left does
  EXPECT_EQ(memo_.SelStart(), 6u);
  EXPECT_EQ(memo_.SelLength(), 4u);
  memo_.Select(3, 0);
  EXPECT_EQ(memo_.SelStart(), 3u);
  EXPECT_EQ(memo_.SelLength(), 0u);
  QTest::keyClicks(memo_.Editor(), "X");  // an edit in the middle opens a gap there
  const text_editing::ByteSpan pieces = memo_.TextPieces();
  EXPECT_EQ(std::string(pieces.head) + std::string(pieces.tail), "priXma riga\r\nseconda\r\n");
  memo_.Select(100, 5);  // clamped to the text
  EXPECT_EQ(memo_.SelStart() + memo_.SelLength(), pieces.size());
}

// The memo answers unedited text from the bytes it was given; any edit must
// send it back to the widget.
TEST_F(MemoTest, MemoTextFollowsEdits) {
  memo_.SetText("uno\r\ndue\xa0\r\n");
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\xa0\r\n");
  QTest::keyClick(memo_.Editor(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(memo_.Editor(), "tre");
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\xa0\r\ntre");
  memo_.Editor()->Undo();
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\xa0\r\n");
  memo_.SetText("altro\r\n");
  EXPECT_EQ(memo_.Text(), "altro\r\n");
  memo_.Editor()->SelectAll();
  memo_.Editor()->Cut();
  EXPECT_EQ(memo_.Text(), "");
}

TEST_F(MemoTest, MemoLineBreaksBecomeCrLf) {
  memo_.SetText("");
  EXPECT_EQ(memo_.Text(), "");
  QTest::keyClicks(memo_.Editor(), QString::fromUtf8("uno"));
  QTest::keyClick(memo_.Editor(), Qt::Key_Return);
  QTest::keyClicks(memo_.Editor(), "citt");
  // QTest types ASCII only; the rest arrives as a paste would.
  memo_.Editor()->Insert(QString::fromUtf8("à Ā"));
  QTest::keyClick(memo_.Editor(), Qt::Key_Return, Qt::ShiftModifier);  // a line break too
  QTest::keyClicks(memo_.Editor(), QString::fromUtf8("fine"));
  EXPECT_EQ(memo_.Text(), "uno\r\ncitt\xe0 ?\r\nfine");
}

TEST_F(MemoTest, MemoTakesNoTabButAPastedOne) {
  memo_.SetText("");
  QTest::keyClick(memo_.Editor(), Qt::Key_Tab);
  EXPECT_EQ(memo_.Text(), "");
  QApplication::clipboard()->setText(QString::fromUtf8("a\tb"));
  memo_.Editor()->Paste();
  EXPECT_EQ(memo_.Text(), "a\tb");
}

// A text made in the background is made off the window's thread and taken
// whole, or not at all when making it fails.
TEST_F(MemoTest, MemoTakesATextMadeInTheBackgroundWhenItIsDone) {
  memo_.SetText("prima");
  std::thread::id made_on;
  EXPECT_THROW(memo_.SetTextInBackground(
                   "Caricamento del testo...", 1,
                   [&](std::atomic<std::size_t>&, std::stop_token) -> text_editing::IndexedText {
                     made_on = std::this_thread::get_id();
                     throw std::runtime_error("File not found");
                   }),
               std::runtime_error);
  EXPECT_EQ(memo_.Text(), "prima");
  EXPECT_NE(made_on, std::this_thread::get_id());

  EXPECT_TRUE(memo_.SetTextInBackground("Caricamento del testo...", 1,
                                        [](std::atomic<std::size_t>&, std::stop_token) {
                                          return text_editing::IndexText("uno\ndue\r");
                                        }));
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\r\n");
  EXPECT_FALSE(memo_.Editor()->Document().CanUndo());
}

}  // namespace
}  // namespace components
