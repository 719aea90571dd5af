// The file named on the command line, loaded at start: as "Apri..." loads
// one, once the window shows, with the same error box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "components/text_box.h"

namespace {

using components::Application;

struct StartCase {
  const char* name;
  std::string file_name;  // the system's bytes, in a folder of the test's
  const char* bytes;      // written there, or nullptr for no such file
  const char* text;       // the memo's text once loaded
  const char* box;        // the one error box shown, or nullptr for none
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class OpenAtStartTest : public testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override {
    Application->SetModalRunner([this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      EXPECT_NE(box, nullptr) << "only an error box may show";
      if (box == nullptr) return int(QDialog::Rejected);
      boxes_.push_back(box->text());
      shown_under_box_ = form_.Widget()->isVisible();
      return int(QMessageBox::Ok);
    });
  }
  void TearDown() override { Application->SetModalRunner(nullptr); }

  QTemporaryDir dir_;
  TForm1 form_;
  std::vector<QString> boxes_;
  bool shown_under_box_ = false;
};

TEST_P(OpenAtStartTest, LoadsOnceTheWindowShowsAsApriWould) {
  const StartCase& c = GetParam();
  ASSERT_TRUE(dir_.isValid());
  const std::string path = QFile::encodeName(dir_.path()).toStdString() + "/" + c.file_name;
  if (c.bytes != nullptr) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(c.bytes, file);
    std::fclose(file);
  }

  form_.OpenAtStart(path);
  QCoreApplication::processEvents();
  // Nothing yet: the load waits for the window.
  EXPECT_EQ(form_.Memo1.Text(), "");
  EXPECT_TRUE(boxes_.empty());

  form_.Show();
  EXPECT_EQ(form_.Memo1.Text(), "");  // and for the event loop
  QCoreApplication::processEvents();
  EXPECT_EQ(form_.Memo1.Text(), c.text);
  if (c.box == nullptr) {
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].toStdString();
  } else {
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], c.box);
    EXPECT_TRUE(shown_under_box_);
  }
  // Loaded once, and the program goes on.
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes_.size(), c.box == nullptr ? 0u : 1u);
  form_.Memo1.Editor()->Insert(u"altre parole ");
  form_.Isola.Click();
  EXPECT_FALSE(form_.ListBox1.Items().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenAtStartTest,
    testing::Values(
        // The line rules and the conversion from UTF-8 of every load.
        StartCase{"Loads", "testo.txt", "citt\xc3\xa0\nfine", "citt\xe0\r\nfine\r\n", nullptr},
        StartCase{"AnEmptyFile", "vuoto.txt", "", "", nullptr},
        StartCase{"ANameNotInUtf8", "citt\xe9.txt", "vecchio\r\n", "vecchio\r\n", nullptr},
        StartCase{"AMissingFile", "manca.txt", nullptr, "", "File not found."},
        StartCase{"AMissingFolder", "manca/testo.txt", nullptr, "", "Invalid filename."},
        StartCase{"AFolder", "", nullptr, "", "File access denied."}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(OpenAtStartShownTest, AWindowAlreadyShownLoadsAtTheNextTurnOfTheEventLoop) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(QDir(dir.path()).filePath("t.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("uno");
  file.close();
  TForm1 form;
  form.Show();
  form.Memo1.SetText("scritto prima");
  form.OpenAtStart(QFile::encodeName(file.fileName()).toStdString());
  EXPECT_EQ(form.Memo1.Text(), "scritto prima");
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Memo1.Text(), "uno\r\n");  // a fresh text, not added to what was there
}

}  // namespace
