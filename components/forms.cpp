#include "components/forms.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "components/windows1252_text.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace components {

TApplication* Application = nullptr;

namespace {

// The one place where a handler's failure stops: nothing crosses into Qt.
template <class... Args>
void Dispatch(const std::function<void(TObject*, Args...)>& handler, TObject* sender,
              const std::type_identity_t<Args>&... args) {
  if (!handler) return;
  try {
    handler(sender, args...);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(std::current_exception());
  }
}

std::string LocalBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// True when every CR in `text` is followed by LF and every LF follows a CR.
bool IsCrLfText(std::string_view text) {
  for (std::size_t i = text.find_first_of("\r\n"); i != std::string_view::npos;
       i = text.find_first_of("\r\n", i + 2)) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') return false;
  }
  return true;
}

}  // namespace

// ---- TApplication ----------------------------------------------------------

TApplication::TApplication(int& argc, char** argv)
    : qt_(std::make_unique<QApplication>(argc, argv)) {
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  Application = nullptr;
}

#if defined(Q_OS_UNIX)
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
#if defined(Q_OS_UNIX)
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

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (main_form_ == nullptr) main_form_ = form.get();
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
  return LocalBytes(QCoreApplication::applicationFilePath());
}

std::string TApplication::Title() const {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  name = name.left(name.indexOf(u'.'));  // the whole name when it has no "."
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return LocalBytes(name);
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

namespace {

// The progress dialog of RunInPieces. One that cannot be cancelled cannot be
// closed either: it goes when the work is done.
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

// The busy cursor and the application's busy flag, for the time of the work.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) {
    flag_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyScope() {
    QApplication::restoreOverrideCursor();
    flag_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

bool TApplication::RunInPieces(std::string_view label, std::size_t total, bool cancellable,
                               const Step& step) {
  const BusyScope busy(busy_);
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<WorkDialog> dialog;
  for (std::size_t done = 0; done < total;) {
    done = step(done);
    if (dialog == nullptr && done < total && clock.elapsed() >= progress_delay_ms_) {
      dialog = std::make_unique<WorkDialog>(DecodeWindows1252(label), cancellable, DialogParent());
      dialog->setWindowTitle(DialogTitle());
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

int TApplication::ExecModal(QDialog& dialog) {
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec();
}

void Halt(int exit_code) {
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

// ---- TForm -----------------------------------------------------------------

TForm::TForm()
    : window_(new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint)),
      client_(new QWidget(window_)) {
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(client_);
  // The window is as large as menu bar plus client area, and no larger.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);
}

TForm::~TForm() { delete window_; }

void TForm::SetCaption(std::string_view caption) {
  window_->setWindowTitle(DecodeWindows1252(caption));
}

std::string TForm::Caption() const { return EncodeWindows1252(window_->windowTitle()); }

void TForm::SetBounds(int left, int top, int client_width, int client_height) {
  client_->setFixedSize(client_width, client_height);
  window_->move(left, top);
}

void TForm::SetMenuBar(QMenuBar* menu_bar) { window_->layout()->setMenuBar(menu_bar); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

void TForm::SetTabOrder(std::initializer_list<const TControl*> controls) {
  const TControl* previous = nullptr;
  for (const TControl* control : controls) {
    if (previous != nullptr) QWidget::setTabOrder(previous->Widget(), control->Widget());
    previous = control;
  }
}

void TForm::SetIcon(const char* path) { window_->setWindowIcon(QIcon(QString::fromUtf8(path))); }

// ---- Controls --------------------------------------------------------------

TControl::~TControl() { delete widget_; }

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
}

void TControl::SetAccessibleName(std::string_view name) {
  widget_->setAccessibleName(DecodeWindows1252(name));
}

namespace {

// The memo's editor, which takes a dropped file as a command rather than as
// text to insert.
class MemoEditor : public QPlainTextEdit {
 public:
  MemoEditor(TMemo& memo, QWidget* parent) : QPlainTextEdit(parent), memo_(memo) {}

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Nothing is dropped while a command runs: not all window systems count
    // a drop as the input that long work holds back.
    if (Application != nullptr && Application->Busy()) {
      event->ignore();
    } else if (event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      QPlainTextEdit::dragEnterEvent(event);
    }
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      QPlainTextEdit::dragMoveEvent(event);
    }
  }
  void dropEvent(QDropEvent* event) override {
    if (Application != nullptr && Application->Busy()) {
      event->ignore();
      return;
    }
    if (!event->mimeData()->hasUrls()) {
      QPlainTextEdit::dropEvent(event);
      return;
    }
    // Files never become text in the memo: one local file is loaded, anything
    // else is left alone.
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls[0].isLocalFile()) {
      Dispatch(memo_.OnDropFile, &memo_, LocalBytes(urls[0].toLocalFile()));
    }
  }

 private:
  TMemo& memo_;
};

}  // namespace

TMemo::TMemo(TForm& owner) : TControl(new MemoEditor(*this, owner.Client())) {
  QPlainTextEdit* editor = Editor();
  editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus on, as in a dialog; a tab character can still be pasted.
  editor->setTabChangesFocus(true);
  WatchEdits();
}

void TMemo::WatchEdits() {
  QObject::connect(Editor()->document(), &QTextDocument::contentsChanged, [this] {
    if (stale_) return;
    stale_ = true;
    text_ = std::string();  // give the memory back
  });
}

bool TMemo::SetTextInPieces(std::string text, std::string_view label) {
  // Pieces of this many bytes take Qt some 20 ms each to take in.
  constexpr std::size_t kPieceBytes = 256 * 1024;
  QPlainTextEdit* editor = Editor();
  // Qt may delete the document it made itself when it is replaced; ours it
  // leaves to us.
  QPointer<QTextDocument> old_document = editor->document();
  // No layout while the text goes in: laying it out once at the end is cheaper.
  auto document = std::make_unique<QTextDocument>();
  document->setDefaultFont(old_document->defaultFont());
  document->setDefaultTextOption(old_document->defaultTextOption());
  document->setDocumentMargin(old_document->documentMargin());
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document.get());
  const std::string_view all(text);
  const bool complete =
      Application->RunInPieces(label, all.size(), /*cancellable=*/true, [&](std::size_t done) {
        // Cut after a line feed, never between CR and LF, which would make an
        // extra line.
        std::size_t end = std::min(all.size(), done + kPieceBytes);
        const std::size_t lf = all.find('\n', end == 0 ? 0 : end - 1);
        end = lf == std::string_view::npos ? all.size() : lf + 1;
        cursor.insertText(DecodeWindows1252(all.substr(done, end - done)));
        return end;
      });
  if (!complete) return false;
  document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
  document->setUndoRedoEnabled(true);
  document->setModified(false);
  document->setParent(editor);
  editor->setDocument(document.release());
  delete old_document.data();
  WatchEdits();
  editor->moveCursor(QTextCursor::Start);
  KeepText(std::move(text));
  return true;
}

QPlainTextEdit* TMemo::Editor() const { return static_cast<QPlainTextEdit*>(widget_); }

const std::string& TMemo::Text() const {
  if (stale_) {
    // The raw text, not toPlainText(), which turns no-break spaces (0xA0) into
    // blanks. Lines are separated by U+2029, which the codec makes CR LF.
    text_ = EncodeWindows1252(Editor()->document()->toRawText());
    stale_ = false;
  }
  return text_;
}

void TMemo::SetText(std::string text) {
  Editor()->setPlainText(DecodeWindows1252(text));
  KeepText(std::move(text));
}

void TMemo::KeepText(std::string text) {
  // The widget holds lines: what it gives back has CR LF for every lone CR or
  // LF, so bytes in any other form must be read back from it.
  if (IsCrLfText(text)) {
    text_ = std::move(text);
    stale_ = false;
  } else {
    text_ = std::string();
    stale_ = true;
  }
}

TButton::TButton(TForm& owner, std::string_view caption)
    : TControl(new QPushButton(DecodeWindows1252(caption), owner.Client())) {
  QObject::connect(static_cast<QPushButton*>(widget_), &QPushButton::clicked,
                   [this] { Dispatch(OnClick, this); });
}

std::string TButton::Caption() const {
  return EncodeWindows1252(static_cast<QPushButton*>(widget_)->text());
}

void TButton::Click() { static_cast<QPushButton*>(widget_)->click(); }

// The items of a list box as a one-column table model over packed bytes.
class TListBox::Model : public QAbstractTableModel {
 public:
  const containers::PackedStrings& Items() const { return items_; }

  template <class Items>  // a PackedStrings, by reference or to move from
  void Append(Items&& more) {
    if (more.empty()) return;
    // Qt counts rows in an int.
    if (more.size() > static_cast<std::size_t>(INT_MAX) - items_.size()) {
      throw std::length_error("List index out of bounds");
    }
    const int first = static_cast<int>(items_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(more.size()) - 1);
    if (items_.empty()) {
      items_ = std::forward<Items>(more);
    } else {
      items_.Append(more);
    }
    endInsertRows();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return DecodeWindows1252(items_[static_cast<std::size_t>(index.row())]);
  }

 private:
  containers::PackedStrings items_;
};

TListBox::TListBox(TForm& owner)
    : TControl(new QTableView(owner.Client())), model_(std::make_unique<Model>()) {
  QTableView* view = View();
  view->setModel(model_.get());
  view->horizontalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  // Rows of one fixed height: the view never measures items, however many.
  view->verticalHeader()->hide();
  view->verticalHeader()->setMinimumSectionSize(1);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(13);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setSortingEnabled(false);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setTabKeyNavigation(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* copy = new QAction(view);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  view->addAction(copy);
  QObject::connect(copy, &QAction::triggered, [view] {
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) QGuiApplication::clipboard()->setText(current.data().toString());
  });
}

// The view goes first (TControl's destructor would run after the model's).
TListBox::~TListBox() {
  delete widget_;
  widget_ = nullptr;
}

QTableView* TListBox::View() const { return static_cast<QTableView*>(widget_); }

const containers::PackedStrings& TListBox::Items() const { return model_->Items(); }

void TListBox::AddItem(std::string_view item) { model_->Append(containers::PackedStrings{item}); }

void TListBox::AddItems(const containers::PackedStrings& items) { model_->Append(items); }

void TListBox::AddItems(containers::PackedStrings&& items) { model_->Append(std::move(items)); }

// ---- Menus -----------------------------------------------------------------

TMainMenu::TMainMenu(TForm& owner) : bar_(new QMenuBar(owner.Widget())) { owner.SetMenuBar(bar_); }

TMenuItem::TMenuItem(TMainMenu& menu, std::string_view caption)
    : submenu_(menu.Bar()->addMenu(DecodeWindows1252(caption))), action_(submenu_->menuAction()) {}

TMenuItem::TMenuItem(TMenuItem& parent, std::string_view caption)
    : action_(parent.submenu_->addAction(DecodeWindows1252(caption))) {
  QObject::connect(action_, &QAction::triggered, [this] { Dispatch(OnClick, this); });
}

TMenuItem::~TMenuItem() {
  if (submenu_ != nullptr) {
    delete submenu_;
  } else {
    delete action_;
  }
}

void TMenuItem::Click() { action_->trigger(); }

// ---- TOpenDialog -----------------------------------------------------------

bool TOpenDialog::Execute() {
  // Qt's own dialog everywhere: native ones refuse names that do not exist.
  QFileDialog dialog(owner_.Widget());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDirectory(QFile::decodeName(InitialDir.c_str()));
  if (Application->ExecModal(dialog) != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  FileName = files.isEmpty() ? std::string() : LocalBytes(files.first());
  return true;
}

}  // namespace components
