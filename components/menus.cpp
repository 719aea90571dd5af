#include "components/menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include "components/dispatch.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

// A menu bar that shows when it has the keyboard (after Alt alone, where the
// style allows that): its current menu is drawn as a pressed one. Some
// styles draw a current menu only while it is open, which leaves the user
// with a focused bar that looks like nothing happened.
class MenuBar : public QMenuBar {
 public:
  using QMenuBar::QMenuBar;

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    QMenuBar::initStyleOption(option, action);
    if (hasFocus() && (option->state & QStyle::State_Selected)) {
      option->state |= QStyle::State_Sunken;
    }
  }
};

// The program has no short-cut keys, so Alt with a letter opens nothing and
// must type nothing either (a text box would otherwise take the letter). Alt
// Gr, which types "@", "#" or "[" on Italian keyboards, is no Alt here.
class AltLetterEater : public QObject {
 public:
  AltLetterEater(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) {
      return false;
    }
    if (key->text().isEmpty() || !key->text().front().isPrint()) return false;
    return static_cast<QWidget*>(watched)->window() == window_;
  }

 private:
  QWidget* window_;
};

// The first command that a menu can run, or null.
QAction* FirstCommand(const QMenu* menu) {
  for (QAction* command : menu->actions()) {
    if (command->isVisible() && command->isEnabled() && !command->isSeparator()) return command;
  }
  return nullptr;
}

// Return or Enter in a menu with no command current runs the first one (Qt
// would only make it current). The command made current when F10 opens a
// menu does not always last: on X11 the pointer leaving the menu as it grabs
// the mouse takes it away again.
class FirstCommandOnReturn : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* menu = static_cast<QMenu*>(watched);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        menu->activeAction() == nullptr) {
      menu->setActiveAction(FirstCommand(menu));
    }
    return false;  // the menu runs its current command
  }
};

}  // namespace

TMainMenu::TMainMenu(TForm& owner) : bar_(new MenuBar(owner.Widget())) {
  owner.SetMenuBar(bar_);
  // F10 opens the first menu whatever the style, as on every desktop, with
  // its first command current, as a menu opened from the keyboard has it.
  // (The bar, opened this way, makes no command current.)
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), owner.Widget());
  f10->setContext(Qt::WindowShortcut);
  QObject::connect(f10, &QShortcut::activated, [bar = bar_] {
    const QList<QAction*> menus = bar->actions();
    if (menus.isEmpty()) return;
    bar->setActiveAction(menus.front());
    QMenu* menu = menus.front()->menu();
    if (menu != nullptr && menu->isVisible()) menu->setActiveAction(FirstCommand(menu));
  });
  qApp->installEventFilter(new AltLetterEater(owner.Widget(), bar_));
}

TMenuItem::TMenuItem(TMainMenu& menu, std::string_view caption)
    : submenu_(menu.Bar()->addMenu(DecodeWindows1252(caption))), action_(submenu_->menuAction()) {
  submenu_->installEventFilter(new FirstCommandOnReturn(submenu_));
}

TMenuItem::TMenuItem(TMenuItem& parent, std::string_view caption)
    : action_(parent.submenu_->addAction(DecodeWindows1252(caption))) {
  QObject::connect(action_, &QAction::triggered, [this] { Dispatch(OnClick, this); });
}

void TMenuItem::Click() { action_->trigger(); }

QMenu* TMenuItem::Menu() const { return submenu_; }

}  // namespace components
