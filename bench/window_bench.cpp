// Drives the real window offscreen on a generated text: "Apri..." on a file of
// the given size, "Isola parole", "Ordina ", each timed, with the process's
// peak memory after each step and the longest time the event loop did not
// turn; and, at the end of the loaded text, Ctrl+End, a typed letter, its
// undo and a selection dragged over a screen. Usage: window_bench
// [megabytes...] (default 10) for prose, or window_bench --distinct
// [millions...] for a text of that many words that all differ, where
// "Ordina " has the most to do (and "Copia con le frequenze" copies the most),
// or window_bench --shapes for the texts that are hardest on the memo, or
// window_bench --show [megabytes...] (default 100) for "Mostra nel testo" on a
// word that stands only at the very end of the text. With --utf8 first, the
// prose's file is written in UTF-8, as text editors on Linux write it, and
// "Apri..." converts it. With --listen first, a
// screen reader's stand-in hears every announcement of the text box (each
// text turned into UTF-8, as the accessibility bus does); run under a real one
// by starting it with the accessibility bus up and
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 instead (bench/screen_reader_bench.sh).
// Compare the peaks with a run without.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "app/main_form.h"
#include "bench/corpus.h"
#include "components/list_view.h"
#include "components/text_box.h"
#include "components/text_box_accessible.h"
#include "components/windows1252_text.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What Time() watches: how long the event loop went without turning. A timer
// that should fire every 5 ms notes the longest gap between firings.
struct Pauses {
  QElapsedTimer since_tick;
  qint64 longest = 0;
  // Set when "Apri..." has its file: the pauses until then belong to opening
  // the file dialog, which is Qt's, and are reported apart from the load's.
  QElapsedTimer since_choice;
  qint64 longest_before_choice = -1;

  void Tick() {
    longest = std::max(longest, since_tick.elapsed());
    since_tick.restart();
  }
};
Pauses* watched = nullptr;

// Called by the file dialog's stand-in once it has picked the file.
void FileChosen() {
  if (watched == nullptr) return;
  watched->Tick();
  watched->longest_before_choice = watched->longest;
  watched->longest = 0;
  watched->since_choice.start();
}

// Page faults that had to wait for the disk so far: the system may have paged
// out the program's own code or a mapped file, and a pause that brings them
// back is the disk's, not the step's.
long MajorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_majflt;
}

// Times a step, with the peak memory so far, the longest pause and the page
// faults that waited for the disk, if any; for "Apri..." the pause counts
// from the file chosen, and the dialog's own is shown apart.
// Answers the step's time in milliseconds; for "Apri...", from the file
// chosen.
template <class Step>
double Time(const char* what, Step step) {
  const long major_faults = MajorFaults();
  QElapsedTimer timer;
  Pauses pauses;
  watched = &pauses;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] { pauses.Tick(); });
  timer.start();
  pauses.since_tick.start();
  ticker.start();
  step();
  QApplication::processEvents();  // let the lists and memo lay out and paint
  pauses.Tick();
  watched = nullptr;
  std::printf("  %-14s %8.0f ms   peak %6.0f MB   longest pause %5lld ms", what,
              static_cast<double>(timer.nsecsElapsed()) / 1e6, PeakMegabytes(),
              static_cast<long long>(pauses.longest));
  double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  if (pauses.longest_before_choice >= 0) {
    ms = static_cast<double>(pauses.since_choice.nsecsElapsed()) / 1e6;
    std::printf("   (from the file chosen: %.0f ms; opening the dialog: pause %lld ms)", ms,
                static_cast<long long>(pauses.longest_before_choice));
  }
  if (const long waited = MajorFaults() - major_faults; waited != 0)
    std::printf("   (%ld page faults waited for the disk)", waited);
  std::printf("\n");
  return ms;
}

// The floor: what any reader of the file must spend, reading it and counting
// its lines, the best of three runs of `cat FILE | wc -l` from the page cache
// (where the load finds it too).
double FloorMilliseconds(const QString& path) {
  const std::string command = "cat '" + path.toStdString() + "' | wc -l >/dev/null";
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer timer;
    timer.start();
    if (std::system(command.c_str()) != 0) return -1;
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    best = run == 0 ? ms : std::min(best, ms);
  }
  return best;
}

