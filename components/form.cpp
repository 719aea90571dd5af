#include "components/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "components/accessible_factory.h"
#include "components/dispatch.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

// Whether windows are Wayland surfaces, whose compositor may maximize any.
bool UnderWayland() { return QGuiApplication::platformName().startsWith(u"wayland"); }

// A form's window; screen readers are told it is a frame, a top-level window
// with a title, rather than an unnamed filler.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}

 protected:
  // Under Wayland the window can only be told its minimum size (see TForm's
  // constructor), and a compositor may still suggest a larger size for a
  // window in its normal state (dragging its edge, or leaving a maximized
  // state at the maximized size): there the window goes back to its own
  // size, which a compositor must accept, once the event that grew it is
  // over.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (!UnderWayland()) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
              size() != minimumSize()) {
            resize(minimumSize());
          }
        },
        Qt::QueuedConnection);
  }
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

TForm::TForm()
    : window_(NewFormWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint)),
      client_(new QWidget(window_.get())) {
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(client_, 0, Qt::AlignLeft | Qt::AlignTop);
  // The window is as large as menu bar plus client area, and no larger;
  // except under Wayland, where it is only no smaller. There the compositor
  // may make any window maximized or full screen (Qt's own title bar shows a
  // maximize button on every window, a key or a kiosk asks for it), and a
  // maximized window must then be exactly the size the compositor gave: Qt
  // would hold a window of fixed size at its size, and the compositor end
  // the connection, and the program with it. The form then stays as it is,
  // at the top left of the larger window, and is back at its own size when
  // the window is.
  layout->setSizeConstraint(UnderWayland() ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
  QPalette palette = window_->palette();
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

namespace {

// Queues `command` as soon as `window` is shown, then goes.
class OnShow : public QObject {
 public:
  OnShow(QWidget* window, std::function<void()> queue) : QObject(window), queue_(std::move(queue)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) {
      queue_();
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> queue_;
};

}  // namespace

void TForm::RunWhenShown(std::function<void()> command) {
  auto queue = [this, command = std::move(command)] {
    DispatchLater(window_.get(), std::function<void(TObject*)>([command](TObject*) { command(); }),
                  this);
  };
  if (window_->isVisible()) {
    queue();
  } else {
    new OnShow(window_.get(), std::move(queue));
  }
}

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
