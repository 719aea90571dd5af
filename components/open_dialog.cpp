#include "components/open_dialog.h"

#include <QFile>
#include <QFileDialog>

#include "components/application.h"
#include "components/dispatch.h"

namespace components {

bool TOpenDialog::Execute() {
  // Qt's own dialog everywhere: native ones refuse names that do not exist.
  QFileDialog dialog(owner_.Widget());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDirectory(QFile::decodeName(InitialDir.c_str()));
  if (Application->ExecModal(dialog) != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  FileName = files.isEmpty() ? std::string() : LocalBytes(files.first());
  return true;
}

}  // namespace components
