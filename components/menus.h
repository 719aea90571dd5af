// TMainMenu, a form's menu bar, and TMenuItem, a menu in it or a command in a
// menu. Captions are shown as they are: no "&" short-cuts, no short-cut keys.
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

 private:
  QMenu* submenu_ = nullptr;   // owned by the menu bar; null for a command
  QAction* action_ = nullptr;  // owned by the menu bar or by the parent menu
};

}  // namespace components
