#include "components/work_in_pieces.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <vector>

namespace components {
namespace {

// Long work with the progress dialog shown from the first piece on.
class RunInPiecesTest : public testing::Test {
 protected:
  void SetUp() override { SetProgressDelay(0); }
  void TearDown() override { SetProgressDelay(500); }
  static QProgressDialog* Dialog() {
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
  }
};

TEST_F(RunInPiecesTest, ShowsABusyCursorAndAModalDialogUntilDone) {
  std::vector<std::size_t> calls;
  const bool done = RunInPieces("Isolamento delle parole...", 30, false, [&](std::size_t from) {
    calls.push_back(from);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    if (from > 0) {
      QProgressDialog* dialog = Dialog();
      EXPECT_NE(dialog, nullptr);
      if (dialog != nullptr) {
        EXPECT_EQ(dialog->labelText(), "Isolamento delle parole...");
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);  // nothing to cancel with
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
  const bool done = RunInPieces("Caricamento del testo...", 100, true, [&](std::size_t from) {
    if (++calls == 2) {
      QProgressDialog* dialog = Dialog();
      EXPECT_NE(dialog, nullptr);
      auto* annulla = dialog == nullptr ? nullptr : dialog->findChild<QPushButton*>();
      EXPECT_NE(annulla, nullptr);
      if (annulla != nullptr) {
        EXPECT_EQ(annulla->text(), "Annulla");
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

}  // namespace
}  // namespace components
