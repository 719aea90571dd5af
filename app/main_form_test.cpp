#include "app/main_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "components/list_view.h"
#include "components/text_box.h"
#include "components/windows1252_text.h"
#include "components/work_in_pieces.h"
#include "encoding/windows1252.h"
#include "test_support/samples.h"
#include "test_support/write_lock_holder.h"
#include "text_loading/text_file.h"

namespace {

using test_support::AddressSpaceCap;

using components::Application;
using Words = std::vector<std::string>;

// What the memo shows: the bytes of the rows on its screen, a row a line.
std::string ShownText(const components::TMemo& memo) {
  std::string shown;
  for (const components::TextBox::Row& row : memo.Editor()->RowsOnScreen()) {
    if (!shown.empty()) shown += '\n';
    shown += memo.Editor()->Bytes().Sub(row.start, row.end).ToString();
  }
  return shown;
}

class MainFormTest : public testing::Test {
 protected:
  TForm1 form_;
};

TEST_F(MainFormTest, WindowIsLaidOutAsDesigned) {
  QWidget* window = form_.Widget();
  EXPECT_EQ(form_.Caption(), "Lettura e ordinamento di parole in ordine alfabetico");
  form_.Show();
  EXPECT_EQ(window->pos(), QPoint(192, 114));
  EXPECT_EQ(form_.Client()->size(), QSize(623, 335));
  // The client area lies under the menu bar; the window is exactly both.
  EXPECT_EQ(form_.Client()->y(), form_.MainMenu1.Bar()->height());
  EXPECT_EQ(window->size(), QSize(623, 335 + form_.MainMenu1.Bar()->height()));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // fixed size
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_EQ(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
  EXPECT_EQ(window->font().pointSize(), 8);

  struct Place {
    const components::TControl& control;
    QRect geometry;
  };
  for (const Place& p :
       {Place{form_.Memo1, {16, 16, 297, 305}}, Place{form_.Isola, {344, 32, 105, 33}},
        Place{form_.ListBox1, {336, 88, 121, 233}}, Place{form_.Ordina, {488, 32, 105, 33}},
        Place{form_.ListBox2, {480, 88, 121, 233}}}) {
    EXPECT_EQ(p.control.Widget()->geometry(), p.geometry);
  }
  EXPECT_EQ(form_.Isola.Caption(), "Isola parole");
  EXPECT_EQ(form_.Ordina.Caption(), "Ordina ");
  EXPECT_EQ(form_.Memo1.Text(), "");
  EXPECT_TRUE(form_.ListBox1.Items().empty());
  EXPECT_TRUE(form_.ListBox2.Items().empty());
  EXPECT_EQ(form_.Memo1.Editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form_.Memo1.Editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Word wrap at the memo's width, which its text never shows.
  const std::string long_line = "Nel mezzo del cammin di nostra vita mi ritrovai per una selva";
  form_.Memo1.SetText(long_line);
  EXPECT_GT(form_.Memo1.Editor()->RowsOnScreen().size(), 1u);
  EXPECT_EQ(form_.Memo1.Text(), long_line);
}

TEST_F(MainFormTest, MenuHoldsFileWithApriAndEsciWithoutShortcuts) {
  const QList<QAction*> top = form_.MainMenu1.Bar()->actions();
  ASSERT_EQ(top.size(), 1);
  EXPECT_EQ(top[0]->text(), "File");
  const QList<QAction*> items = top[0]->menu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), "Apri...");
  EXPECT_EQ(items[1]->text(), "Esci");
  for (QAction* item : items) EXPECT_TRUE(item->shortcut().isEmpty());
}

TEST_F(MainFormTest, TabMovesThroughTheControlsInOrder) {
  form_.Show();
  QApplication::setActiveWindow(form_.Widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.Widget()));
  form_.Memo1.Widget()->setFocus();
  const std::vector<const components::TControl*> order = {
      &form_.Isola, &form_.ListBox1, &form_.Ordina, &form_.ListBox2, &form_.Memo1};
  for (const components::TControl* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next->Widget());
  }
  EXPECT_EQ(form_.Memo1.Text(), "");  // the memo took no tab character
}

TEST_F(MainFormTest, IsolaListsTypedWordsEachTimeItIsPressed) {
  QTest::keyClicks(form_.Memo1.Editor(), "Nel mezzo del cammin");
  QTest::keyClick(form_.Memo1.Editor(), Qt::Key_Return);
  QTest::keyClicks(form_.Memo1.Editor(), "di nostra vita, l");
  form_.Memo1.Editor()->Insert(QString::fromUtf8("’"));  // QTest types ASCII only
  QTest::keyClicks(form_.Memo1.Editor(), "ultima");
  QTest::mouseClick(form_.Isola.Widget(), Qt::LeftButton);
  const Words once = {"mezzo", "cammin", "nostra", "ultima"};
  EXPECT_EQ(form_.ListBox1.Items().ToVector(), once);
  QTest::mouseClick(form_.Isola.Widget(), Qt::LeftButton);
  Words twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(form_.ListBox1.Items().ToVector(), twice);
  EXPECT_EQ(form_.ListBox1.View()->RowCount(), 8);
  EXPECT_TRUE(form_.ListBox2.Items().empty());
}

TEST_F(MainFormTest, OrdinaOrdersTheWordListOnce) {
  form_.Memo1.SetText("Notte albero, notte Casale.\r\n");
  form_.Isola.Click();
  QTest::mouseClick(form_.Ordina.Widget(), Qt::LeftButton);
  EXPECT_EQ(form_.ListBox2.Items().ToVector(), (Words{"albero", "Casale", "Notte"}));
  form_.Ordina.Click();
  EXPECT_EQ(form_.ListBox2.Items().ToVector(), (Words{"albero", "Casale", "Notte"}));
  EXPECT_EQ(form_.ListBox1.Items().size(), 4u);
}

