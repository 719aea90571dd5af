// A long load through the real window, offscreen, on a file of the user's
// (pipeline_bench make writes one):
//
//   load_bench FILE   the values the progress bar shows during a whole load,
//                     with the progress dialog's usual delay; then "Annulla"
//                     pressed in each stage of the load in turn: the time
//                     from the press until the load's thread has ended, the
//                     processor time the process used in the second after,
//                     and its resident memory before the load and a second
//                     after the press.
//
// The press falls in its stage because the loader's check hook holds the
// load there until the press has been made, as the tests do.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/main_form.h"
#include "text_loading/text_file.h"

namespace {

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QProgressDialog* Dialog() {
  return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
}

// The event loop turned for `ms` milliseconds.
void Idle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Values(TForm1& form) {
  std::set<int> values;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (QProgressDialog* dialog = Dialog()) values.insert(dialog->value());
  });
  watcher.start(1);
  QElapsedTimer clock;
  clock.start();
  form.Apri1.Click();
  watcher.stop();
  std::printf("whole load: %.3f s, %zu bytes; the bar showed %zu values (of 1000):",
              clock.elapsed() / 1e3, form.Memo1.Text().size(), values.size());
  for (const int v : values) std::printf(" %d", v);
  std::printf("\n");
  form.Memo1.SetText("prima\r\n");
  Idle(1000);
  std::printf("resident a second after the memo took a short text again: %.0f MB\n",
              ResidentMegabytes());
}

void CancelIn(TForm1& form, text_loading::LoadStage stage, const char* name) {
  form.Memo1.SetText("prima\r\n");
  Idle(1500);
  const double resident_before = ResidentMegabytes();
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  int seen = 0;
  text_loading::SetLoadCheckHook([&](text_loading::LoadStage at) {
    std::unique_lock lock(mutex);
    if (released || at != stage || ++seen < 2) return;
    held = true;
    changed.wait(lock, [&] { return released; });
  });
  QElapsedTimer since_press;
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    QProgressDialog* dialog = Dialog();
    {
      const std::lock_guard lock(mutex);
      if (!held || released || dialog == nullptr) return;
      released = true;
    }
    since_press.start();
    dialog->findChild<QPushButton*>()->click();
    changed.notify_all();
  });
  presser.start(1);
  form.Apri1.Click();  // returns once the load's thread has ended
  const double stopped_ms = since_press.isValid() ? since_press.nsecsElapsed() / 1e6 : -1;
  presser.stop();
  text_loading::SetLoadCheckHook(nullptr);
  const double cpu = CpuSeconds();
  Idle(since_press.isValid() ? 1000 - static_cast<int>(since_press.elapsed()) : 0);
  std::printf(
      "Annulla in %-13s load's thread ended %6.1f ms after the press; processor %.3f s in the "
      "second after; resident %.0f MB before, %.0f MB a second after the press; memo kept: %s\n",
      name, stopped_ms, CpuSeconds() - cpu, resident_before, ResidentMegabytes(),
      form.Memo1.Text() == "prima\r\n" ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  components::TApplication application(argc, argv);
  application.Initialize();
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_bench FILE\n");
    return 2;
  }
  const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  application.SetModalRunner([&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return int(QDialog::Rejected);
    files->selectFile(file);
    return int(QDialog::Accepted);
  });
  TForm1 form;
  form.Show();
  const auto delay_before = std::chrono::milliseconds(500);
  components::SetProgressDelay(0);
  const struct {
    text_loading::LoadStage stage;
    const char* name;
  } stages[] = {{text_loading::LoadStage::kOpening, "opening:"},
                {text_loading::LoadStage::kReading, "reading:"},
                {text_loading::LoadStage::kConverting, "UTF-8:"},
                {text_loading::LoadStage::kEndOfText, "Ctrl+Z:"},
                {text_loading::LoadStage::kCuttingLines, "cutting:"},
                {text_loading::LoadStage::kIndexing, "indexing:"}};
  for (const auto& s : stages) CancelIn(form, s.stage, s.name);
  components::SetProgressDelay(static_cast<int>(delay_before.count()));
  Values(form);
  return 0;
}
