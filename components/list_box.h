// TListBox: a single-selection, unsorted list of texts with rows 13 pixels
// high.
//
// Items are kept packed (see containers/packed_strings.h) and only the rows on
// screen are decoded, so lists of millions of items stay light and quick.
// Typing selects the next item that starts with what was typed; Ctrl+C copies
// the current item.
#pragma once

#include <string_view>

#include "components/form.h"
#include "containers/packed_strings.h"

class QTableView;

namespace components {

class TListBox : public TControl {
 public:
  explicit TListBox(TForm& owner);

  const containers::PackedStrings& Items() const;
  // Appends one item; the program associates no object with items.
  void AddItem(std::string_view item);
  // Appends many items and tells the view once; takes the buffer whole when
  // the list is empty.
  void AddItems(containers::PackedStrings&& items);

  QTableView* View() const;

 private:
  class Model;
  Model* model_;  // owned by the view
};

}  // namespace components
