#include "components/work_in_pieces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QWidget>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "components/application.h"
#include "components/windows1252_text.h"
#include "pacing/rest.h"

namespace components {
namespace {

int progress_delay_ms = 500;
// Set once the program is to end: long work stops, and none starts.
bool ending = false;
// The stop of the background work under way, which the program's end asks.
std::stop_source* running_stop = nullptr;
int command_depth = 0;
bool busy_cursor = false;

// Input on its way to the program's windows is eaten while a command runs.
// Qt's own ExcludeUserInputEvents would only hold it back until the command
// ends and then deliver it, replaying every click made meanwhile. Dialogs a
// command opens take input, and so do the popups they open (a combo box's
// list, a completer, a context menu), which are windows of their own; a
// popup of a refused window (its context menu, left open when an accessible
// press started the command) is refused with it.
class InputRefuser : public QObject {
 public:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsInput(event->type()) || !target->isWidgetType()) return false;
    const QWidget* window = static_cast<QWidget*>(target)->window();
    // A popup belongs to the window it was opened from; a completer's has
    // no parent, and is the file dialog's.
    while (window->windowType() == Qt::Popup) {
      if (window->parentWidget() == nullptr) return false;
      window = window->parentWidget()->window();
    }
    return qobject_cast<const QDialog*>(window) == nullptr;
  }

 private:
  static bool IsInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

InputRefuser* input_refuser = nullptr;

void ShowBusyCursor() {
  if (busy_cursor) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  busy_cursor = true;
}

// The progress dialog. One that cannot be cancelled cannot be closed either:
// it goes when the work is done.
class WorkDialog : public QProgressDialog {
 public:
  WorkDialog(const QString& label, bool cancellable, QWidget* parent)
      : QProgressDialog(label, cancellable ? QStringLiteral("Annulla") : QString(), 0, kSteps,
                        parent),
        cancellable_(cancellable) {
    if (!cancellable) setCancelButton(nullptr);
    setWindowModality(Qt::ApplicationModal);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
  }
  static constexpr int kSteps = 1000;

  void Show(std::size_t done, std::size_t total) {
    setValue(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kSteps));
  }

  // Escape: as "Annulla" when there is one. (A progress dialog only hides
  // on Escape, and its work would go on.)
  void reject() override {
    if (cancellable_) emit canceled();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (cancellable_) {
      QProgressDialog::closeEvent(event);
    } else {
      event->ignore();
    }
  }

 private:
  bool cancellable_;
};

// The progress dialog of one piece of long work: none until the work has run
// the progress delay. `on_cancel`, when given, is called as soon as the user
// cancels, inside the event loop's turn that takes the press.
class Progress {
 public:
  Progress(std::string_view label, bool cancellable, std::function<void()> on_cancel = {})
      : label_(label), cancellable_(cancellable), on_cancel_(std::move(on_cancel)) {
    ShowBusyCursor();
    clock_.start();
  }

  // Shows how far the work is; answers false once the user has cancelled.
  bool Update(std::size_t done, std::size_t total) {
    if (dialog_ == nullptr && done < total && clock_.elapsed() >= progress_delay_ms) {
      dialog_ = std::make_unique<WorkDialog>(DecodeWindows1252(label_), cancellable_,
                                             Application->DialogParent());
      dialog_->setWindowTitle(Application->DialogTitle());
      if (on_cancel_) QObject::connect(dialog_.get(), &QProgressDialog::canceled, on_cancel_);
      dialog_->show();
    }
    if (dialog_ != nullptr) dialog_->Show(done, total);
    QApplication::processEvents();
    return dialog_ == nullptr || !dialog_->wasCanceled();
  }

 private:
  std::string_view label_;
  bool cancellable_;
  std::function<void()> on_cancel_;
  QElapsedTimer clock_;
  std::unique_ptr<WorkDialog> dialog_;
};

// How long the program, once it is to end, waits for long work to stop
// before it halts with the work still running (a read from a disk that does
// not answer, say): within the second in which it must be gone.
constexpr int kEndWaitMs = 500;

