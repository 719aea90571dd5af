/*
 * Drives the file-open dialog without a user: Execute builds the real QFileDialog and hands it to
 * the modal runner a test has installed, whose return code stands for the user's answer. One test
 * shows the dialog, measures its columns and rejects it; the other chooses a name and accepts. The
 * runners work inside Execute, so they leave what they saw in locals for the test body to check.
 */
#include "components/open_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include "components/application.h"

namespace components {
namespace {

class OpenDialogTest : public testing::Test {
 protected:
  // The runners capture locals of the test body by reference, so one left installed would refer to
  // variables that are gone.
  void TearDown() override { Application->SetModalRunner(nullptr); }

  TForm form_;
  TOpenDialog dialog_{form_};
  QTemporaryDir folder_;
};

TEST_F(OpenDialogTest, OpensLargeEnoughForWholeColumnsWithHomeInTheSidebar) {
  ASSERT_TRUE(folder_.isValid());
  QFile(folder_.filePath(QStringLiteral("testo.txt"))).open(QIODevice::WriteOnly);
  dialog_.InitialDir = QFile::encodeName(folder_.path()).toStdString();
  // Shows that the runner reached its end; a rejected Execute alone would not prove that the
  // columns were measured.
  bool checked = false;
  Application->SetModalRunner([&](QDialog& shown) {
    auto& dialog = static_cast<QFileDialog&>(shown);
    dialog.show();
    // The viewport's width is settled only once the show and layout events have run.
    QApplication::processEvents();
    EXPECT_EQ(QDir(dialog.directory()), QDir(folder_.path()));
    EXPECT_TRUE(dialog.sidebarUrls().contains(QUrl::fromLocalFile(QDir::homePath())));
    EXPECT_TRUE(dialog.sidebarUrls().contains(QUrl::fromLocalFile(folder_.path())));
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    EXPECT_NE(tree, nullptr);
    if (tree == nullptr) return int(QDialog::Rejected);
    QHeaderView* header = tree->header();
    const QFontMetrics metrics = header->fontMetrics();
    for (int column = 0; column < header->count(); ++column) {
      const QString title = tree->model()->headerData(column, Qt::Horizontal).toString();
      EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(title))
          << title.toStdString();
    }
    // 1048552 bytes is 24 short of a mebibyte, so it is still written in the smaller unit, with
    // many digits.
    const QString size = QLocale().formattedDataSize(1023 * 1024 + 1000);
    EXPECT_GT(header->sectionSize(1), tree->fontMetrics().horizontalAdvance(size));
    // Every column in view at once: nothing to scroll sideways.
    EXPECT_LE(header->length(), tree->viewport()->width());
    checked = true;
    dialog.hide();
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(dialog_.Execute());
  EXPECT_TRUE(checked);
}

TEST_F(OpenDialogTest, AcceptsANameThatDoesNotExistAndOpensInItsFolderEachTime) {
  ASSERT_TRUE(folder_.isValid());
  dialog_.InitialDir = QFile::encodeName(folder_.path()).toStdString();
  QString opened_in;
  Application->SetModalRunner([&](QDialog& shown) {
    auto& dialog = static_cast<QFileDialog&>(shown);
    opened_in = dialog.directory().absolutePath();
    dialog.setDirectory(QDir::rootPath());  // the user looks elsewhere
    dialog.selectFile(folder_.filePath(QStringLiteral("nuovo.txt")));
    return int(QDialog::Accepted);
  });
  // The first round leaves its dialog at the root, so the second shows that the folder comes from
  // InitialDir again.
  for (int time = 0; time < 2; ++time) {
    ASSERT_TRUE(dialog_.Execute());
    EXPECT_EQ(opened_in, QDir(folder_.path()).absolutePath());
    EXPECT_EQ(dialog_.FileName, QFile::encodeName(folder_.filePath("nuovo.txt")).toStdString());
  }
}

}  // namespace
}  // namespace components
