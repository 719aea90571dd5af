#include "components/application.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "components/windows1252_text.h"
#include "components/work_in_pieces.h"

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace components {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
    : qt_(std::make_unique<QApplication>(argc, argv)), arguments_(argv, argv + argc) {
  Application = this;
  // The desktop entry the window belongs to (its file is
  // packaging/com.example.Parole.desktop): Wayland's app id, and docks'
  // tie between the launcher and the window.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Parole"));
}

TApplication::~TApplication() {
  forms_.clear();
  Application = nullptr;
}

#if defined(Q_OS_LINUX)
namespace {

// A signal handler may do almost nothing: it writes a byte to a pipe, and the
// event loop, watching the other end, closes the window.
int signal_pipe[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  (void)!::write(signal_pipe[1], &byte, 1);
}

void CloseOnEndSignals(QObject* owner, const std::function<void()>& close) {
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, [close] {
    char byte;
    while (::read(signal_pipe[0], &byte, 1) > 0) {
    }
    close();
  });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace
#endif

void TApplication::Initialize() {
#if defined(Q_OS_LINUX)
  CloseOnEndSignals(qt_.get(), [this] {
    if (main_form_ != nullptr) {
      main_form_->Close();
    } else {
      QApplication::quit();
    }
  });
#endif
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  auto* translator = new QTranslator(qt_.get());
  if (translator->load(QStringLiteral("qtbase_it"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
  // The nearest sans-serif to the classic 8-point dialog font.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  QApplication::setFont(font);
}

namespace {

// Watches the main window for its close during a command (its close box, or
// SIGTERM): the command's long work stops (StopForEnd) and every event loop
// is left, the dialogs' included, so that the program ends as soon as the
// command has unwound. Without a command running, closing the last window
// ends the event loop as usual.
class EndDuringCommand : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Close && Busy()) {
      StopForEnd();
      QCoreApplication::exit(0);
    }
    return QObject::eventFilter(target, event);
  }
};

}  // namespace

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (main_form_ == nullptr) {
    main_form_ = form.get();
    main_form_->Widget()->installEventFilter(new EndDuringCommand(qt_.get()));
  }
  forms_.push_back(std::move(form));
}

QString TApplication::DialogTitle() const { return QFile::decodeName(Title().c_str()); }

QWidget* TApplication::DialogParent() const {
  return main_form_ != nullptr ? main_form_->Widget() : nullptr;
}

int TApplication::Run() {
  if (main_form_ != nullptr) main_form_->Show();
  QApplication::exec();
  return 0;
}

std::string TApplication::ExeName() const {
  return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

std::string TApplication::Title() const { return TitleOf(ExeName()); }

std::string TitleOf(std::string_view path) {
  QString name =
      QFileInfo(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))))
          .fileName();
  name = name.left(name.indexOf(u'.'));  // the whole name when it has no "."
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return QFile::encodeName(name).toStdString();
}

void TApplication::HandleException(std::exception_ptr failure) {
  try {
    std::string message;
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      message = "Out of memory";
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "Unknown failure";
    }
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    QMessageBox box(QMessageBox::Critical, DialogTitle(), DecodeWindows1252(message),
                    QMessageBox::Ok, DialogParent());
    box.setWindowModality(Qt::ApplicationModal);
    ExecModal(box);
  } catch (...) {
    // Even the error box failed (memory is gone): there is nothing left to
    // show, and the event loop must not see the exception.
  }
}

void TApplication::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::Information, DialogTitle(), DecodeWindows1252(text), QMessageBox::Ok,
                  DialogParent());
  box.setWindowModality(Qt::ApplicationModal);
  ExecModal(box);
}

int TApplication::ExecModal(QDialog& dialog) {
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec();
}

void Halt(int exit_code) {
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

void ReportLater(QObject* context, std::exception_ptr failure) noexcept {
  try {
    QMetaObject::invokeMethod(
        context,
        [failure = std::move(failure)] {
          if (Application != nullptr) Application->HandleException(failure);
        },
        Qt::QueuedConnection);
  } catch (...) {
    // Nothing left to report with; a paint tries again next time.
  }
}

}  // namespace components
