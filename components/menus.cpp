#include "components/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "components/dispatch.h"
#include "components/windows1252_text.h"

namespace components {

TMainMenu::TMainMenu(TForm& owner) : bar_(new QMenuBar(owner.Widget())) { owner.SetMenuBar(bar_); }

TMenuItem::TMenuItem(TMainMenu& menu, std::string_view caption)
    : submenu_(menu.Bar()->addMenu(DecodeWindows1252(caption))), action_(submenu_->menuAction()) {}

TMenuItem::TMenuItem(TMenuItem& parent, std::string_view caption)
    : action_(parent.submenu_->addAction(DecodeWindows1252(caption))) {
  QObject::connect(action_, &QAction::triggered, [this] { Dispatch(OnClick, this); });
}

void TMenuItem::Click() { action_->trigger(); }

}  // namespace components