// The real error box, not a stand-in: shown modally, read and closed by a
// timer while the handler's failure is being displayed.
TEST_F(MainFormTest, AFailingCommandShowsOneErrorBoxAndTheWindowStaysUsable) {
  form_.Show();
  form_.Ordina.OnClick = [](components::TObject*) { throw std::runtime_error("File not found"); };
  int boxes = 0;
  QString text, caption;
  std::function<void()> close_box = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      QTimer::singleShot(10, close_box);
      return;
    }
    ++boxes;
    text = box->text();
    caption = box->windowTitle();
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons()[0]->click();
  };
  QTimer::singleShot(0, close_box);
  QTest::mouseClick(form_.Ordina.Widget(), Qt::LeftButton);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(text, "File not found.");
  EXPECT_EQ(caption, "main_form_test");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  form_.Memo1.SetText("ancora qui");
  QTest::mouseClick(form_.Isola.Widget(), Qt::LeftButton);
  EXPECT_EQ(form_.ListBox1.Items().ToVector(), (Words{"ancora"}));
}

QString MakeFile(const QString& dir, const QString& name, const QByteArray& bytes) {
  QFile file(QDir(dir).filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

// "Apri..." with the file dialog answered by the test: it checks how the
// dialog was set up, then picks `file_to_pick_` or cancels.
class OpenFileTest : public MainFormTest {
 protected:
  struct Box {
    QString caption, text;
  };

  void SetUp() override {
    dir_ =
        QDir::temp().filePath("parole-open-" + QString::number(QCoreApplication::applicationPid()));
    QDir().mkpath(dir_);
    Application->SetModalRunner([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes_.push_back({box->windowTitle(), box->text()});
        return int(QMessageBox::Ok);
      }
      auto& files = dynamic_cast<QFileDialog&>(dialog);
      ++dialogs_;
      EXPECT_EQ(files.directory().absolutePath() + "/",
                QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + "/");
      EXPECT_EQ(files.fileMode(), QFileDialog::AnyFile);  // names that do not exist too
      EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
      EXPECT_TRUE(files.testOption(QFileDialog::DontUseNativeDialog));
      EXPECT_TRUE(files.nameFilters().size() <= 1 &&
                  files.nameFilters().value(0, "*").contains("*"));
      if (file_to_pick_.isEmpty()) return int(QDialog::Rejected);
      files.selectFile(file_to_pick_);
      return int(QDialog::Accepted);
    });
  }
  void TearDown() override {
    Application->SetModalRunner(nullptr);
    QDir(dir_).removeRecursively();
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    return MakeFile(dir_, name, bytes);
  }
  void Open(const QString& file) {
    file_to_pick_ = file;
    form_.Apri1.Click();
  }

  QString dir_, file_to_pick_;
  int dialogs_ = 0;
  std::vector<Box> boxes_;
};

TEST_F(OpenFileTest, LoadsTheChosenFileAndASecondLoadReplacesIt) {
  Open(Write("primo.txt", "uno\ndue"));
  EXPECT_EQ(form_.Memo1.Text(), "uno\r\ndue\r\n");
  Open(Write("secondo.txt", "citt\xc3\xa0\r\n"));  // UTF-8 on disk
  EXPECT_EQ(form_.Memo1.Text(), "citt\xe0\r\n");
  EXPECT_EQ(dialogs_, 2);
  EXPECT_TRUE(boxes_.empty());
  form_.Isola.Click();
  EXPECT_EQ(form_.ListBox1.Items().ToVector(), (Words{"citt\xe0"}));
}

TEST_F(OpenFileTest, CancellingChangesNothing) {
  Open(Write("primo.txt", "testo caricato\n"));
  form_.Memo1.Editor()->Insert(u"e scritto");
  const std::string before(form_.Memo1.Text());
  Open("");
  EXPECT_EQ(form_.Memo1.Text(), before);
  EXPECT_EQ(dialogs_, 2);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(OpenFileTest, AMissingFileShowsOneErrorBoxAndKeepsTheMemo) {
  form_.Memo1.SetText("da tenere");
  Open(QDir(dir_).filePath("manca.txt"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "File not found.");
  EXPECT_EQ(boxes_[0].caption, "main_form_test");
  EXPECT_EQ(form_.Memo1.Text(), "da tenere");

  Open(QDir(dir_).filePath("manca/testo.txt"));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Invalid filename.");
  EXPECT_EQ(form_.Memo1.Text(), "da tenere");
}

// Every kind of bad file, through the real window: one error box with the
// run-time's message, or a correct load; never a hang or a changed memo.
struct BadFileCase {
  const char* name;
  std::function<QString(const QString& dir)> make;  // answers the path to pick
  QString shown;                                    // empty: loads
  friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
};

// The process that holds a file for writing in the HeldForWriting case.
std::unique_ptr<test_support::WriteLockHolder> lock_holder;

class BadFileTest : public OpenFileTest, public testing::WithParamInterface<BadFileCase> {
 protected:
  void TearDown() override {
    lock_holder.reset();
    OpenFileTest::TearDown();
  }
};

TEST_P(BadFileTest, ShowsOneErrorBoxAndKeepsTheMemo) {
  form_.Memo1.SetText("intatto");
  Open(GetParam().make(dir_));
  if (GetParam().shown.isEmpty()) {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_NE(form_.Memo1.Text(), "intatto");
    return;
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, GetParam().shown);
  EXPECT_EQ(form_.Memo1.Text(), "intatto");
  EXPECT_EQ(ShownText(form_.Memo1), "intatto");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFileTest,
    testing::Values(
        BadFileCase{"MissingFile", [](const QString& d) { return QDir(d).filePath("manca.txt"); },
                    "File not found."},
        BadFileCase{"MissingFolder",
                    [](const QString& d) { return QDir(d).filePath("manca/testo.txt"); },
                    "Invalid filename."},
        BadFileCase{"FileUsedAsFolder",
                    [](const QString& d) { return MakeFile(d, "file.txt", "x") + "/testo.txt"; },
                    "Invalid filename."},
        BadFileCase{"Directory", [](const QString& d) { return d; }, "File access denied."},
        BadFileCase{"Fifo",
                    [](const QString& d) {
                      const QString fifo = QDir(d).filePath("fifo");
                      ::mkfifo(QFile::encodeName(fifo).constData(), 0644);
                      return fifo;
                    },
                    "File access denied."},
        BadFileCase{"DevZero", [](const QString&) { return QString("/dev/zero"); },
                    "File access denied."},
        BadFileCase{"TooLarge",
                    [](const QString& d) {
                      // Sparse: it takes no disk space.
                      QFile file(QDir(d).filePath("enorme.txt"));
                      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                      EXPECT_TRUE(file.resize(qint64{1} << 31));  // one past INT_MAX
                      return file.fileName();
                    },
                    "Out of memory."},
        BadFileCase{"HeldForWriting",
                    [](const QString& d) {
                      const QString path = MakeFile(d, "aperto.txt", "in scrittura\n");
                      lock_holder = std::make_unique<test_support::WriteLockHolder>(
                          QFile::encodeName(path).toStdString());
                      EXPECT_TRUE(lock_holder->holds());
                      return path;
                    },
                    "I/O error 32."},
        BadFileCase{"BinaryLoads",
                    [](const QString& d) {
                      return MakeFile(d, "bin", QByteArray("\0\x01\xff\x80\r\n", 6));
                    },
                    ""}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// Root reads any file, so this case runs in a child that gives root up
// before it presses "Apri...".
TEST_F(OpenFileTest, AFileWithoutReadPermissionShowsAccessDenied) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QString file = Write("segreto.txt", "segreto\n");
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(3);
        form_.Memo1.SetText("intatto");
        Open(file);
        const bool shown = boxes_.size() == 1 && boxes_[0].text == "File access denied.";
        std::exit(shown && form_.Memo1.Text() == "intatto" ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// Drops `mime` on the memo as a window system would, and answers whether
// the memo took the drop.
bool SendDrop(TForm1& form, QMimeData* mime) {
  QWidget* viewport = form.Memo1.Editor()->viewport();
  const QPointF at(10, 10);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}

// The same, then the turn of the event loop that follows the drop, where a
// dropped file's load runs.
void DropOnMemo(TForm1& form, QMimeData* mime) {
  SendDrop(form, mime);
  QCoreApplication::processEvents();
}

// A load when memory has run out, in a child whose address space is capped
// just above what it uses: not even the thread that reads the file can start.
// One error box says so, and the memo keeps what it showed and held.
TEST_F(OpenFileTest, ALoadWithoutMemoryShowsOutOfMemoryAndKeepsTheMemo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QString file = Write("grande.txt", QByteArray(8 << 20, 'a'));
  EXPECT_EXIT(
      {
        form_.Memo1.SetText("intatto\r\n");
        QMimeData one;
        one.setUrls({QUrl::fromLocalFile(file)});
        form_.Memo1.Editor()->viewport()->grab();  // all that painting needs is in place
        {
          const AddressSpaceCap cap(std::size_t{4} << 20);
          if (!cap.Holds()) std::exit(3);
          DropOnMemo(form_, &one);
        }
        const bool shown = boxes_.size() == 1 && boxes_[0].text == "Out of memory.";
        if (!shown)
          std::fprintf(stderr, "%s\n", boxes_.empty() ? "no box" : qPrintable(boxes_[0].text));
        std::exit(shown && form_.Memo1.Text() == "intatto\r\n" ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// A file over the former 1 GiB bound is taken, not refused for its size: in a
// child with room for threads but not for the file's bytes, the load runs out
// of memory, says so once and keeps the memo. (Sparse: no disk space.)
TEST_F(OpenFileTest, AFileLargerThanMemoryLeftShowsOutOfMemoryAndKeepsTheMemo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QFile big(QDir(dir_).filePath("grandissimo.txt"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(qint64{3} << 29));  // 1.5 GiB
  big.close();
  EXPECT_EXIT(
      {
        form_.Memo1.SetText("intatto\r\n");
        form_.Memo1.Editor()->viewport()->grab();
        {
          const AddressSpaceCap cap(std::size_t{256} << 20);
          if (!cap.Holds()) std::exit(3);
          Open(big.fileName());
        }
        const bool shown = boxes_.size() == 1 && boxes_[0].text == "Out of memory.";
        if (!shown)
          std::fprintf(stderr, "%s\n", boxes_.empty() ? "no box" : qPrintable(boxes_[0].text));
        std::exit(shown && form_.Memo1.Text() == "intatto\r\n" ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(OpenFileTest, DroppingOneFileLoadsItAsApriWould) {
  const QString file = Write("trascinato.txt", "citt\xc3\xa0\nfine");
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(file)});
  DropOnMemo(form_, &one);
  EXPECT_EQ(form_.Memo1.Text(), "citt\xe0\r\nfine\r\n");

  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(Write("a.txt", "primo")),
               QUrl::fromLocalFile(Write("b.txt", "secondo"))});
  DropOnMemo(form_, &two);
  EXPECT_EQ(form_.Memo1.Text(), "citt\xe0\r\nfine\r\n");  // several files: nothing changes

  QMimeData missing;
  missing.setUrls({QUrl::fromLocalFile(QDir(dir_).filePath("manca.txt"))});
  DropOnMemo(form_, &missing);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "File not found.");
  EXPECT_EQ(form_.Memo1.Text(), "citt\xe0\r\nfine\r\n");
  EXPECT_EQ(dialogs_, 0);  // no file dialog on the way

  QMimeData text;
  text.setText("testo trascinato");
  form_.Memo1.SetText("");
  DropOnMemo(form_, &text);
  EXPECT_EQ(form_.Memo1.Text(), "testo trascinato");
}

// A name from an older system, not valid UTF-8: its bytes come from the URL.
TEST_F(OpenFileTest, DroppingAFileWhoseNameIsNotUtf8LoadsIt) {
  const QByteArray folder = QFile::encodeName(dir_);
  const QByteArray path = folder + "/citt\xe9.txt";
  FILE* file = std::fopen(path.constData(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("vecchio sistema\n", file);
  std::fclose(file);
  QMimeData one;
  // As a file manager puts it: every byte that is not plain ASCII percent-encoded.
  one.setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
  DropOnMemo(form_, &one);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0].text.toStdString());
  EXPECT_EQ(form_.Memo1.Text(), "vecchio sistema\r\n");
}

// The drop only takes the file's name and is over before the load starts,
// which the next turn of the event loop runs, as a command of its own.
TEST_F(OpenFileTest, ADropIsOverBeforeItsFileLoads) {
  const QString file = Write("trascinato.txt", "caricato\n");
  form_.Memo1.SetText("prima\r\n");
  bool dropping = false, loaded_during_the_drop = false, busy_when_loading = false;
  int loads = 0;
  const components::TDropFileEvent load = form_.Memo1.OnDropFile;
  form_.Memo1.OnDropFile = [&](components::TObject* sender, const std::string& path) {
    ++loads;
    loaded_during_the_drop = dropping;
    busy_when_loading = components::Busy();
    load(sender, path);
  };
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(file)});
  dropping = true;
  EXPECT_TRUE(SendDrop(form_, &one));
  dropping = false;
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(form_.Memo1.Text(), "prima\r\n");
  QCoreApplication::processEvents();
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(loaded_during_the_drop);
  EXPECT_TRUE(busy_when_loading);
  EXPECT_EQ(form_.Memo1.Text(), "caricato\r\n");

  // A load that comes due while another command runs is dropped with it.
  form_.Memo1.SetText("parola lunga\r\n");
  EXPECT_TRUE(SendDrop(form_, &one));
  form_.Isola.Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(form_.Memo1.Text(), "parola lunga\r\n");
  EXPECT_EQ(form_.ListBox1.Items().ToVector(), (Words{"parola", "lunga"}));
}

TEST_F(OpenFileTest, NothingIsDroppedWhileACommandRuns) {
  const QString file = Write("trascinato.txt", "caricato\n");
  form_.Memo1.SetText("parola lunga\r\n");
  bool dropped_during_work = false;
  components::RunInPieces("Isolamento delle parole...", 2, false, [&](std::size_t done) {
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(file)});
    DropOnMemo(form_, &one);
    dropped_during_work = form_.Memo1.Text() != "parola lunga\r\n";
    return done + 1;
  });
  EXPECT_FALSE(dropped_during_work);
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(file)});
  DropOnMemo(form_, &one);  // and once the work is done, it is
  EXPECT_EQ(form_.Memo1.Text(), "caricato\r\n");
}

// Clicks on "Isola parole" made while it runs are not carried out afterwards.
TEST_F(MainFormTest, ClicksDuringACommandAreNotReplayed) {
  form_.Memo1.SetText("parola lunga\r\n");
  form_.Show();
  QWidget* isola = form_.Isola.Widget();
  auto post_click = [isola] {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(
          isola,
          new QMouseEvent(type, QPointF(5, 5), isola->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier));
    }
  };
  post_click();  // queued before the command: carried out
  QCoreApplication::processEvents();
  ASSERT_EQ(form_.ListBox1.Items().size(), 2u);
  form_.Isola.OnClick = [&](components::TObject* sender) {
    post_click();
    post_click();
    form_.IsolaClick(sender);
  };
  form_.Isola.Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(form_.ListBox1.Items().size(), 4u);  // once more, not three times
}

TEST_F(MainFormTest, ListsCopyTheCurrentItemAndSearchAsYouType) {
  form_.Memo1.SetText("Albero casale Cascina citt\xe0 cosmo\r\n");
  form_.Isola.Click();
  components::ListView* view = form_.ListBox1.View();
  form_.Show();
  QApplication::setActiveWindow(form_.Widget());
  view->setFocus();
  QTest::keyClicks(view, "cas");  // case ignored, as list boxes do
  EXPECT_EQ(view->CurrentRow(), 1);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "casale");
  view->KeyboardSearch(QString());  // a new search, as after a pause in typing
  QTest::keyClicks(view, "CIT");
  EXPECT_EQ(view->CurrentRow(), 3);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("città"));
}

// A text of many lines, longer than the pieces a load is cut into.
std::string ManyLines(const char* line_end, int lines = 40'000) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "riga numero " + std::to_string(i) + line_end;
  return text;
}

// Equality of long texts, without a diff of megabytes on failure.
testing::AssertionResult SameText(std::string_view actual, std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << (a - actual.begin());
}

// "Mostra nel testo" driven as a user drives it: an item of a list made
// current, Enter pressed in the list. Boxes are answered by the test.
class ShowInTextTest : public MainFormTest {
 protected:
  struct Box {
    QMessageBox::Icon icon;
    QString text;
  };
  void SetUp() override {
    Application->SetModalRunner([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        boxes_.push_back({box->icon(), box->text()});
      return int(QMessageBox::Ok);
    });
    form_.Show();
    QApplication::setActiveWindow(form_.Widget());
  }
  void TearDown() override { Application->SetModalRunner(nullptr); }

  // Enter on the item at `row` of `list`, the list focused.
  void Enter(components::TListBox& list, int row) {
    list.View()->setFocus();
    list.View()->SetCurrentRow(row);
    QTest::keyClick(list.View(), Qt::Key_Return);
  }
  std::pair<std::size_t, std::size_t> Selected() const {
    return {form_.Memo1.Editor()->Anchor(), form_.Memo1.Editor()->Caret()};
  }

  std::vector<Box> boxes_;
};

struct ShowCase {
  const char* name;
  std::string text;
  std::string word;
  std::pair<std::size_t, std::size_t> before;  // the selection: anchor, caret
  std::pair<std::size_t, std::size_t> after;
};

TEST_F(ShowInTextTest, SelectsTheNextWholeWordAfterTheSelectionAndKeepsTheFocus) {
  const std::vector<ShowCase> cases = {
      {"at the text's start", "parola e altro", "PAROLA", {0, 0}, {0, 6}},
      {"at the text's end", "altro parola", "parola", {0, 0}, {6, 12}},
      {"not inside longer words",
       "parolaccia riparola paroladi parola.",
       "parola",
       {0, 0},
       {29, 35}},
      {"after a line break, before another", "prima\r\nparola\r\n", "parola", {0, 0}, {7, 13}},
      {"case folded both ways", "xx ParolA", "pArOla", {0, 0}, {3, 9}},
      {"accented letters keep their case", "\xc8stato \xe8stato", "\xe8stato", {0, 0}, {7, 13}},
      {"beside the right single quote", "l\x92parola", "parola", {0, 0}, {2, 8}},
      {"after the selection", "parola parola", "parola", {0, 6}, {7, 13}},
      {"after a selection made backwards", "parola parola", "parola", {6, 0}, {7, 13}},
      {"round past the end", "parola parola", "parola", {7, 13}, {0, 6}},
      {"the only one, the caret inside it", "xx parola", "parola", {5, 5}, {3, 9}},
  };
  for (const ShowCase& c : cases) {
    form_.Memo1.SetText(c.text);
    form_.Memo1.Editor()->SetSelection(c.before.first, c.before.second);
    form_.ListBox1.AddItem(c.word);
    Enter(form_.ListBox1, form_.ListBox1.View()->RowCount() - 1);
    EXPECT_EQ(Selected(), c.after) << c.name;
    EXPECT_EQ(QApplication::focusWidget(), form_.ListBox1.View()) << c.name;
  }
  EXPECT_TRUE(boxes_.empty());
}

// Enter again and again goes from one place to the next and round, from
// either list; the ordered list finds its word whatever its case there.
TEST_F(ShowInTextTest, EnterAgainGoesOnToTheNextOccurrenceAndRound) {
  form_.Memo1.SetText("Notte e albero, notte.\r\nNOTTE\r\n");
  form_.Isola.Click();
  form_.Ordina.Click();
  ASSERT_EQ(form_.ListBox2.Items().ToVector(), (Words{"albero", "Notte"}));
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {
      {0, 5}, {16, 21}, {24, 29}, {0, 5}};
  Enter(form_.ListBox2, 1);
  EXPECT_EQ(Selected(), expected[0]);
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(form_.ListBox2.View(), Qt::Key_Return);  // no setFocus in between
    EXPECT_EQ(Selected(), expected[i]) << "Enter " << i + 1;
    EXPECT_EQ(QApplication::focusWidget(), form_.ListBox2.View());
  }
  // A double-click on an item of the word list: the next "albero".
  QTest::mouseDClick(form_.ListBox1.View()->viewport(), Qt::LeftButton, {},
                     form_.ListBox1.View()->RowRect(1).center());
  EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{8, 14}));
  EXPECT_TRUE(boxes_.empty());
}

