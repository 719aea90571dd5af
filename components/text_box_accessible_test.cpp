// What a screen reader is told of a text box's changes: every announcement is
// bounded, whatever the size of the change, and what it says is what the text
// holds where it says.
#include "components/text_box_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/text_box.h"

namespace components {
namespace {

// Lines of prose, `lines` of them, each with its number so that no two
// excerpts look alike.
std::string Lines(int lines, const char* word) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += std::to_string(i) + " " + word + " nel mezzo del cammin di nostra vita\r\n";
  }
  return text;
}

// ASCII bytes as a screen reader reads them: one "\n" for each CR LF.
QString Plain(std::string_view bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return text.remove(QLatin1Char('\r'));
}

// One announcement of a change, as a screen reader would receive it.
struct Heard {
  QAccessible::Event type;
  int at;
  QString removed;
  QString inserted;
};

class AnnouncementTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.resize(297, 305);
    box_.show();
    text_ = QAccessible::queryAccessibleInterface(&box_)->textInterface();
    ASSERT_NE(text_, nullptr);
    SetAccessibleEventListener([this](QAccessibleEvent* event) { Hear(event); });
  }
  void TearDown() override { SetAccessibleEventListener(nullptr); }

  void Hear(QAccessibleEvent* event) {
    switch (event->type()) {
      case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        heard_.push_back({event->type(), e->changePosition(), {}, e->textInserted()});
        break;
      }
      case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        heard_.push_back({event->type(), e->changePosition(), e->textRemoved(), {}});
        break;
      }
      case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard_.push_back({event->type(), e->changePosition(), e->textRemoved(), e->textInserted()});
        break;
      }
      default:
        break;
    }
  }

  // Every announcement heard since the last call is bounded, and says of the
  // text what it now holds: inserted text is there, where announced. Answers
  // how many characters were announced inserted.
  int ExpectBoundedAndTrue(const char* step) {
    int inserted = 0;
    for (const Heard& h : heard_) {
      EXPECT_LE(h.removed.size(), kAnnouncedCharacters) << step;
      EXPECT_LE(h.inserted.size(), kAnnouncedCharacters) << step;
      if (!h.inserted.isEmpty()) {
        EXPECT_EQ(text_->text(h.at, h.at + static_cast<int>(h.inserted.size())), h.inserted)
            << step;
      }
      inserted += static_cast<int>(h.inserted.size());
    }
    heard_.clear();
    return inserted;
  }

  TextBox box_;
  QAccessibleTextInterface* text_ = nullptr;
  std::vector<Heard> heard_;
};

// A load, a second load over it, a big paste, its undo and redo, a big cut,
// select-all: each announced in at most kAnnouncedCharacters of text, taken
// where the caret is.
TEST_F(AnnouncementTest, BigChangesAreAnnouncedInBoundedExcerpts) {
  const std::string big = Lines(20'000, "primo");  // about 1 MB
  box_.SetText(big);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].type, QAccessible::TextInserted);
  EXPECT_EQ(heard_[0].at, 0);  // the caret is at the start of a new text
  EXPECT_EQ(heard_[0].inserted, Plain(std::string_view(big).substr(0, kAnnouncedCharacters)));
  ExpectBoundedAndTrue("load");

  auto document = std::make_unique<text_editing::TextDocument>();
  document->SetText(Lines(30'000, "secondo"));
  box_.SetDocument(std::move(document));
  ASSERT_EQ(heard_.size(), 1u);  // the old text's place taken by the new
  EXPECT_EQ(heard_[0].type, QAccessible::TextUpdated);
  EXPECT_EQ(heard_[0].removed, QString(kAnnouncedCharacters, QLatin1Char(' ')));
  EXPECT_TRUE(heard_[0].inserted.startsWith("0 secondo"));
  ExpectBoundedAndTrue("a load over a load");

  // A paste in the middle: the end of it, where the caret is.
  QApplication::clipboard()->setText(QString::fromStdString(Lines(10'000, "incollato")));
  box_.SetSelection(100, 100);
  box_.Paste();
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].type, QAccessible::TextInserted);
  EXPECT_EQ(heard_[0].at + static_cast<int>(heard_[0].inserted.size()), text_->cursorPosition());
  EXPECT_TRUE(heard_[0].inserted.endsWith("9999 incollato nel mezzo del cammin di nostra vita\n"));
  ExpectBoundedAndTrue("paste");

  QTest::keyClick(&box_, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].type, QAccessible::TextRemoved);
  EXPECT_TRUE(heard_[0].removed.startsWith("0 incollato"));
  ExpectBoundedAndTrue("undo of the paste");
  QTest::keyClick(&box_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_GT(ExpectBoundedAndTrue("redo of the paste"), 0);

  box_.SelectAll();
  ExpectBoundedAndTrue("select all");
  box_.Cut();
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].type, QAccessible::TextRemoved);
  EXPECT_EQ(heard_[0].at, 0);
  ExpectBoundedAndTrue("cut of everything");
  EXPECT_EQ(text_->characterCount(), 0);
  box_.Undo();
  ASSERT_EQ(heard_.size(), 1u);  // the end of it, where the caret is
  EXPECT_EQ(heard_[0].inserted,
            Plain(box_.Text().substr(box_.Text().size() - kAnnouncedCharacters)));
  ExpectBoundedAndTrue("undo of the cut");
}

// Small changes are announced whole: every character that went and came.
TEST_F(AnnouncementTest, SmallChangesAreAnnouncedWhole) {
  const std::string line(kAnnouncedCharacters, 'a');
  box_.SetText(line);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].inserted, QString::fromStdString(line));
  heard_.clear();
  QApplication::clipboard()->setText(QString(kAnnouncedCharacters - 2, QLatin1Char('b')) + "\n");
  box_.SetSelection(0, 0);
  box_.Paste();  // a line break is one character: the whole paste fits
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].inserted.size(), kAnnouncedCharacters - 1);
  heard_.clear();
  box_.SelectAll();
  QTest::keyClick(&box_, Qt::Key_Delete);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].type, QAccessible::TextRemoved);
  // Of the 1999 characters, the first kAnnouncedCharacters bytes' worth.
  EXPECT_EQ(heard_[0].removed, QString(kAnnouncedCharacters - 2, 'b') + "\n");
}

// An excerpt never splits a line break: its CR and LF are one character.
TEST_F(AnnouncementTest, AnExcerptNeverEndsInsideALineBreak) {
  for (std::size_t pad = 0; pad < 4; ++pad) {
    box_.SetText("");
    heard_.clear();
    std::string text(pad, 'x');
    while (text.size() < 3 * kAnnouncedCharacters) text += "\r\n";
    box_.SetText(text);
    ASSERT_EQ(heard_.size(), 1u);
    const QString& inserted = heard_[0].inserted;
    EXPECT_EQ(inserted, QString(pad, 'x') + QString(inserted.size() - pad, '\n')) << pad;
    ExpectBoundedAndTrue("line breaks");
  }
}

}  // namespace
}  // namespace components
