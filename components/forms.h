// The form components: a thin stand-in, over Qt Widgets, for the application
// object, the form and the controls that the program's window is made of.
//
// Each class owns one Qt widget and exposes only what the program uses, under
// the names a reader of form code knows (Text, Items, AddItem, OnClick,
// Execute, FileName). Texts cross this interface as Windows-1252 bytes; file
// names as the operating system's own bytes. Only this layer includes Qt.
//
// Events: a handler receives the component that sent it. Whatever a handler
// throws is caught here, at the edge of the event loop, and shown by
// TApplication::HandleException; the program then goes on. Nothing ever
// unwinds through Qt.
//
// Modal dialogs (the error box, the file dialog) are all run through
// TApplication::ExecModal, which tests replace so that nothing blocks.
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "containers/packed_strings.h"

class QAction;
class QApplication;
class QDialog;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QString;
class QTableView;
class QWidget;

namespace components {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
// A local file dropped on a control: its path, in the system's bytes.
using TDropFileEvent = std::function<void(TObject* sender, const std::string& path)>;

class TForm;
class TControl;

// The program's one application object, reachable as `Application` once
// constructed, as form code expects.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Loads Qt's Italian texts (context menus, dialog buttons) whatever the
  // system's language, and sets the program's font. On Unix, SIGTERM and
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

  // The full path of the program file.
  std::string ExeName() const;
  // The program file's name without its folder, cut at its first ".", with
  // every character after the first in lower case: "parole" for parole.
  std::string Title() const;

  // Shows the failure in flight (a std::exception_ptr from a handler) in one
  // modal error box: its message, plus "." when the message's last character
  // is above "."; the title as caption. A std::bad_alloc reads "Out of memory".
  void HandleException(std::exception_ptr failure);

  // Long work, done on this thread a piece at a time. `step(done)` does the
  // piece that starts at `done` (of `total`) and answers the new amount done;
  // it is called until that reaches `total`. A busy cursor shows at once; once
  // the work has run ProgressDelay(), a modal progress dialog titled with
  // `label` shows how far it is, with an "Annulla" button when `cancellable`.
  // Between pieces the event loop turns so that windows paint, but no user
  // input reaches the program: no other command can start meanwhile.
  // Answers false when the user cancelled; the work then stopped between
  // pieces.
  using Step = std::function<std::size_t(std::size_t done)>;
  bool RunInPieces(std::string_view label, std::size_t total, bool cancellable, const Step& step);
  // Whether long work is under way: nothing else may start meanwhile.
  bool Busy() const { return busy_; }
  int ProgressDelay() const { return progress_delay_ms_; }
  void SetProgressDelay(int milliseconds) { progress_delay_ms_ = milliseconds; }

  // Runs a dialog modally and answers its result. Tests replace the runner.
  using ModalRunner = std::function<int(QDialog& dialog)>;
  int ExecModal(QDialog& dialog);
  void SetModalRunner(ModalRunner runner) { modal_runner_ = std::move(runner); }

 private:
  void AdoptForm(std::unique_ptr<TForm> form);
  // What the program's dialogs take: the title as caption, the main window
  // as parent.
  QString DialogTitle() const;
  QWidget* DialogParent() const;

  std::unique_ptr<QApplication> qt_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  ModalRunner modal_runner_;
  int progress_delay_ms_ = 500;
  bool busy_ = false;
};

extern TApplication* Application;

// Ends the program at once with `exit_code`: no closing query, nothing saved.
[[noreturn]] void Halt(int exit_code);

// A top-level window: a menu bar over a client area of fixed size.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;

  void SetCaption(std::string_view caption);
  std::string Caption() const;
  // Window position on screen and the size of the client area, which lies
  // under the menu bar. The window cannot be resized or maximised.
  void SetBounds(int left, int top, int client_width, int client_height);
  void Show();
  void Close();
  // Focus moves through these controls in this order with Tab.
  void SetTabOrder(std::initializer_list<const TControl*> controls);
  // The window's icon, from a file or a Qt resource path.
  void SetIcon(const char* path);

  QWidget* Widget() const { return window_; }
  QWidget* Client() const { return client_; }
  void SetMenuBar(QMenuBar* menu_bar);

 private:
  QWidget* window_;
  QWidget* client_;
};