// The text changed since the list was made: the word is nowhere.
TEST_F(ShowInTextTest, AWordNoLongerInTheTextIsSaidAndNothingChanges) {
  form_.Memo1.SetText("parola parola\r\n");
  form_.Isola.Click();
  form_.Memo1.SetText("parolaccia, riparola; 2parolai\r\n");
  form_.Memo1.Editor()->SetSelection(2, 5);
  Enter(form_.ListBox1, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[0].text, "Parola non trovata nel testo.");
  EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{2, 5}));
  EXPECT_EQ(form_.Memo1.Text(), "parolaccia, riparola; 2parolai\r\n");
  EXPECT_EQ(QApplication::focusWidget(), form_.ListBox1.View());
}

// Typing leaves the box's bytes in two pieces, split where the typing was: a
// word typed in the middle straddles the split, and is found whole.
TEST_F(ShowInTextTest, FindsAWordThatStraddlesTheBoxsGap) {
  form_.Memo1.SetText("xx parla yy\r\n");
  form_.Memo1.Editor()->SetSelection(6, 6);
  QTest::keyClicks(form_.Memo1.Editor(), "o");
  // (Text() would close the gap: the pieces are read as they lie.)
  const text_editing::ByteSpan pieces = form_.Memo1.Editor()->Document().All();
  ASSERT_TRUE(pieces == "xx parola yy\r\n");
  ASSERT_GT(pieces.head.size(), 3u);
  ASSERT_LT(pieces.head.size(), 9u);
  form_.ListBox1.AddItem("parola");
  form_.Memo1.Editor()->SetSelection(0, 0);
  Enter(form_.ListBox1, 0);
  EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{3, 9}));
}