// What a screen reader's stand-in heard of the text box's changes.
struct Heard {
  long events = 0;
  qsizetype longest = 0;  // characters in one announcement
  qsizetype bytes = 0;    // all of them, in UTF-8
};
Heard heard;

void Listen() {
  components::SetAccessibleEventListener([](QAccessibleEvent* event) {
    QString text;
    if (event->type() == QAccessible::TextInserted) {
      text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
      text = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
    } else if (event->type() == QAccessible::TextUpdated) {
      auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      text = update->textRemoved() + update->textInserted();
    }
    ++heard.events;
    heard.longest = std::max(heard.longest, text.size());
    heard.bytes += text.toUtf8().size();
  });
}

bool listening = false;

void ReportHeard() {
  if (listening) {
    std::printf("  %-14s %8ld events heard, the longest %lld characters, %lld bytes in all\n", "",
                heard.events, static_cast<long long>(heard.longest),
                static_cast<long long>(heard.bytes));
  } else if (QAccessible::isActive()) {
    std::printf("  %-14s Qt's accessibility on\n", "");
  }
  heard = Heard();
}

}  // namespace

// The list's own work on the word list: "Copia tutte le parole", and a
// type-to-find that matches nothing, so it reads every item.
void ListWork(components::ListView* list) {
  Time("copy all", [&] { list->CopyAll(); });
  std::printf("  %-14s %8.0f MB of text\n", "",
              static_cast<double>(QGuiApplication::clipboard()->text().size()) * 2 / 1e6);
  list->SetCurrentRow(0);
  list->KeyboardSearch(QString());
  Time("find, no match", [&] { list->KeyboardSearch(QStringLiteral("zqx")); });
}

