/*
 * Builds a form as a fixed-size window whose layout stacks an optional menu bar over a client
 * area, and places controls on that area. The layout ties the sizes together: callers size only
 * the client area and the window follows. Captions and accessible names cross from Windows-1252 to
 * Qt's text here.
 */
#include "components/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include "components/accessible_factory.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

// A form's window; screen readers are told it is a frame, a top-level window
// with a title, rather than an unnamed filler.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}
};

class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(FormWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

QWidget* NewFormWindow(Qt::WindowFlags flags) {
  // Installed before the window is created, so that the factory is in place when a screen reader
  // first asks about it.
  InstallAccessibleFactory<FormWindow, FormAccessible>();
  return new FormWindow(flags);
}

}  // namespace

// The client area is built from window_, which therefore has to stay declared before client_ in
// the class.
TForm::TForm()
    : window_(NewFormWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint)),
      client_(new QWidget(window_.get())) {
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(client_);
  // The window is as large as menu bar plus client area, and no larger.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QPalette palette = window_->palette();
  // The window takes the colour of button faces, giving it a dialog's look.
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);
}

// Defined here because the header only forward-declares QWidget, and deleting the window needs the
// full type.
TForm::~TForm() = default;

void TForm::SetCaption(std::string_view caption) {
  window_->setWindowTitle(DecodeWindows1252(caption));
}

std::string TForm::Caption() const { return EncodeWindows1252(window_->windowTitle()); }

void TForm::SetBounds(int left, int top, int client_width, int client_height) {
  // Resizing the client area is enough: the layout's size constraint makes the window fit it.
  client_->setFixedSize(client_width, client_height);
  window_->move(left, top);
}

void TForm::SetMenuBar(QMenuBar* menu_bar) { window_->layout()->setMenuBar(menu_bar); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

void TForm::SetTabOrder(std::initializer_list<const TControl*> controls) {
  const TControl* previous = nullptr;
  for (const TControl* control : controls) {
    // Links neighbours pairwise: for A, B, C it sets A to B, then B to C. An empty list or a
    // single control changes nothing.
    if (previous != nullptr) QWidget::setTabOrder(previous->Widget(), control->Widget());
    previous = control;
  }
}

void TForm::SetIcon(const char* path) { window_->setWindowIcon(QIcon(QString::fromUtf8(path))); }

void TControl::SetBounds(int left, int top, int width, int height) {
  // Coordinates are relative to the form's client area, the widget's parent, not to the screen.
  widget_->setGeometry(left, top, width, height);
}

void TControl::SetAccessibleName(std::string_view name) {
  widget_->setAccessibleName(DecodeWindows1252(name));
}

}  // namespace components