// A text too long to search on the window's thread is searched on another,
// with the same answers.
TEST_F(ShowInTextTest, ALongTextIsSearchedToItsEnd) {
  std::string text = ManyLines("\r\n", 400'000);  // some 8 MB
  ASSERT_GT(text.size(), std::size_t{6} << 20);
  const std::size_t last = text.size();
  text += "Ultimissima\r\n";
  form_.Memo1.SetText(text);
  form_.ListBox1.AddItem("ULTIMISSIMA");
  form_.ListBox1.AddItem("assente");
  Enter(form_.ListBox1, 0);
  EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{last, last + 11}));
  QTest::keyClick(form_.ListBox1.View(), Qt::Key_Return);  // round to itself
  EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{last, last + 11}));
  Enter(form_.ListBox1, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Parola non trovata nel testo.");
  EXPECT_EQ(Selected(), (std::pair<std::size_t, std::size_t>{last, last + 11}));
}

// Each ordered item keeps the count its own "Ordina " gave it: how many
// times its key stood in the whole word list then.
TEST_F(MainFormTest, OrderedItemsKeepTheCountsOfTheirOwnOrdering) {
  components::ListView* ordered = form_.ListBox2.View();
  form_.Memo1.SetText("Notte albero notte casale\r\n");
  form_.Isola.Click();
  form_.Ordina.Click();
  form_.Memo1.SetText("barca Albero BARCA NOTTE zanzara\r\n");
  form_.Isola.Click();
  form_.Ordina.Click();
  struct Item {
    std::string word;
    QString count;
  };
  const std::vector<Item> expected = {{"albero", "1 volta"},
                                      {"casale", "1 volta"},
                                      {"Notte", "2 volte"},
                                      {"barca", "2 volte"},
                                      {"zanzara", "1 volta"}};
  ASSERT_EQ(ordered->RowCount(), 5);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(ordered);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(form_.ListBox2.Items()[row], expected[row].word);
    EXPECT_EQ(list->child(row)->text(QAccessible::Description), expected[row].count) << row;
  }
  ordered->CopyAllWithCounts();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "albero\t1\ncasale\t1\nNotte\t2\nbarca\t2\nzanzara\t1\n");
  // The word list counts nothing.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form_.ListBox1.View())
                ->child(0)
                ->text(QAccessible::Description),
            "");
}

