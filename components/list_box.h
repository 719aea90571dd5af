// TListBox: a single-selection, unsorted list of texts with rows 13 pixels
// high (more when the desktop's font needs it), each item with an optional
// count of how often it occurred.
//
// Items are kept packed (see containers/packed_strings.h) and only the rows on
// screen are decoded, so lists of millions of items stay light and quick. The
// list's widget, ListView, does the showing, the keys, the context menu and
// what screen readers see.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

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
  // The same with a count beside each item, which a counted list shows.
  void AddItems(containers::PackedStrings&& items, std::vector<std::uint32_t>&& counts);
  // Whether the list shows its items' counts (see ListView).
  void SetCounted(bool counted);

  // The current item's index, -1 when there is none.
  int ItemIndex() const;

  // "Mostra nel testo" on the current item: its context menu entry, Enter, or
  // a double-click on an item.
  TNotifyEvent OnShowInText;

  ListView* View() const;
};

}  // namespace components
