// TMainMenu, a form's menu bar, and TMenuItem, a menu in it or a command in a
// menu. Captions are shown as they are: no "&" short-cuts, no short-cut keys,
// and Alt with a letter does nothing anywhere on the form. F10 opens the
// first menu; Alt alone moves to the bar where the style allows it, and the
// bar then shows it has the keyboard.
#pragma once

#include <string_view>

#include "components/form.h"

class QAction;
class QMenu;
class QMenuBar;

namespace components {

class TMainMenu : public TObject {
 public:
  explicit TMainMenu(TForm& owner);
  QMenuBar* Bar() const { return bar_; }

 private:
  QMenuBar* bar_;  // owned by the form's window
};

class TMenuItem : public TObject {
 public:
  // A top-level menu of `menu`.
  TMenuItem(TMainMenu& menu, std::string_view caption);
  // A command at the end of the menu `parent`.
  TMenuItem(TMenuItem& parent, std::string_view caption);

  void Click();
  TNotifyEvent OnClick;
  // The menu this item opens; null for a command.
  QMenu* Menu() const;

 private:
  QMenu* submenu_ = nullptr;   // owned by the menu bar; null for a command
  QAction* action_ = nullptr;  // owned by the menu bar or by the parent menu
};

}  // namespace components