// A visible control placed on a form's client area.
class TControl : public TObject {
 public:
  void SetBounds(int left, int top, int width, int height);
  // The name a screen reader gives the control.
  void SetAccessibleName(std::string_view name);
  QWidget* Widget() const { return widget_; }

 protected:
  explicit TControl(QWidget* widget) : widget_(widget) {}
  ~TControl() override;
  QWidget* widget_;
};

// A multi-line text box: word wrap, a vertical scroll bar, Enter starts a new
// line and Tab moves the focus on. Its text has CR LF between lines, whatever
// line breaks were set, and never the breaks of word wrap.
//
// Reading a long text back out of the widget is slow, so the memo keeps its
// text as bytes too, from SetText or from the last read, until it is edited.
class TMemo : public TControl {
 public:
  explicit TMemo(TForm& owner);
  // Valid until the memo's text next changes.
  const std::string& Text() const;
  void SetText(std::string text);
  // The same for a text that may be long: the text is laid out a piece at a
  // time with progress shown under `label` (see TApplication::RunInPieces),
  // and replaces the memo's text only once all of it is in. Cancelled, it
  // answers false and the memo keeps what it had. The load is not an edit:
  // there is nothing to undo afterwards.
  bool SetTextInPieces(std::string text, std::string_view label);
  QPlainTextEdit* Editor() const;

  // One local file dropped on the memo. Dropping several files does nothing;
  // dropped text is inserted as usual. Nothing is dropped while long work
  // (TApplication::RunInPieces) is under way.
  TDropFileEvent OnDropFile;

 private:
  void WatchEdits();
  // Keeps `text` as the memo's bytes, when it is in the form the widget gives
  // back (CR LF between lines); otherwise the next Text() reads the widget.
  void KeepText(std::string text);

  mutable std::string text_;
  mutable bool stale_ = false;  // edited since text_ was taken
};

class TButton : public TControl {
 public:
  TButton(TForm& owner, std::string_view caption);
  std::string Caption() const;
  void Click();  // as a press by the user, failures included
  TNotifyEvent OnClick;
};

// A single-selection, unsorted list of texts with rows 13 pixels high. Items
// are kept packed (see PackedStrings) and only the rows on screen are decoded,
// so lists of millions of items stay light and quick. Typing selects the next
// item that starts with what was typed; Ctrl+C copies the current item.
class TListBox : public TControl {
 public:
  explicit TListBox(TForm& owner);
  ~TListBox() override;

  const containers::PackedStrings& Items() const;
  // Appends one item; the program associates no object with items.
  void AddItem(std::string_view item);
  // Appends many items and tells the view once.
  void AddItems(const containers::PackedStrings& items);
  void AddItems(containers::PackedStrings&& items);  // takes the buffer when the list is empty

  QTableView* View() const;

 private:
  class Model;
  std::unique_ptr<Model> model_;
};

class TMainMenu : public TObject {
 public:
  explicit TMainMenu(TForm& owner);
  QMenuBar* Bar() const { return bar_; }

 private:
  QMenuBar* bar_;
};

// A menu item: either a top-level menu of a TMainMenu or a command inside one.
// Captions are shown as they are: no "&" short-cuts, no short-cut keys.
class TMenuItem : public TObject {
 public:
  TMenuItem(TMainMenu& menu, std::string_view caption);
  TMenuItem(TMenuItem& parent, std::string_view caption);
  ~TMenuItem() override;

  void Click();
  TNotifyEvent OnClick;

 private:
  QMenu* submenu_ = nullptr;
  QAction* action_ = nullptr;
};

// The file-open dialog: lists every file, accepts a name that does not exist,
// is resizable and has no read-only box. Paths are the system's bytes.
class TOpenDialog : public TObject {
 public:
  explicit TOpenDialog(TForm& owner) : owner_(owner) {}
  std::string InitialDir;
  // Shows the dialog; true when the user chose a file, whose full path is then
  // in FileName.
  bool Execute();
  std::string FileName;

 private:
  TForm& owner_;
};

}  // namespace components
