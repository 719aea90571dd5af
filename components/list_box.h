// TListBox: a single-selection, unsorted list of texts with rows 13 pixels
// high (more when the desktop's font needs it).
//
// Items are kept packed (see containers/packed_strings.h) and only the rows on
// screen are decoded, so lists of millions of items stay light and quick. The
// list's widget, ListView, does the showing, the keys, the context menu and
// what screen readers see.
#pragma once

#include <string_view>

#include "components/form.h"
#include "containers/packed_strings.h"

namespace components {

class ListView;

class TListBox : public TControl {
 public:
  explicit TListBox(TForm& owner);

  const containers::PackedStrings& Items() const;
  // Appends one item; the program associates no object with items.
  void AddItem(std::string_view item);
  // Appends many items and tells the view once; takes the buffer whole when
  // the list is empty. A list holds at most ListView::kMaxRows items: an
  // append that would pass that throws "List index out of bounds" and
  // changes nothing.
  void AddItems(containers::PackedStrings&& items);

  ListView* View() const;
};

}  // namespace components
