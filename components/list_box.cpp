/*
 * Forwards the list box's calls to the ListView it creates in the owner's client area; items,
 * counts and current row are all read from that view, so no second copy here can disagree with it.
 */
#include "components/list_box.h"

#include <utility>

#include "components/dispatch.h"
#include "components/list_view.h"

namespace components {

TListBox::TListBox(TForm& owner) : TControl(new ListView(owner.Client())) {
  // OnShowInText is read at each event, so it may be set after construction.
  View()->on_show_in_text = [this] { Dispatch(OnShowInText, this); };
}

ListView* TListBox::View() const { return static_cast<ListView*>(widget_); }

const containers::PackedStrings& TListBox::Items() const { return View()->Items(); }

void TListBox::AddItem(std::string_view item) { View()->Append(containers::PackedStrings{item}); }

void TListBox::AddItems(containers::PackedStrings&& items) { View()->Append(std::move(items)); }

void TListBox::AddItems(containers::PackedStrings&& items, std::vector<std::uint32_t>&& counts) {
  View()->Append(std::move(items), std::move(counts));
}

void TListBox::SetCounted(bool counted) { View()->SetCounted(counted); }

int TListBox::ItemIndex() const { return View()->CurrentRow(); }

}  // namespace components
