// TObject, the root of the form components, and the events they raise.
//
// Ownership, for every component: Qt parents own the widgets (a form's window
// owns everything on it, a menu its actions); a component holds a non-owning
// pointer to its widget. The form outlives nothing of its own: a form's
// components are destroyed first, then its window and with it every widget,
// and widgets call back into components only on input, which cannot arrive
// while a window is being deleted. Components are not copyable: each stands
// for one thing on screen.
#pragma once

#include <functional>
#include <string>

namespace components {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
// A local file dropped on a control: its path, in the system's bytes.
using TDropFileEvent = std::function<void(TObject* sender, const std::string& path)>;

}  // namespace components
