// TOpenDialog: the file-open dialog. It lists every file, accepts a name that
// does not exist, is resizable and has no read-only box. Paths are the
// system's bytes. Its list tells each file's type and icon by the name alone:
// listing a folder opens none of its files, so a file that cannot be read
// without waiting (a kernel's log in /proc, say) never stops the window.
#pragma once

#include <string>

#include "components/form.h"

namespace components {

class TOpenDialog : public TObject {
 public:
  explicit TOpenDialog(TForm& owner) : owner_(owner) {}
  std::string InitialDir;
  // Shows the dialog; true when the user chose a file, whose full path is then
  // in FileName.
  bool Execute();
  std::string FileName;

 private:
  TForm& owner_;
};

}  // namespace components
