/*
 * Checks the text codec, the form's controls, the error box and long work run in pieces, against
 * the real Qt widgets and the one shared Application. The fixtures change that shared object for
 * each test and set it again afterwards: ComponentsTest swaps the modal runner for one that
 * records message boxes and answers at once, and RunInPiecesTest sets the delay before the
 * progress dialog to zero. Input mostly goes in through simulated keys, clicks and pastes, so that
 * the signal connections are tested along with the methods.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "components/forms.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

// The counter is an int because an unsigned char would wrap from 255 to 0 and never end the loop.
// The string starts with a zero byte, so it must be passed by length and not as a C string.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(Windows1252TextTest, EveryByteSurvivesTheRoundTrip) {
  const std::string bytes = AllBytes();
  const QString text = DecodeWindows1252(bytes);
  // One UTF-16 unit for each byte, including the zero byte and the bytes to which Windows-1252
  // gives no character.
  ASSERT_EQ(text.size(), 256);
  const std::string back = EncodeWindows1252(text);
  for (int b = 0; b < 256; ++b) {
    // Where char is signed, bytes from 0x80 up would compare as negative numbers without the cast.
    EXPECT_EQ(static_cast<unsigned char>(back[b]), b) << "byte 0x" << std::hex << b;
  }
}

TEST(Windows1252TextTest, DecodesTheWindowsCharacters) {
  // 0x81 has no character in Windows-1252; it decodes to the control U+0081 so that encoding can
  // give the same byte back.
  EXPECT_EQ(DecodeWindows1252("\x80\x92\x93\x94\xe0\x81"), QString::fromUtf8("€’“”à\u0081"));
}

TEST(Windows1252TextTest, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
  // Latin-1 controls that Windows-1252 replaced, a letter it lacks, an emoji
  // (two UTF-16 units, one character).
  EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("a\u0080\u0092Āb😀c")), "a???b?c");
  // Qt's line and paragraph separators are the exception: each widens to two bytes, CR LF, instead
  // of becoming a question mark.
  EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("a\u2028b\u2029c")), "a\r\nb\r\nc");
}

// A bare form with one of each control, and the error boxes that were shown.
class ComponentsTest : public testing::Test {
 protected:
  // Copies of what a message box showed, since the box itself may be gone by the time a test
  // looks.
  struct Box {
    QString caption, text;
    QMessageBox::Icon icon;
    int buttons;
    Qt::WindowModality modality;
  };

  void SetUp() override {
    Application->SetModalRunner([this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      // Any dialog other than a message box is answered as if the user had cancelled it, and is
      // not recorded.
      if (box == nullptr) return int(QDialog::Rejected);
      boxes_.push_back({box->windowTitle(), box->text(), box->icon(),
                        static_cast<int>(box->buttons().size()), box->windowModality()});
      return int(QMessageBox::Ok);
    });
  }
  // The runner holds a pointer to this fixture, so it must go before the fixture does. With an
  // empty runner ExecModal runs dialogs for real again.
  void TearDown() override { Application->SetModalRunner(nullptr); }

  // Declared before the controls because they are built on its client area; members are destroyed
  // in reverse order, so the form also outlives them.
  TForm form_;
  TMemo memo_{form_};
  TButton button_{form_, "Premi"};
  TListBox list_{form_};
  std::vector<Box> boxes_;
};

// Qt's text widgets change some characters on the way (no-break space,
// line breaks); the memo must give back what it was given.
TEST_F(ComponentsTest, MemoGivesBackEveryByte) {
  std::string bytes = AllBytes() + "\r\nend";
  memo_.SetText(bytes);
  std::string expected = bytes;
  // The memo keeps text as lines: a lone LF and a lone CR come back as CR LF.
  expected.replace(0x0D, 1, "\r\n");
  // The CR at index 13 had to be widened before this LF at index 10: the other way round, the CR
  // would have moved to index 14 and the wrong byte would be replaced.
  expected.replace(0x0A, 1, "\r\n");
  EXPECT_EQ(memo_.Text(), expected);
}

// The memo answers unedited text from the bytes it was given; any edit must
// send it back to the widget.
TEST_F(ComponentsTest, MemoTextFollowsEdits) {
  memo_.SetText("uno\r\ndue\xa0\r\n");
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\xa0\r\n");
  memo_.Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo_.Editor(), "tre");
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\xa0\r\ntre");
  // Undo is an edit too: the text matches the original again, but it has to be read back from the
  // widget, with its no-break space (0xA0) intact.
  memo_.Editor()->undo();
  EXPECT_EQ(memo_.Text(), "uno\r\ndue\xa0\r\n");
  // Setting text after an edit must also end the stale state, or the old contents would come back.
  memo_.SetText("altro\r\n");
  EXPECT_EQ(memo_.Text(), "altro\r\n");
  memo_.Editor()->selectAll();
  memo_.Editor()->cut();
  EXPECT_EQ(memo_.Text(), "");
}

TEST_F(ComponentsTest, MemoLineBreaksBecomeCrLf) {
  memo_.SetText("");
  EXPECT_EQ(memo_.Text(), "");
  QTest::keyClicks(memo_.Editor(), QString::fromUtf8("uno"));
  QTest::keyClick(memo_.Editor(), Qt::Key_Return);
  QTest::keyClicks(memo_.Editor(), "citt");
  // QTest types ASCII only; the rest arrives as a paste would.
  memo_.Editor()->insertPlainText(QString::fromUtf8("à Ā"));
  QTest::keyClick(memo_.Editor(), Qt::Key_Return, Qt::ShiftModifier);  // a line separator
  QTest::keyClicks(memo_.Editor(), QString::fromUtf8("fine"));
  // Return starts a new paragraph and Shift+Return a line separator, yet both read back as CR LF;
  // the letter without a Windows-1252 byte reads back as "?".
  EXPECT_EQ(memo_.Text(), "uno\r\ncitt\xe0 ?\r\nfine");
}

TEST_F(ComponentsTest, MemoTakesNoTabButAPastedOne) {
  memo_.SetText("");
  QTest::keyClick(memo_.Editor(), Qt::Key_Tab);
  EXPECT_EQ(memo_.Text(), "");
  QApplication::clipboard()->setText(QString::fromUtf8("a\tb"));
  memo_.Editor()->paste();
  EXPECT_EQ(memo_.Text(), "a\tb");
}

TEST_F(ComponentsTest, ListBoxAppendsAndShowsDecodedRows) {
  list_.AddItem("primo");
  // The second literal is split after \x93 because a hex escape takes in every hex digit that
  // follows, and the "c" of "citato" is one.
  list_.AddItems(containers::PackedStrings{"citt\xe0",
                                           "\x93"
                                           "citato\x94"});
  // An empty batch must add no row: the count below stays at 1 + 2 = 3.
  list_.AddItems(containers::PackedStrings{});
  EXPECT_EQ(list_.Items().ToVector(), (std::vector<std::string>{"primo", "citt\xe0",
                                                                "\x93"
                                                                "citato\x94"}));
  QAbstractItemModel* model = list_.View()->model();
  ASSERT_EQ(model->rowCount(), 3);
  // Items() gives back the stored bytes, while the model decodes them for display, so both sides
  // are checked.
  EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("città"));
  EXPECT_EQ(model->index(2, 0).data().toString(), QString::fromUtf8("“citato”"));
  EXPECT_EQ(list_.View()->rowHeight(2), 13);
  EXPECT_EQ(list_.View()->selectionMode(), QAbstractItemView::SingleSelection);
}

// One way for a handler to fail and the text the error box must show for it; `name` becomes the
// test's suffix and its printed form.
struct FailureCase {
  const char* name;
  std::function<void()> fail;
  QString shown;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailureTest : public ComponentsTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, AHandlerFailureShowsOneErrorBoxAndTheProgramGoesOn) {
  button_.OnClick = [](TObject*) { GetParam().fail(); };
  // A real mouse event, so the exception starts inside Qt's event delivery and must be stopped
  // before it gets back there.
  QTest::mouseClick(button_.Widget(), Qt::LeftButton);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, GetParam().shown);
  EXPECT_EQ(boxes_[0].caption, QFile::decodeName(Application->Title().c_str()));
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes_[0].buttons, 1);
  EXPECT_EQ(boxes_[0].modality, Qt::ApplicationModal);

  // Handled and gone: the next press runs the handler again.
  int presses = 0;
  button_.OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &button_);
    ++presses;
  };
  button_.Click();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(boxes_.size(), 1u);
}

// The last character decides: "d" is above "." and gets a full stop, "." itself and a blank (0x20,
// below 0x2E) do not, and an empty message has no last character to test. The thrown int is no
// std::exception, so it gets the fixed text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    testing::Values(FailureCase{"FullStopAdded", [] { throw std::runtime_error("File not found"); },
                                "File not found."},
                    FailureCase{"FullStopKept", [] { throw std::runtime_error("Already said."); },
                                "Already said."},
                    // Characters at or below "." get no full stop after them.
                    FailureCase{"EndsWithBlank", [] { throw std::runtime_error("Spazio "); },
                                "Spazio "},
                    FailureCase{"Empty", [] { throw std::runtime_error(""); }, ""},
                    FailureCase{"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory."},
                    FailureCase{"NotAnException", [] { throw 42; }, "Unknown failure."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Long work with the progress dialog shown from the first piece on.
class RunInPiecesTest : public testing::Test {
 protected:
  // With no delay the dialog appears as soon as the first piece returns, if work remains; the
  // first piece itself always runs without it.
  void SetUp() override { Application->SetProgressDelay(0); }
  void TearDown() override { Application->SetProgressDelay(500); }
  static QProgressDialog* Dialog() {
    // Null when no modal window is active, and also when the active one is of another kind.
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
  }
};

TEST_F(RunInPiecesTest, ShowsABusyCursorAndAModalDialogUntilDone) {
  std::vector<std::size_t> calls;
  const bool done =
      Application->RunInPieces("Isolamento delle parole...", 30, false, [&](std::size_t from) {
        calls.push_back(from);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        if (from > 0) {
          QProgressDialog* dialog = Dialog();
          // EXPECT with an explicit null check, because ASSERT returns without a value and this
          // lambda must return a position.
          EXPECT_NE(dialog, nullptr);
          if (dialog != nullptr) {
            EXPECT_EQ(dialog->labelText(), "Isolamento delle parole...");
            EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);  // nothing to cancel with
            // Progress is scaled to 1000 steps and truncated: 10 of 30 gives 333, 20 of 30 gives
            // 666.
            EXPECT_EQ(dialog->value(), static_cast<int>(from * 1000 / 30));
            // Escape and the close box do not stop work that cannot be cancelled.
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            EXPECT_TRUE(dialog->isVisible());
          }
        }
        return from + 10;
      });
  EXPECT_TRUE(done);
  EXPECT_EQ(calls, (std::vector<std::size_t>{0, 10, 20}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(RunInPiecesTest, AnnullaStopsWorkThatCanBeCancelled) {
  int calls = 0;
  const bool done =
      Application->RunInPieces("Caricamento del testo...", 100, true, [&](std::size_t from) {
        // The second call is the first that can find a dialog.
        if (++calls == 2) {
          QProgressDialog* dialog = Dialog();
          EXPECT_NE(dialog, nullptr);
          auto* annulla = dialog == nullptr ? nullptr : dialog->findChild<QPushButton*>();
          EXPECT_NE(annulla, nullptr);
          if (annulla != nullptr) {
            EXPECT_EQ(annulla->text(), "Annulla");
            // The click only marks the dialog as cancelled. The current piece still finishes, and
            // RunInPieces checks the mark before starting another, hence two calls in all.
            annulla->click();
          }
        }
        return from + 10;
      });
  EXPECT_FALSE(done);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ApplicationTest, QtsOwnTextsAreItalian) {
  QPlainTextEdit editor;
  std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
  QStringList texts;
  // Menu texts carry a "&" for the mnemonic and may have a shortcut after a tab; both are cut off,
  // leaving the bare word to compare. The Italian words appear only once Qt's translation has been
  // loaded.
  for (QAction* action : menu->actions()) texts << action->text().remove('&').section('\t', 0, 0);
  EXPECT_TRUE(texts.contains("Copia")) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains("Incolla")) << texts.join(", ").toStdString();
}

TEST(ApplicationTest, TitleIsTheProgramNameCapitalisedOnlyAtTheStart) {
  // This test program is called components_test.
  EXPECT_EQ(Application->Title(), "components_test");
  // The slash shows that ExeName keeps the folder, which Title drops.
  EXPECT_NE(Application->ExeName().find("/components_test"), std::string::npos);
}

}  // namespace
}  // namespace components
