// The form components: a thin stand-in, over Qt Widgets, for the application
// object, the form and the controls that the program's window is made of.
// Form code includes this one header.
//
// Each component owns nothing but stands for one Qt widget (see object.h for
// who owns what) and exposes only what the program uses, under the names a
// reader of form code knows (Text, Items, AddItem, OnClick, Execute,
// FileName). Texts cross this interface as Windows-1252 bytes; file names as
// the operating system's own bytes. Only this layer includes Qt.
//
// Events: a handler receives the component that sent it. Whatever a handler
// throws is caught at the edge of the event loop and shown by
// TApplication::HandleException; the program then goes on. Nothing ever
// unwinds through Qt.
#pragma once

#include "components/application.h"
#include "components/button.h"
#include "components/form.h"
#include "components/list_box.h"
#include "components/memo.h"
#include "components/menus.h"
#include "components/object.h"
#include "components/open_dialog.h"
#include "components/work_in_pieces.h"
