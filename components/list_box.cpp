#include "components/list_box.h"

#include <utility>

#include "components/list_view.h"

namespace components {

TListBox::TListBox(TForm& owner) : TControl(new ListView(owner.Client())) {}

ListView* TListBox::View() const { return static_cast<ListView*>(widget_); }

const containers::PackedStrings& TListBox::Items() const { return View()->Items(); }

void TListBox::AddItem(std::string_view item) { View()->Append(containers::PackedStrings{item}); }

void TListBox::AddItems(containers::PackedStrings&& items) { View()->Append(std::move(items)); }

}  // namespace components
