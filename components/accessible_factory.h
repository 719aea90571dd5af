// Internal to the components: how a widget class gets an accessible
// interface of our own, which screen readers see in place of Qt's.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace components {

// Makes Qt build an `Interface` (made from a Widget*) for every `Widget` that
// a screen reader asks about. The first call installs the factory; later
// ones do nothing.
template <class Widget, class Interface>
void InstallAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      if (auto* widget = dynamic_cast<Widget*>(object)) return new Interface(widget);
      return nullptr;
    });
    return true;
  }();
  (void)installed;
}

}  // namespace components
