// The keyboard way around a form: F10 and Alt to the menu, Alt with a letter
// doing nothing, Enter on a button; and what a screen reader is told the
// window is.
#include "components/menus.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>

#include "components/application.h"
#include "components/button.h"
#include "components/open_dialog.h"

namespace components {
namespace {

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    open_.OnClick = [this](TObject*) { ++opened_; };
    button_.OnClick = [this](TObject*) { ++clicks_; };
    form_.SetBounds(0, 0, 300, 200);
    button_.SetBounds(10, 10, 100, 30);
    edit_->setGeometry(10, 50, 100, 20);
    form_.Show();
    QApplication::setActiveWindow(form_.Widget());
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  TForm form_;
  TMainMenu menu_{form_};
  TMenuItem file_{menu_, "File"};
  TMenuItem open_{file_, "Apri..."};
  TButton button_{form_, "Isola parole"};
  QLineEdit* edit_ = new QLineEdit(form_.Client());  // owned by the form
  int opened_ = 0;
  int clicks_ = 0;
};

TEST_F(KeyboardTest, F10OpensTheFirstMenuFromAnyControl) {
  for (QWidget* focus : {static_cast<QWidget*>(edit_), button_.Widget()}) {
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), file_.Menu());
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QApplication::activePopupWidget()->close();
  }
  EXPECT_EQ(opened_, 0);
}

// A menu opened with F10 has its first command ready: Return runs it (here
// "Apri...", whose file dialog runs through the modal seam), as Down then
// Return runs the second.
TEST_F(KeyboardTest, F10ThenReturnRunsTheFirstCommand) {
  TOpenDialog dialog(form_);
  int dialogs = 0;
  Application->SetModalRunner([&](QDialog&) {
    ++dialogs;
    return int(QDialog::Rejected);
  });
  open_.OnClick = [&](TObject*) {
    ++opened_;
    dialog.Execute();
  };
  TMenuItem quit(file_, "Esci");
  int quits = 0;
  quit.OnClick = [&](TObject*) { ++quits; };
  // Offscreen, nothing gives the window back its activation when a menu
  // closes: each round gives it.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QApplication::setActiveWindow(form_.Widget());
    edit_->setFocus();
    QTest::keyClick(edit_, Qt::Key_F10);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_EQ(popup, file_.Menu());
    QTest::keyClick(popup, key);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  EXPECT_EQ(opened_, 2);
  EXPECT_EQ(dialogs, 2);
  QApplication::setActiveWindow(form_.Widget());
  edit_->setFocus();
  QTest::keyClick(edit_, Qt::Key_F10);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(opened_, 2);
  Application->SetModalRunner(nullptr);
}

TEST_F(KeyboardTest, EnterAndReturnPressAFocusedButtonAsSpaceDoes) {
  button_.Widget()->setFocus();
  QTest::keyClick(button_.Widget(), Qt::Key_Return);
  EXPECT_EQ(clicks_, 1);
  QTest::keyClick(button_.Widget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks_, 2);
  QTest::keyClick(button_.Widget(), Qt::Key_Space);
  EXPECT_EQ(clicks_, 3);
  QTest::keyClick(button_.Widget(), Qt::Key_Return, Qt::ShiftModifier);  // not a press
  EXPECT_EQ(clicks_, 3);
}

TEST_F(KeyboardTest, AltWithALetterTypesNothingAndOpensNothing) {
  edit_->setFocus();
  QTest::keyClick(edit_, 'f', Qt::AltModifier);
  QTest::keyClick(edit_, 'a', Qt::AltModifier);
  EXPECT_EQ(edit_->text(), "");
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  QTest::keyClick(edit_, 'a');  // letters alone still type
  EXPECT_EQ(edit_->text(), "a");
}

TEST_F(KeyboardTest, AltAloneShowsThatTheMenuBarHasTheKeyboard) {
  QMenuBar* bar = menu_.Bar();
  if (!bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar)) {
    GTEST_SKIP() << "this style does not move to the menu bar on Alt";
  }
  edit_->setFocus();
  const QImage before = bar->grab().toImage();
  QTest::keyClick(edit_, Qt::Key_Alt);
  EXPECT_TRUE(bar->hasFocus());
  EXPECT_NE(bar->grab().toImage(), before);  // the first menu is drawn as current
  QTest::keyClick(bar, Qt::Key_Escape);
}

TEST(FormAccessibilityTest, TheWindowIsAFrameNamedByItsCaption) {
  TForm form;
  form.SetCaption("Lettura e ordinamento");
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.Widget());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Lettura e ordinamento");
  // The client area is not a second window.
  EXPECT_NE(QAccessible::queryAccessibleInterface(form.Client())->role(), QAccessible::Window);
}

}  // namespace
}  // namespace components
