/*
 * Presents a ListView to screen readers as a list whose rows are separate items, though the rows
 * have no widgets of their own. The list's interface makes an item when a row is first asked for,
 * registers it with Qt and keeps its id for later requests. An item stores just the view and a row
 * number, and reads text, state and position from the view at each call. InstallListAccessibility
 * connects the two classes to ListView.
 */
#include "components/list_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <unordered_map>

#include "components/accessible_factory.h"
#include "components/list_view.h"

namespace components {
namespace {

// Item interfaces a list keeps before it lets them all go; a screen reader
// that still holds one finds it gone and asks again.
constexpr std::size_t kMaxKeptItems = 4096;

class ItemAccessible : public QAccessibleInterface {
 public:
  ItemAccessible(ListView* view, int row) : view_(view), row_(row) {}

  // The guarded pointer turns null when the view is destroyed, and the row may lie past the end of
  // a list that has shrunk; methods that read the row check this first.
  bool isValid() const override { return view_ != nullptr && row_ < view_->RowCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ != nullptr ? view_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(view_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  // The name is the item's text, cut with "…" when it is very long; the
  // description, what a screen reader says after it, its count in a list that
  // counts.
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return view_->AccessibleName(row_);
    if (t == QAccessible::Description) return view_->CountText(row_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!IsOnScreen()) return {};
    const QRect row = view_->RowRect(row_);
    return QRect(view_->viewport()->mapToGlobal(row.topLeft()), row.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    // Selection follows the current row, so at most one item reports it; focus also needs the view
    // itself to have the keyboard.
    if (view_->CurrentRow() == row_) {
      state.selected = true;
      state.focused = view_->hasFocus();
    }
    if (!IsOnScreen()) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }

  int Row() const { return row_; }
  const ListView* View() const { return view_; }

 private:
  // With TopRow() 10 and VisibleRows() 5, rows 10 to 14 pass and row 15 does not.
  bool IsOnScreen() const {
    return isValid() && view_->isVisible() && row_ >= view_->TopRow() &&
           row_ < view_->TopRow() + view_->VisibleRows();
  }

  QPointer<ListView> view_;
  int row_;
};

class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(ListView* view) : QAccessibleWidget(view, QAccessible::List) {}
  ~ListAccessible() override { Forget(); }

  int childCount() const override { return View()->RowCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (auto found = items_.find(index); found != items_.end()) {
      return QAccessible::accessibleInterface(found->second);
    }
    // A row already kept has returned above, so only a new one can trigger the purge: with 4096
    // kept, all are deleted and the map restarts with this item alone.
    if (items_.size() >= kMaxKeptItems) Forget();
    auto* item = new ItemAccessible(View(), index);
    // Registering hands the item to Qt's cache, which owns it until Forget() deletes it by id.
    items_.emplace(index, QAccessible::registerAccessibleInterface(item));
    return item;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* item = dynamic_cast<const ItemAccessible*>(child);
    // A null pointer, a foreign interface, another list's item or a row now out of range all give
    // -1.
    return item != nullptr && item->View() == View() && item->isValid() ? item->Row() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint pos = View()->viewport()->mapFromGlobal(QPoint(x, y));
    const int row = View()->RowAt(pos);
    return row >= 0 ? child(row) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return View()->hasFocus() && View()->CurrentRow() >= 0 ? child(View()->CurrentRow()) : nullptr;
  }

 private:
  ListView* View() const { return static_cast<ListView*>(widget()); }
  // Const because child() calls it, hence the mutable map. Ids must be cleared along with the
  // interfaces, or child() would look up deleted ones.
  void Forget() const {
    for (const auto& [row, id] : items_) QAccessible::deleteAccessibleInterface(id);
    items_.clear();
  }

  mutable std::unordered_map<int, QAccessible::Id> items_;
};

}  // namespace

void InstallListAccessibility() { InstallAccessibleFactory<ListView, ListAccessible>(); }

}  // namespace components
