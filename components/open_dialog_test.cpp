#include "components/open_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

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

// A child process that holds a write lease on a file: while it holds it, an
// open of the file for reading waits for the holder to let go (the kernel
// gives a holder the lease-break time, 45 s by default). A file that cannot
// be read without waiting, for anyone, as a kernel's log is for root.
class LeaseHolder {
 public:
  explicit LeaseHolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGIO, SIG_IGN);  // the kernel's word that a reader waits
      const int fd = open(name.constData(), O_WRONLY);
      const char held = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 1 : 0;
      if (write(ready[1], &held, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    holds_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
  }
  ~LeaseHolder() {
    if (pid_ <= 0) return;
    LetGo();
    waitpid(pid_, nullptr, 0);
  }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  bool Holds() const { return holds_; }
  // Ends the holder, and with it the lease; from any thread.
  void LetGo() const {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

// Calls `bite` from a thread of its own unless it is stopped within `limit`:
// a way out for a test whose thread would otherwise wait for good.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, std::function<void()> bite)
      : thread_([this, limit, bite = std::move(bite)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!stopped_.wait_for(lock, limit, [&] { return stop_; })) {
            bitten_ = true;
            bite();
          }
        }) {}
  ~Watchdog() { Stop(); }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool Bitten() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bitten_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  bool bitten_ = false;
  std::thread thread_;
};

// The names of the entries of a folder that were opened since the watch
// began.
class OpenWatch {
 public:
  explicit OpenWatch(const QString& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(fd_ < 0 ? -1
                       : inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN)) {}
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool Watching() const { return watch_ >= 0; }
  std::set<std::string> Opened() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // The folder itself, opened to be listed, comes without a name.
        if (event->len > 0) opened_.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opened_;
  }

 private:
  int fd_;
  int watch_;
  std::set<std::string> opened_;
};

// The dialog lists a folder without opening a file in it: a file's type and
// icon come from its name, so a file that no one can read without waiting
// leaves the window answering.
TEST_F(OpenDialogTest, ListsAFolderWithoutOpeningItsFiles) {
  ASSERT_TRUE(folder_.isValid());
  auto make = [&](const char* name, const char* content) {
    QFile file(folder_.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  };
  make("appunti", "solo testo, ma il nome non lo dice\n");  // its bytes would say text
  make("testo.txt", "uno\n");
  make("bloccato", "mai letto\n");
  ASSERT_EQ(mkfifo(QFile::encodeName(folder_.filePath("coda")).constData(), 0600), 0);
  const LeaseHolder lease(folder_.filePath(QStringLiteral("bloccato")));
  // A file system without leases (NFS, say) has no such file to offer; that
  // nothing in the folder is opened at all is checked all the same.
  if (!lease.Holds()) std::cerr << "No lease on this file system: no file that blocks.\n";
  if (lease.Holds()) {  // the fixture holds: a reader of "bloccato" would wait
    errno = 0;
    const int fd =
        open(QFile::encodeName(folder_.filePath("bloccato")).constData(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    if (fd >= 0) close(fd);
  }
  OpenWatch opens(folder_.path());
  ASSERT_TRUE(opens.Watching());

  dialog_.InitialDir = QFile::encodeName(folder_.path()).toStdString();
  // Well under the lease-break time, after which a waiting reader goes on.
  Watchdog watchdog(std::chrono::seconds(20), [&] { lease.LetGo(); });
  std::map<std::string, std::string> types;
  Application->SetModalRunner([&](QDialog& shown) {
    auto& dialog = static_cast<QFileDialog&>(shown);
    auto* model = dialog.findChild<QFileSystemModel*>();
    EXPECT_NE(model, nullptr);
    if (model == nullptr) return int(QDialog::Rejected);
    dialog.show();
    const QModelIndex folder = model->index(folder_.path());
    // Each row appears once its type and icon are known; the FIFO is
    // listed only with the system's files, but asked about all the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) == 3; }, 60000));
    for (int row = 0; row < model->rowCount(folder); ++row) {
      const QModelIndex name = model->index(row, 0, folder);
      types[name.data().toString().toStdString()] =
          model->index(row, 2, folder).data().toString().toStdString();
      EXPECT_FALSE(name.data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    dialog.hide();
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(dialog_.Execute());
  watchdog.Stop();
  EXPECT_FALSE(watchdog.Bitten()) << "the window's thread waited on a file of the folder";
  EXPECT_EQ(opens.Opened(), std::set<std::string>{});
  const QMimeDatabase mimes;
  EXPECT_EQ(types["testo.txt"], mimes.mimeTypeForName("text/plain").comment().toStdString());
  // Its bytes are text, but nothing read them.
  EXPECT_EQ(types["appunti"],
            mimes.mimeTypeForName("application/octet-stream").comment().toStdString());
  EXPECT_EQ(types.count("bloccato"), 1u);
}

}  // namespace
}  // namespace components
