#include "components/work_in_pieces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

#include "components/application.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

int progress_delay_ms = 500;
bool busy = false;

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

  void reject() override {
    if (cancellable_) QProgressDialog::reject();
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

// The busy cursor and the busy flag, for the time of the work.
class BusyScope {
 public:
  BusyScope() {
    busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyScope() {
    QApplication::restoreOverrideCursor();
    busy = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

bool RunInPieces(std::string_view label, std::size_t total, bool cancellable, const Step& step) {
  const BusyScope busy_scope;
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<WorkDialog> dialog;
  for (std::size_t done = 0; done < total;) {
    done = step(done);
    if (dialog == nullptr && done < total && clock.elapsed() >= progress_delay_ms) {
      dialog = std::make_unique<WorkDialog>(DecodeWindows1252(label), cancellable,
                                            Application->DialogParent());
      dialog->setWindowTitle(Application->DialogTitle());
      dialog->show();
    }
    if (dialog != nullptr) {
      // Modal: the dialog takes input (its "Annulla"), the windows under it none.
      dialog->setValue(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) *
                                        WorkDialog::kSteps));
      QApplication::processEvents();
      if (dialog->wasCanceled()) return false;
    } else {
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  }
  return true;
}

bool Busy() { return busy; }

void SetProgressDelay(int milliseconds) { progress_delay_ms = milliseconds; }

}  // namespace components
