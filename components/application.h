// TApplication: the program's one application object, reachable as
// `Application` once constructed, as form code expects; and Halt.
//
// It owns Qt's application object and the forms, runs the event loop, shows a
// handler's failure in the program's one error box and a command's notice in
// an information box, and runs every modal dialog through one seam
// (ExecModal) that tests replace so nothing blocks.
// It does not own any widget but the forms' windows, through the forms.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/form.h"

class QApplication;
class QDialog;
class QObject;
class QString;
class QWidget;

namespace components {

class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Loads Qt's Italian texts (context menus, dialog buttons) whatever the
  // system's language, and sets the program's font. On Linux, SIGTERM and
  // SIGINT (a session ending, Ctrl+C in a terminal) then close the main
  // window as its close box would, and the program ends with exit code 0.
  void Initialize();

  // Creates a form; the first one created becomes the main window.
  template <class Form>
  Form& CreateForm() {
    auto form = std::make_unique<Form>();
    Form& ref = *form;
    AdoptForm(std::move(form));
    return ref;
  }

  // Shows the main window and runs the event loop until it closes. Answers
  // the program's exit code, 0.
  int Run();

  // The command line, the program's path first, without the options Qt
  // took for itself (-platform, -style, ...): each argument's bytes as given.
  const std::vector<std::string>& Arguments() const { return arguments_; }

  // The full path of the program file.
  std::string ExeName() const;
  // The program's title, TitleOf(ExeName()).
  std::string Title() const;

  // Shows the failure in flight (a std::exception_ptr from a handler) in one
  // modal error box: its message, plus "." when the message's last character
  // is above "."; the title as caption. A std::bad_alloc reads "Out of memory".
  void HandleException(std::exception_ptr failure);

  // Shows `text` (Windows-1252 bytes) in a modal information box with one OK
  // button, the title as caption.
  void ShowMessage(std::string_view text);

  // Runs a dialog modally and answers its result. Tests replace the runner.
  using ModalRunner = std::function<int(QDialog& dialog)>;
  int ExecModal(QDialog& dialog);
  void SetModalRunner(ModalRunner runner) { modal_runner_ = std::move(runner); }

  // What the program's dialogs take: the title as caption, the main window
  // (if there is one yet) as parent.
  QString DialogTitle() const;
  QWidget* DialogParent() const;

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  std::unique_ptr<QApplication> qt_;
  std::vector<std::string> arguments_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  ModalRunner modal_runner_;
};

extern TApplication* Application;

// Runs `body` and shows whatever it throws in the error box: the one edge
// where failures stop, so that none unwinds through Qt's event loop.
template <class Body>
void ReportFailures(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    if (Application != nullptr) Application->HandleException(std::current_exception());
  }
}

// Shows `failure` in the error box once the event loop next turns, as long as
// `context` lives; for failures met where a modal box must not open, such as
// painting.
void ReportLater(QObject* context, std::exception_ptr failure) noexcept;

// ReportFailures for a paint: whatever `body` throws is shown once the paint
// is over.
template <class Body>
void ReportAfterPaint(QObject* context, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ReportLater(context, std::current_exception());
  }
}

// The title of a program file at `path`: the file's name without its folder,
// cut at its first ".", with every character after the first in lower case.
// "/usr/bin/PAROLE.EXE" gives "Parole", "my.tool.exe" gives "my". The path is
// the system's bytes; so is the title.
std::string TitleOf(std::string_view path);

// Ends the program at once with `exit_code`: no closing query, nothing saved.
[[noreturn]] void Halt(int exit_code);

}  // namespace components