// A key pressed and released on `widget`, as the window system sends it.
void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Editing at the end of the text just loaded: each step painted.
void MemoWork(components::TextBox* box) {
  box->setFocus();
  QWidget* view = box->viewport();
  Time("Ctrl+End", [&] {
    Key(box, Qt::Key_End, Qt::ControlModifier);
    view->repaint();
  });
  Time("type a letter", [&] {
    Key(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    view->repaint();
  });
  Time("undo", [&] {
    Key(box, Qt::Key_Z, Qt::ControlModifier);
    view->repaint();
  });
  Time("drag a screen", [&] {
    Mouse(view, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    for (int y = 5; y < view->height(); y += 10) {
      Mouse(view, QEvent::MouseMove, QPoint(view->width() - 5, y), Qt::LeftButton);
      view->repaint();
    }
    Mouse(view, QEvent::MouseButtonRelease, QPoint(view->width() - 5, view->height() - 5),
          Qt::NoButton);
  });
  std::printf("  %-14s %8zu bytes selected\n", "",
              static_cast<std::size_t>(box->Selection().Normalized().size()));
}

// Writes `text` to `path`, in UTF-8 if `utf8` (a mebibyte at a time, so that
// the peak memory stays the text's), and makes the file dialog of "Apri..."
// pick it.
// The file goes to the disk first, as a file that a person picks has long
// been: the file dialog saves its settings as it closes, syncing them to the
// disk, and that sync would otherwise wait on the writing of this text.
void OfferFile(components::TApplication& application, const QString& path, std::string_view text,
               bool utf8 = false) {
  const std::string name = path.toStdString();
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (std::size_t at = 0; at < text.size(); at += std::size_t{1} << 20) {
    const std::string_view piece = text.substr(at, std::size_t{1} << 20);
    if (utf8) {
      const QByteArray converted = components::DecodeWindows1252(piece).toUtf8();
      out.write(converted.data(), converted.size());
    } else {
      out.write(piece.data(), std::ssize(piece));
    }
  }
  out.close();
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  application.SetModalRunner([path](QDialog& dialog) {
    // The program answers a file it cannot load with an error box.
    auto* file_dialog = qobject_cast<QFileDialog*>(&dialog);
    if (file_dialog == nullptr) {
      const auto* box = qobject_cast<QMessageBox*>(&dialog);
      std::printf("  error box: %s\n", box != nullptr ? qPrintable(box->text()) : "?");
      return int(QDialog::Accepted);
    }
    file_dialog->selectFile(path);
    FileChosen();
    return int(QDialog::Accepted);
  });
}

// The texts that used to freeze the memo: "Apri..." and the editing figures
// on 100 MB of bare line breaks, one line of 10 MB without a blank, and
// 256 MiB of zero bytes; then the scroll bar dragged to the middle.
void HardShapes(components::TApplication& application, const QTemporaryDir& dir) {
  // Each text is made only when its turn comes, so that the peaks are the
  // load's and not the generator's.
  struct Shape {
    const char* name;
    std::string (*make)();
  };
  const Shape shapes[] = {
      {"100 MB of line breaks",
       [] {
         std::string breaks;
         for (int i = 0; i < 50'000'000; ++i) breaks += "\r\n";
         return breaks;
       }},
      {"one line of 10 MB",
       [] {
         std::string line(10'000'000, 'x');
         for (std::size_t i = 0; i < line.size(); i += 7) line[i] = 'i';
         return line;
       }},
      {"256 MiB of zero bytes", [] { return std::string(std::size_t{256} << 20, '\0'); }},
  };
  for (const Shape& shape : shapes) {
    OfferFile(application, dir.filePath("shape.txt"), shape.make());
    TForm1 form;
    form.Show();
    QApplication::processEvents();
    std::printf("%s:\n", shape.name);
    Time("Apri...", [&] { form.Apri1.Click(); });
    MemoWork(form.Memo1.Editor());
    QScrollBar* bar = form.Memo1.Editor()->verticalScrollBar();
    Time("to the middle", [&] {
      bar->setValue(bar->maximum() / 2);
      form.Memo1.Editor()->viewport()->repaint();
    });
  }
}

// "Isola parole" and "Ordina " on `millions` million distinct words, and
// "Ordina " once more with all of them already ordered.
void DistinctWords(components::TApplication& application, const QTemporaryDir& dir,
                   std::size_t millions) {
  OfferFile(application, dir.filePath(QString("distinct-%1.txt").arg(millions)),
            bench::MakeDistinctWords(millions * 1'000'000));
  TForm1 form;
  form.Show();
  QApplication::processEvents();
  std::printf("%zu million distinct words:\n", millions);
  Time("Apri...", [&] { form.Apri1.Click(); });
  Time("Isola parole", [&] { form.Isola.Click(); });
  Time("Ordina", [&] { form.Ordina.Click(); });
  Time("Ordina again", [&] { form.Ordina.Click(); });
  std::printf("  %zu words, %zu in order\n", form.ListBox1.Items().size(),
              form.ListBox2.Items().size());
  components::ListView* ordered = form.ListBox2.View();
  std::printf("  %-14s %8.1f MB for %d counts\n", "counts held",
              static_cast<double>(ordered->CountBytes()) / 1e6, ordered->RowCount());
  Time("copy counted", [&] { ordered->CopyAllWithCounts(); });
  std::printf("  %-14s %8.0f MB of text\n", "",
              static_cast<double>(QGuiApplication::clipboard()->text().size()) * 2 / 1e6);
}

// "Mostra nel testo" from Enter to the selection, for a word that stands only
// at the very end of `megabytes` of prose: once with the text as loaded, in
// one piece, and once after an edit at its middle has split it in two; then
// a word that is nowhere (the information box answered at once).
void ShowInText(components::TApplication& application, const QTemporaryDir& dir,
                std::size_t megabytes) {
  std::string text = bench::MakeProse(megabytes << 20);
  text += "Zyzzyvarum\r\n";
  OfferFile(application, dir.filePath(QString("show-%1.txt").arg(megabytes)), text);
  TForm1 form;
  form.Show();
  QApplication::setActiveWindow(form.Widget());
  QApplication::processEvents();
  std::printf("%zu MB of text, a word only at its end:\n", megabytes);
  Time("Apri...", [&] { form.Apri1.Click(); });
  form.ListBox1.AddItem("zyzzyvarum");
  form.ListBox1.AddItem("nullissimo");
  components::ListView* list = form.ListBox1.View();
  components::TextBox* box = form.Memo1.Editor();
  list->setFocus();
  auto show = [&](const char* what, int row) {
    box->SetSelection(0, 0);
    list->SetCurrentRow(row);
    Time(what, [&] { Key(list, Qt::Key_Return); });
    std::printf("  %-14s selection %zu to %zu of %zu\n", "", box->Anchor(), box->Caret(),
                box->Document().Size());
  };
  show("Enter", 0);
  box->SetSelection(box->Document().Size() / 2, box->Document().Size() / 2);
  Key(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));  // the gap now at the middle
  const text_editing::ByteSpan pieces = box->Document().All();
  std::printf("  %-14s pieces of %zu and %zu bytes\n", "edited", pieces.head.size(),
              pieces.tail.size());
  list->setFocus();
  show("Enter, split", 0);
  application.SetModalRunner([](QDialog&) { return int(QDialog::Accepted); });
  show("Enter, none", 1);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  components::TApplication application(argc, argv);
  application.Initialize();
  QTemporaryDir dir;
  if (argc > 1 && std::string_view(argv[1]) == "--listen") {
    Listen();
    listening = true;
    --argc;
    ++argv;
  }
  bool utf8 = false;
  if (argc > 1 && std::string_view(argv[1]) == "--utf8") {
    utf8 = true;
    --argc;
    ++argv;
  }
  if (argc > 1 && std::string_view(argv[1]) == "--shapes") {
    HardShapes(application, dir);
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1]) == "--show") {
    for (int a = 2; a < argc || a == 2; ++a) {
      ShowInText(application, dir, a < argc ? std::strtoul(argv[a], nullptr, 10) : 100);
    }
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1]) == "--distinct") {
    for (int a = 2; a < argc || a == 2; ++a) {
      DistinctWords(application, dir, a < argc ? std::strtoul(argv[a], nullptr, 10) : 1);
    }
    return 0;
  }
  for (int a = 1; a < argc || a == 1; ++a) {
    const std::size_t megabytes = a < argc ? std::strtoul(argv[a], nullptr, 10) : 10;
    const QString file = dir.filePath(QString("prose-%1.txt").arg(megabytes));
    OfferFile(application, file, bench::MakeProse(megabytes << 20), utf8);
    const double floor = FloorMilliseconds(file);
    TForm1 form;
    form.Show();
    QApplication::processEvents();
    std::printf("%zu MB of text%s:\n", megabytes, utf8 ? ", its file in UTF-8" : "");
    const double load = Time("Apri...", [&] { form.Apri1.Click(); });
    ReportHeard();
    MemoWork(form.Memo1.Editor());
    ReportHeard();
    const double isola = Time("Isola parole", [&] { form.Isola.Click(); });
    const double ordina = Time("Ordina", [&] { form.Ordina.Click(); });
    const double whole = load + isola + ordina;
    std::printf(
        "  %-14s %8.0f ms   (load %.0f + Isola %.0f + Ordina %.0f ms)   floor, cat | wc -l: "
        "%.0f ms   %.1fx the floor   peak %.2f bytes per byte\n",
        "whole path", whole, load, isola, ordina, floor, whole / floor,
        PeakMegabytes() / static_cast<double>(megabytes));
    Time("scroll to end", [&] { form.ListBox1.View()->ScrollToBottom(); });
    std::printf("  %zu words, %zu in order\n", form.ListBox1.Items().size(),
                form.ListBox2.Items().size());
    ListWork(form.ListBox1.View());
    // The yardstick for "Apri...": Qt's own text box of the memo's size
    // taking the same text in one call.
    QWidget bare;
    bare.resize(623, 335);
    auto* plain = new QPlainTextEdit(&bare);
    plain->setGeometry(16, 16, 297, 305);
    bare.show();
    QApplication::processEvents();
    const std::string text(form.Memo1.Text());
    Time("setPlainText", [&] { plain->setPlainText(components::DecodeWindows1252(text)); });
  }
  return 0;
}