// RunInBackground for either kind of work; `stoppable` tells which.
bool RunOnItsOwnThread(std::string_view label, std::size_t total, bool cancellable, bool stoppable,
                       const StoppableWork& work) {
  const CommandScope command;
  if (ending) {
    if (!stoppable) Halt(0);
    return false;
  }
  std::stop_source stop;
  std::stop_source* const outer_stop = std::exchange(running_stop, &stop);
  struct Restore {
    std::stop_source* outer;
    ~Restore() { running_stop = outer; }
  } restore{outer_stop};
  auto progress = std::make_unique<Progress>(label, cancellable, [&stop] { stop.request_stop(); });
  std::atomic<std::size_t> done{0};
  std::future<void> result;
  try {
    result = std::async(std::launch::async, [&] { work(done, stop.get_token()); });
  } catch (const std::system_error&) {
    // No thread can be started (the address space is used up, or the
    // system's thread limit reached): the work cannot run, and nothing has
    // changed yet.
    throw std::bad_alloc();
  }
  QElapsedTimer since_end;
  // Short waits, so that windows repaint at once and the dialog moves.
  while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    if (!stop.stop_requested() &&
        !progress->Update(std::min(done.load(std::memory_order_relaxed), total), total)) {
      stop.request_stop();
    }
    if (!stop.stop_requested()) continue;
    progress.reset();
    if (ending) {
      if (!stoppable) Halt(0);
      if (!since_end.isValid()) since_end.start();
      if (since_end.elapsed() >= kEndWaitMs) Halt(0);
    }
    QApplication::processEvents();
  }
  if (stop.stop_requested()) return false;  // whatever the work made or threw is dropped
  result.get();
  return true;
}

}  // namespace

CommandScope::CommandScope() {
  if (command_depth > 0) {
    ++command_depth;
    return;
  }
  // Counted only once the refuser is in place: a refuser that cannot be made
  // leaves no command counted for good.
  auto refuser = std::make_unique<InputRefuser>();
  QCoreApplication::instance()->installEventFilter(refuser.get());
  input_refuser = refuser.release();
  command_depth = 1;
}

CommandScope::~CommandScope() {
  if (command_depth > 1) {
    --command_depth;
    return;
  }
  // Input that arrived while the window did not answer (a click during a long
  // step) is still queued: take it in now, while it is refused and the
  // command still counts as running, so that nothing this turn carries out
  // (a queued call, an accessible press) starts a command of its own.
  QCoreApplication::processEvents();
  // The count and the refuser go together, with no turn of the event loop
  // between them.
  command_depth = 0;
  delete input_refuser;  // which uninstalls it
  input_refuser = nullptr;
  if (busy_cursor) {
    QApplication::restoreOverrideCursor();
    busy_cursor = false;
  }
}

bool Busy() { return command_depth > 0; }

bool RunInPieces(std::string_view label, std::size_t total, bool cancellable, const Step& step) {
  const CommandScope command;
  Progress progress(label, cancellable);
  for (std::size_t done = 0; done < total;) {
    if (ending) return false;
    done = step(done);
    if (!progress.Update(done, total) || ending) return false;
    // Turning the event loop is no idling: a virtual machine's host takes
    // the core from a thread that computes for seconds, windows and all.
    pacing::RestIfDue();
  }
  return true;
}

bool RunInBackground(std::string_view label, std::size_t total, bool cancellable,
                     const StoppableWork& work) {
  return RunOnItsOwnThread(label, total, cancellable, /*stoppable=*/true, work);
}

bool RunInBackground(std::string_view label, std::size_t total, bool cancellable,
                     const BackgroundWork& work) {
  return RunOnItsOwnThread(
      label, total, cancellable, /*stoppable=*/false,
      [&work](std::atomic<std::size_t>& done, std::stop_token) { work(done); });
}

void StopForEnd() {
  ending = true;
  if (running_stop != nullptr) running_stop->request_stop();
}

void SetProgressDelay(int milliseconds) { progress_delay_ms = milliseconds; }

}  // namespace components
