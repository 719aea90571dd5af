#include "components/open_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLayout>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "components/application.h"
#include "components/dispatch.h"

namespace components {
namespace {

// The types and icons of the dialog's list, from each entry's name and kind
// alone. Qt's own provider tells a file's type by reading its first bytes
// when the name does not settle it, and the list asks on the window's thread
// for every entry it shows: a file whose reading blocks (a kernel's log, a
// device's attribute, a file another program holds a lease on) would stop the
// window for good. This one opens nothing.
class NamedFileIconProvider : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    // Folders, devices, pipes and links to nothing: Qt's own words, which
    // come from what the listing already knows of the entry.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = MimeOf(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

  QIcon icon(const QFileInfo& info) const override {
    if (info.absoluteFilePath().isEmpty() || info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    if (info.isFile()) {
      const QMimeType mime = MimeOf(info);
      const QIcon themed =
          QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
      if (!themed.isNull()) return themed;
    }
    return icon(File);
  }
  using QFileIconProvider::icon;

 private:
  QMimeType MimeOf(const QFileInfo& info) const {
    return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }

  QMimeDatabase mimes_;
};

// The places in the sidebar: the computer, the home folder and the usual
// folders under it that exist, and the folder the dialog opens in.
QList<QUrl> Places(const QString& initial) {
  QList<QUrl> places = {QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())};
  for (const QStandardPaths::StandardLocation location :
       {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
        QStandardPaths::DownloadLocation}) {
    const QString path = QStandardPaths::writableLocation(location);
    if (!path.isEmpty() && QFileInfo(path).isDir()) places.append(QUrl::fromLocalFile(path));
  }
  if (!initial.isEmpty()) places.append(QUrl::fromLocalFile(initial));
  // Once each, in this order ("Desktop" may be the home folder itself).
  QList<QUrl> unique;
  for (const QUrl& place : places) {
    const QUrl url = place.adjusted(QUrl::StripTrailingSlash);
    if (!unique.contains(url)) unique.append(url);
  }
  return unique;
}

// Qt sizes the detail columns for English texts ("Size", "128.88 GB"); the
// Italian headers and sizes are wider and were cut. Each column is made as
// wide as its header and the widest value it can show, and the dialog as
// wide as the columns and the sidebar.
void FitColumns(QFileDialog& dialog) {
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  if (tree == nullptr || tree->model() == nullptr || splitter == nullptr) return;
  QHeaderView* header = tree->header();
  const QLocale locale;
  const QFontMetrics cells = tree->fontMetrics();
  const QFontMetrics heads = header->fontMetrics();
  const int cell_pad = 4 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) +
                       2 * tree->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tree) +
                       8;
  const int head_pad = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                       header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 8;
  const QStringList samples[] = {
      {},
      {locale.formattedDataSize(1023 * 1024 + 1000), locale.formattedDataSize(999LL << 30),
       QLocale::system().formattedDataSize(1023 * 1024 + 1000)},
      // Types are the system's descriptions, often English.
      {QStringLiteral("Cartella"), QStringLiteral("Executable"), QStringLiteral("Python script"),
       QStringLiteral("Documento di testo")},
      {locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat),
       QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)),
                                  QLocale::ShortFormat)},
  };
  for (int column = 1; column < 4 && column < header->count(); ++column) {
    int width =
        heads.horizontalAdvance(tree->model()->headerData(column, Qt::Horizontal).toString()) +
        head_pad;
    for (const QString& sample : samples[column]) {
      width = std::max(width, cells.horizontalAdvance(sample) + cell_pad);
    }
    header->resizeSection(column, std::max(header->sectionSize(column), width));
  }
  const int sidebar = std::max(splitter->widget(0)->sizeHint().width(),
                               cells.horizontalAdvance(QStringLiteral("wwwwwwwwwwwwww")));
  const int files = header->length() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                    2 * tree->frameWidth() + 4;
  splitter->setSizes({sidebar, files});
  const QMargins frame = dialog.layout()->contentsMargins();
  const int margins = frame.left() + frame.right();
  dialog.resize(std::max(dialog.width(), sidebar + splitter->handleWidth() + files + margins),
                std::max(dialog.height(), 26 * cells.height()));
}

}  // namespace

bool TOpenDialog::Execute() {
  // Qt's own dialog everywhere: native ones refuse names that do not exist.
  NamedFileIconProvider icons;  // outlives the dialog, which uses it
  QFileDialog dialog(owner_.Widget());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString initial = QFile::decodeName(InitialDir.c_str());
  dialog.setDirectory(initial);
  dialog.setSidebarUrls(Places(initial));
  dialog.adjustSize();
  dialog.layout()->activate();
  FitColumns(dialog);
  if (Application->ExecModal(dialog) != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  FileName = files.isEmpty() ? std::string() : LocalBytes(files.first());
  return true;
}

}  // namespace components