TEST_F(MainFormTest, ControlsHaveAccessibleNames) {
  EXPECT_EQ(form_.Memo1.Widget()->accessibleName(), "Testo");
  EXPECT_EQ(form_.ListBox1.Widget()->accessibleName(), "Parole");
  EXPECT_EQ(form_.ListBox2.Widget()->accessibleName(), "Parole in ordine alfabetico");
}

TEST_F(OpenFileTest, ALongLoadGivesTheWholeTextAndNothingToUndo) {
  components::SetProgressDelay(0);
  Open(Write("lungo.txt", QByteArray::fromStdString(ManyLines("\n"))));
  components::SetProgressDelay(500);
  const std::string expected = ManyLines("\r\n");
  EXPECT_TRUE(SameText(form_.Memo1.Text(), expected));
  // What the box shows at its top: the first lines.
  EXPECT_EQ(form_.Memo1.Editor()->RowsOnScreen().front().end, expected.find('\r'));
  EXPECT_FALSE(form_.Memo1.Editor()->Document().CanUndo());
  form_.Memo1.Editor()->Insert(u"x");  // the memo stays editable
  EXPECT_TRUE(SameText(form_.Memo1.Text(), "x" + expected));
}

// Presses each button and each menu entry of the window through its
// accessible action, as a screen reader, voice control or desktop automation
// does, and waits until each press has been delivered: a button's click comes
// from a timer (QAbstractButton::animateClick), a menu entry's at once.
void PressEverythingAccessibly(TForm1& form) {
  for (components::TButton* button : {&form.Isola, &form.Ordina}) {
    auto* widget = qobject_cast<QAbstractButton*>(button->Widget());
    QSignalSpy clicked(widget, &QAbstractButton::clicked);
    QAccessibleInterface* pressable = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(pressable->actionInterface(), nullptr);
    pressable->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Only a guard against a hang: the click is the event waited for.
    EXPECT_TRUE(clicked.wait(60'000)) << button->Caption();
  }
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form.File1.Menu());
  ASSERT_EQ(menu->childCount(), 2);
  for (int i = 0; i < menu->childCount(); ++i) {
    ASSERT_NE(menu->child(i)->actionInterface(), nullptr);
    menu->child(i)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
}

// Each long command, and during it every button and menu entry pressed
// through accessibility: none of those presses is carried out, then or
// afterwards. (A click or key cannot reach the window meanwhile; a press
// through accessibility is no input, and comes through Dispatch alone.)
TEST_F(OpenFileTest, NoCommandStartsWhileAnotherRunsWhateverPressesIt) {
  int quits = 0;
  form_.Esci1.OnClick = [&](components::TObject*) { ++quits; };  // and not Halt
  // Some 9 MB: the search runs on a thread of its own, as the other
  // commands' work does.
  std::string text;
  const std::size_t lines = 600'000;
  for (std::size_t i = 0; i < lines; ++i) text += "parola numero\r\n";
  const std::size_t words = 2 * lines;
  const QString file = Write("lungo.txt", QByteArray::fromStdString(text));
  auto state = [&] {
    return std::tuple(form_.ListBox1.Items().size(), form_.ListBox2.Items().size(),
                      form_.Memo1.Editor()->Document().All().size(), dialogs_, boxes_.size(),
                      quits);
  };
  struct Command {
    const char* name;
    std::function<void()> start;
  };
  const std::vector<Command> commands = {
      {"a load", [&] { Open(file); }},
      {"Isola parole", [&] { form_.Isola.Click(); }},
      {"Ordina ", [&] { form_.Ordina.Click(); }},
      {"Mostra nel testo",
       [&] {
         form_.ListBox2.View()->SetCurrentRow(0);
         form_.ListBox2.View()->ShowInText();
       }},
  };
  for (const Command& command : commands) {
    bool pressed = false;
    // Queued before the command starts: it comes due in the command's first
    // turn of the event loop, while its work runs or, for work done before
    // the first turn, as the command ends.
    QMetaObject::invokeMethod(
        form_.Widget(),
        [&] {
          pressed = true;
          EXPECT_TRUE(components::Busy()) << command.name;
          const auto before = state();
          PressEverythingAccessibly(form_);
          EXPECT_EQ(state(), before) << command.name;
        },
        Qt::QueuedConnection);
    const int dialogs = dialogs_;
    command.start();
    EXPECT_TRUE(pressed) << command.name;
    EXPECT_EQ(dialogs_, dialogs + (command.name == std::string("a load") ? 1 : 0));
    QCoreApplication::processEvents();  // nothing was kept for later either
  }
  // Each command ran once, as if nothing had been pressed.
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(SameText(form_.Memo1.Text(), text));
  EXPECT_EQ(form_.ListBox1.Items().size(), words);
  EXPECT_EQ(form_.ListBox2.Items().ToVector(), (Words{"numero", "parola"}));
  EXPECT_EQ(form_.Memo1.Editor()->Anchor(), 7u);  // the first "numero"
  EXPECT_TRUE(boxes_.empty());
  // And presses come through again once no command runs.
  PressEverythingAccessibly(form_);
  EXPECT_EQ(form_.ListBox1.Items().size(), 2 * words);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(dialogs_, 2);
}

// A load held at a chosen stage through the loader's check hook: at the
// stage's second check (after its first step) and at every check after it,
// the loading thread waits until the test lets it go on, meanwhile the
// window's thread runs. What the checks saw after that is kept.
class HeldLoad {
 public:
  explicit HeldLoad(text_loading::LoadStage stage) : stage_(stage) {
    text_loading::SetLoadCheckHook([this](text_loading::LoadStage at) {
      std::unique_lock lock(mutex_);
      if (released_) {
        after_release_.push_back(at);
        return;
      }
      if (at != stage_ || ++seen_ < 2) return;
      held_ = true;
      // No longer than any machine could take to let it go, for a test that fails.
      released_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    });
  }
  ~HeldLoad() { text_loading::SetLoadCheckHook(nullptr); }
  HeldLoad(const HeldLoad&) = delete;
  HeldLoad& operator=(const HeldLoad&) = delete;

  bool Held() {
    const std::lock_guard lock(mutex_);
    return held_;
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    released_changed_.notify_all();
  }
  // Whether no check after the release was in a later stage.
  bool WentNoFurther() {
    const std::lock_guard lock(mutex_);
    return std::all_of(after_release_.begin(), after_release_.end(),
                       [this](text_loading::LoadStage at) { return at <= stage_; });
  }

 private:
  const text_loading::LoadStage stage_;
  std::mutex mutex_;
  std::condition_variable released_changed_;
  bool held_ = false, released_ = false;
  int seen_ = 0;
  std::vector<text_loading::LoadStage> after_release_;
};

constexpr text_loading::LoadStage kLoadStages[] = {
    text_loading::LoadStage::kOpening,      text_loading::LoadStage::kReading,
    text_loading::LoadStage::kConverting,   text_loading::LoadStage::kEndOfText,
    text_loading::LoadStage::kCuttingLines, text_loading::LoadStage::kIndexing};

// A file whose load goes through every stage, each in several steps: some
// mebibytes of UTF-8 with LF line ends and now and then a lone CR.
QByteArray EveryStageFile() {
  QByteArray bytes;
  for (int line = 0; bytes.size() < (6 << 20); ++line) {
    bytes +=
        "citt\xc3\xa0 numero " + QByteArray::number(line) + (line % 1000 == 0 ? "\r\r\n" : "\n");
  }
  return bytes;
}

// Loads through "Apri..." held at each stage in turn, the progress dialog
// shown at once.
class HeldLoadTest : public OpenFileTest {
 protected:
  void SetUp() override {
    OpenFileTest::SetUp();
    components::SetProgressDelay(0);
    file_ = Write("lungo.txt", EveryStageFile());
  }
  void TearDown() override {
    components::SetProgressDelay(500);
    OpenFileTest::TearDown();
  }
  static QProgressDialog* Dialog() {
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
  }

  QString file_;
};

// "Annulla" or Escape while the load is held in any stage: the load goes no
// further, and the memo keeps its text, its selection and its undo steps.
TEST_F(HeldLoadTest, CancellingInAnyStageStopsTheLoadAndKeepsTheMemo) {
  components::TextBox& box = *form_.Memo1.Editor();
  for (std::size_t i = 0; i < std::size(kLoadStages); ++i) {
    const bool by_escape = i % 2 == 1;
    SCOPED_TRACE(testing::Message() << "stage " << i << (by_escape ? ", Escape" : ", Annulla"));
    form_.Memo1.SetText("prima riga\r\n");
    box.SetSelection(12, 12);
    box.Insert(u"scritta");
    box.SetSelection(2, 5);
    HeldLoad held(kLoadStages[i]);
    bool pressed = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
      QProgressDialog* dialog = Dialog();
      if (pressed || !held.Held() || dialog == nullptr) return;
      pressed = true;
      EXPECT_EQ(dialog->labelText(), "Caricamento del testo...");
      if (by_escape) {
        QTest::keyClick(dialog, Qt::Key_Escape);
      } else {
        auto* annulla = dialog->findChild<QPushButton*>();
        ASSERT_NE(annulla, nullptr);
        EXPECT_EQ(annulla->text(), "Annulla");
        annulla->click();
      }
      held.Release();
    });
    presser.start(1);
    Open(file_);
    presser.stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(held.WentNoFurther());
    EXPECT_EQ(form_.Memo1.Text(), "prima riga\r\nscritta");
    EXPECT_EQ(box.Anchor(), 2u);
    EXPECT_EQ(box.Caret(), 5u);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(components::Busy());
    ASSERT_TRUE(box.Document().CanUndo());
    box.Undo();
    EXPECT_EQ(form_.Memo1.Text(), "prima riga\r\n");
  }
  EXPECT_EQ(ShownText(form_.Memo1), "prima riga\n");
  EXPECT_TRUE(boxes_.empty());
}

