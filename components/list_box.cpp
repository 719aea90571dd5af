#include "components/list_box.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QTableView>
#include <climits>
#include <stdexcept>
#include <utility>

#include "components/windows1252_text.h"

namespace components {

// The items of a list box as a one-column table model over packed bytes.
class TListBox::Model : public QAbstractTableModel {
 public:
  explicit Model(QObject* parent) : QAbstractTableModel(parent) {}
  const containers::PackedStrings& Items() const { return items_; }

  void Append(containers::PackedStrings&& more) {
    if (more.empty()) return;
    // Qt counts rows in an int.
    if (more.size() > static_cast<std::size_t>(INT_MAX) - items_.size()) {
      throw std::length_error("List index out of bounds");
    }
    const int first = static_cast<int>(items_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(more.size()) - 1);
    if (items_.empty()) {
      items_ = std::move(more);
    } else {
      items_.Append(more);
    }
    endInsertRows();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return DecodeWindows1252(items_[static_cast<std::size_t>(index.row())]);
  }

 private:
  containers::PackedStrings items_;
};

TListBox::TListBox(TForm& owner)
    : TControl(new QTableView(owner.Client())), model_(new Model(widget_)) {
  QTableView* view = View();
  view->setModel(model_);
  view->horizontalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  // Rows of one fixed height: the view never measures items, however many.
  view->verticalHeader()->hide();
  view->verticalHeader()->setMinimumSectionSize(1);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(13);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setSortingEnabled(false);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setTabKeyNavigation(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* copy = new QAction(view);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  view->addAction(copy);
  QObject::connect(copy, &QAction::triggered, [view] {
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) QGuiApplication::clipboard()->setText(current.data().toString());
  });
}

QTableView* TListBox::View() const { return static_cast<QTableView*>(widget_); }

const containers::PackedStrings& TListBox::Items() const { return model_->Items(); }

void TListBox::AddItem(std::string_view item) { model_->Append(containers::PackedStrings{item}); }

void TListBox::AddItems(containers::PackedStrings&& items) { model_->Append(std::move(items)); }

}  // namespace components
