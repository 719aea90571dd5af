// The installed desktop entry and the running program name each other, so
// that docks tie the window to its launcher: the entry's file is named by the
// program's desktop file name (Wayland's app id), its StartupWMClass is the
// class X11 gives the window (the program file's name, as the program sets no
// other), and what it starts and shows is installed beside it.
// PAROLE_INSTALLED is the prefix the project was installed under.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTextStream>
#include <cstdlib>

namespace {

QHash<QString, QString> ReadEntry(const QString& path) {
  QHash<QString, QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  QTextStream in(&file);
  bool in_entry = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      in_entry = line == QStringLiteral("[Desktop Entry]");
    } else if (in_entry && line.contains(u'=') && !line.startsWith(u'#')) {
      keys.insert(line.section(u'=', 0, 0).trimmed(), line.section(u'=', 1).trimmed());
    }
  }
  return keys;
}

TEST(DesktopEntryTest, TheInstalledEntryAndTheWindowNameEachOther) {
  const char* prefix = std::getenv("PAROLE_INSTALLED");
  ASSERT_NE(prefix, nullptr) << "PAROLE_INSTALLED is not set";
  const QDir installed(QString::fromLocal8Bit(prefix));
  const QString id = QGuiApplication::desktopFileName();
  ASSERT_FALSE(id.isEmpty());
  const QString path =
      installed.filePath(QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"));
  ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  const QHash<QString, QString> entry = ReadEntry(path);

  const QString exec = entry.value(QStringLiteral("Exec")).section(u' ', 0, 0);
  ASSERT_FALSE(exec.isEmpty());
  EXPECT_TRUE(QFileInfo(installed.filePath(QStringLiteral("bin/") + exec)).isExecutable());
  // X11 names a window's class after the program file unless the program
  // sets an application name of its own; it sets none.
  EXPECT_EQ(QCoreApplication::applicationName(),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")), exec);

  const QString icon = entry.value(QStringLiteral("Icon"));
  EXPECT_EQ(icon, id);
  EXPECT_TRUE(QFileInfo::exists(
      installed.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + ".svg")));
}

}  // namespace
