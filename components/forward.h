// Forward declarations of the form components, for headers that only name them.
#pragma once

namespace components {

class TObject;
class TApplication;
class TForm;
class TControl;
class TMemo;
class TButton;
class TListBox;
class TMainMenu;
class TMenuItem;
class TOpenDialog;

}  // namespace components