// The bar follows the load: held in each stage in turn, it shows more than
// it did in the stage before; let go, the load ends with the whole text.
TEST_F(HeldLoadTest, TheProgressBarMovesOnWithEveryStage) {
  std::vector<int> shown;
  for (const text_loading::LoadStage stage : kLoadStages) {
    HeldLoad held(stage);
    int ticks_held = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      QProgressDialog* dialog = Dialog();
      if (ticks_held == 3 || !held.Held() || dialog == nullptr) return;
      // Some turns of the event loop after the load stopped, the bar shows
      // where it stopped.
      if (++ticks_held < 3) return;
      shown.push_back(dialog->value());
      EXPECT_EQ(dialog->maximum() - dialog->minimum(), 1000);
      held.Release();
    });
    watcher.start(1);
    Open(file_);
  }
  ASSERT_EQ(shown.size(), std::size(kLoadStages));
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GT(shown[i], shown[i - 1]) << "stage " << i;
  }
  EXPECT_LT(shown.back(), 1000);
  EXPECT_TRUE(SameText(form_.Memo1.Text(), text_loading::CutLines(encoding::Utf8ToWindows1252(
                                               EveryStageFile().toStdString()))));
  EXPECT_TRUE(boxes_.empty());
}

class EndingTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndingTest, EsciEndsTheProgramWithExitCodeZero) {
  EXPECT_EXIT(
      {
        auto& form = Application->CreateForm<TForm1>();
        QTimer::singleShot(0, [&] {
          form.Esci1.Click();
          std::exit(3);  // not reached: Esci ends the program on the spot
        });
        Application->Run();
        std::exit(4);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(EndingTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  EXPECT_EXIT(
      {
        auto& form = Application->CreateForm<TForm1>();
        QTimer::singleShot(0, [&] { form.Close(); });
        std::exit(Application->Run() == 0 && !form.Widget()->isVisible() ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// The program ends, by SIGTERM (a session's end) or by the window's close
// box, during a dropped file's load or while its error box is up (the real
// box, shown modally): it ends with exit code 0, as after "Apri...". The
// drop was over before either began.
TEST_F(EndingTest, EndingDuringADroppedFilesLoadOrErrorBoxEndsWithExitCodeZero) {
  const QString dir =
      QDir::temp().filePath("parole-end-" + QString::number(QCoreApplication::applicationPid()));
  QDir().mkpath(dir);
  const QString long_file =
      MakeFile(dir, "lungo.txt", QByteArray::fromStdString(ManyLines("\r\n", 400'000)));
  struct Case {
    const char* name;
    QString dropped;
    bool by_signal;
    bool in_the_box;  // else as the load starts
  };
  for (const Case& c : {Case{"SIGTERM in the error box", dir, true, true},
                        Case{"close in the error box", dir, false, true},
                        Case{"SIGTERM in the load", long_file, true, false},
                        Case{"close in the load", long_file, false, false}}) {
    EXPECT_EXIT(
        {
          auto& form = Application->CreateForm<TForm1>();
          auto end = [&] {
            if (c.by_signal) {
              std::raise(SIGTERM);
            } else {
              form.Close();
            }
          };
          bool boxed = false;
          Application->SetModalRunner([&](QDialog& box) {
            boxed = true;
            if (c.in_the_box) QTimer::singleShot(0, end);
            return box.exec();
          });
          const components::TDropFileEvent load = form.Memo1.OnDropFile;
          form.Memo1.OnDropFile = [&](components::TObject* sender, const std::string& path) {
            if (!c.in_the_box) end();
            load(sender, path);
          };
          QMimeData mime;
          mime.setUrls({QUrl::fromLocalFile(c.dropped)});
          QTimer::singleShot(0, [&] {
            if (!SendDrop(form, &mime)) std::exit(5);
          });
          const bool ended = Application->Run() == 0 && !form.Widget()->isVisible();
          std::exit(ended && boxed == c.in_the_box ? 0 : 4);
        },
        testing::ExitedWithCode(0), "")
        << c.name;
  }
  QDir(dir).removeRecursively();
}

TEST_F(EndingTest, SigtermClosesTheWindowAndEndsWithExitCodeZero) {
  EXPECT_EXIT(
      {
        auto& form = Application->CreateForm<TForm1>();
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        std::exit(Application->Run() == 0 && !form.Widget()->isVisible() ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// SIGTERM (or the window's close) while a load is held in any stage: the
// load goes no further, and the process ends with exit code 0 once it has
// stopped. Each load runs in a child, which removes its file itself.
TEST_F(EndingTest, SigtermDuringALoadStopsItInAnyStageAndEndsWithExitCodeZero) {
  for (std::size_t i = 0; i < std::size(kLoadStages); ++i) {
    EXPECT_EXIT(
        {
          QTemporaryDir dir;
          const QString file = MakeFile(dir.path(), "lungo.txt", EveryStageFile());
          auto& form = Application->CreateForm<TForm1>();
          Application->SetModalRunner([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (files == nullptr) return int(QDialog::Rejected);
            files->selectFile(file);
            return int(QDialog::Accepted);
          });
          components::SetProgressDelay(0);
          HeldLoad held(kLoadStages[i]);
          bool raised = false;
          QTimer ender;
          QObject::connect(&ender, &QTimer::timeout, [&] {
            if (!raised && held.Held()) {
              raised = true;
              std::raise(SIGTERM);
            } else if (raised && !form.Widget()->isVisible()) {
              held.Release();  // the window has gone: let the load see its end
            }
          });
          ender.start(1);
          QTimer::singleShot(0, [&] { form.Apri1.Click(); });
          const bool ended = Application->Run() == 0 && raised && held.WentNoFurther() &&
                             form.Memo1.Text().empty();
          dir.remove();
          std::exit(ended ? 0 : 4);
        },
        testing::ExitedWithCode(0), "")
        << "stage " << i;
  }
}

// The error box of a failed load is left as its command ends: SIGTERM while it
// is up ends the program with exit code 0.
TEST_F(EndingTest, SigtermWhileTheErrorBoxIsUpEndsWithExitCodeZero) {
  EXPECT_EXIT(
      {
        auto& form = Application->CreateForm<TForm1>();
        Application->SetModalRunner([](QDialog& dialog) {
          if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QDir::temp().filePath("parole-manca/manca.txt"));
            return int(QDialog::Accepted);
          }
          // The error box, shown for real; the end comes while it is up.
          QTimer::singleShot(0, [] { std::raise(SIGTERM); });
          QTimer::singleShot(60'000, [] { std::_Exit(5); });  // it never went
          return dialog.exec();
        });
        QTimer::singleShot(0, [&] { form.Apri1.Click(); });
        std::exit(Application->Run() == 0 && !form.Widget()->isVisible() ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// Work that cannot stop (a long "Isola parole" or "Ordina ") ends with the
// program: SIGTERM during it ends the process at once, with exit code 0.
TEST_F(EndingTest, SigtermDuringWorkThatCannotStopEndsAtOnceWithExitCodeZero) {
  EXPECT_EXIT(
      {
        auto& form = Application->CreateForm<TForm1>();
        form.Isola.OnClick = [](components::TObject*) {
          components::RunInBackground("Isolamento delle parole...", 1, false,
                                      [](std::atomic<std::size_t>&) {
                                        std::raise(SIGTERM);
                                        std::this_thread::sleep_for(std::chrono::seconds(60));
                                        std::_Exit(5);  // the process lived on until now
                                      });
        };
        QTimer::singleShot(0, [&] { form.Isola.Click(); });
        Application->Run();
        std::exit(4);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
