// TForm, a top-level window, and TControl, a visible control placed on one.
//
// The form owns its window, and through Qt's parents every widget on it; a
// control only points at its widget (see components/object.h).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "components/object.h"

class QMenuBar;
class QWidget;

namespace components {

class TControl;

// A menu bar over a client area of fixed size.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;

  void SetCaption(std::string_view caption);
  std::string Caption() const;
  // Window position on screen and the size of the client area, which lies
  // under the menu bar. The window cannot be resized or maximised; but
  // under Wayland, where the compositor may maximize any window or make it
  // full screen, it then takes the larger size, with the form unchanged at
  // its top left.
  void SetBounds(int left, int top, int client_width, int client_height);
  void Show();
  void Close();
  // Runs `command` as one command, as a handler runs (see CommandScope; what
  // it throws goes to the error box), once the window has been shown and the
  // event loop turns: work the program does at start, such as loading the
  // file named on its command line.
  void RunWhenShown(std::function<void()> command);
  // Focus moves through these controls in this order with Tab.
  void SetTabOrder(std::initializer_list<const TControl*> controls);
  // The window's icon, from a file or a Qt resource path.
  void SetIcon(const char* path);

  QWidget* Widget() const { return window_.get(); }
  QWidget* Client() const { return client_; }
  void SetMenuBar(QMenuBar* menu_bar);

 private:
  std::unique_ptr<QWidget> window_;
  QWidget* client_;  // owned by window_
};

class TControl : public TObject {
 public:
  void SetBounds(int left, int top, int width, int height);
  // The name a screen reader gives the control.
  void SetAccessibleName(std::string_view name);
  QWidget* Widget() const { return widget_; }

 protected:
  // `widget` is a child of the form's client area, which owns it.
  explicit TControl(QWidget* widget) : widget_(widget) {}
  QWidget* widget_;
};

}  // namespace components
