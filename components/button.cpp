#include "components/button.h"

#include <QKeyEvent>
#include <QPushButton>

#include "components/dispatch.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

// Enter and Return press a focused button, as Space does, outside dialogs
// too. A held key does not repeat the command.
class PushButton : public QPushButton {
 public:
  PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (!event->isAutoRepeat()) click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

TButton::TButton(TForm& owner, std::string_view caption)
    : TControl(new PushButton(DecodeWindows1252(caption), owner.Client())) {
  QObject::connect(static_cast<QPushButton*>(widget_), &QPushButton::clicked,
                   [this] { Dispatch(OnClick, this); });
}

std::string TButton::Caption() const {
  return EncodeWindows1252(static_cast<QPushButton*>(widget_)->text());
}

void TButton::Click() { static_cast<QPushButton*>(widget_)->click(); }

}  // namespace components
