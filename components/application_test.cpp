#include "components/application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "components/button.h"

namespace components {
namespace {

// A bare form with a button, and the error boxes that were shown.
class ErrorBoxTest : public testing::Test {
 protected:
  struct Box {
    QString caption, text;
    QMessageBox::Icon icon;
    int buttons;
    Qt::WindowModality modality;
  };

  void SetUp() override {
    Application->SetModalRunner([this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box == nullptr) return int(QDialog::Rejected);
      boxes_.push_back({box->windowTitle(), box->text(), box->icon(),
                        static_cast<int>(box->buttons().size()), box->windowModality()});
      return int(QMessageBox::Ok);
    });
  }
  void TearDown() override { Application->SetModalRunner(nullptr); }

  TForm form_;
  TButton button_{form_, "Premi"};
  std::vector<Box> boxes_;
};

struct FailureCase {
  const char* name;
  std::function<void()> fail;
  QString shown;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailureTest : public ErrorBoxTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, AHandlerFailureShowsOneErrorBoxAndTheProgramGoesOn) {
  button_.OnClick = [](TObject*) { GetParam().fail(); };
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

// A notice is not a failure: an information box, its text as given, no
// full stop added.
TEST_F(ErrorBoxTest, AMessageShowsOneInformationBox) {
  Application->ShowMessage("Parola non trovata nel testo");
  Application->ShowMessage("Citt\xe0.");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Parola non trovata nel testo");
  EXPECT_EQ(boxes_[1].text, QString::fromUtf8("Città."));
  EXPECT_EQ(boxes_[0].caption, QFile::decodeName(Application->Title().c_str()));
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[0].buttons, 1);
  EXPECT_EQ(boxes_[0].modality, Qt::ApplicationModal);
}

TEST(ApplicationTest, QtsOwnTextsAreItalian) {
  QPlainTextEdit editor;
  std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text().remove('&').section('\t', 0, 0);
  EXPECT_TRUE(texts.contains("Copia")) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains("Incolla")) << texts.join(", ").toStdString();
}

TEST(ApplicationTest, TitleIsTheProgramNameCapitalisedOnlyAtTheStart) {
  // This test program is called components_test.
  EXPECT_EQ(Application->Title(), "components_test");
  EXPECT_NE(Application->ExeName().find("/components_test"), std::string::npos);
}

TEST(ApplicationTest, TitleRule) {
  struct Case {
    const char* path;
    const char* title;
  };
  for (const Case& c : {
           Case{"/usr/bin/PAROLE.EXE", "Parole"},  // lower case after the first
           Case{"/opt/my.tool.exe", "my"},         // cut at the first "."; the first kept as it is
           Case{"parole", "parole"},               // no folder, no "."
           Case{"/opt/x/Parole", "Parole"},        // the first is kept as it is
           Case{"/opt/v1.2/PAROLE", "Parole"},     // a "." in a folder does not count
           Case{"/opt/.hidden", ""},               // nothing before the "."
           Case{"/opt/A", "A"},                    // one character
           Case{"/opt/\xc3\x80RIA.exe", "\xc3\x80ria"},  // UTF-8 name, non-ASCII first
       }) {
    EXPECT_EQ(TitleOf(c.path), c.title) << c.path;
  }
}

}  // namespace
}  // namespace components
