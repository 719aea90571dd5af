// Internal to the components: the one place where a handler's failure stops,
// and the conversions of file names between Qt and the system's bytes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "components/application.h"
#include "components/object.h"
#include "components/work_in_pieces.h"

namespace components {

// Runs `handler`, if there is one, as a command (see CommandScope), and hands
// whatever it throws to the application's error box: nothing crosses into
// Qt's event loop.
// Every command starts here, and none while another runs: what reaches the
// program without being input (a button or menu entry pressed through
// accessibility, whose click a timer delivers inside the running command's
// event loop; a queued call) is dropped, as a click then is.
template <class... Args>
void Dispatch(const std::function<void(TObject*, Args...)>& handler, TObject* sender,
              const std::type_identity_t<Args>&... args) {
  if (!handler || Busy()) return;
  const CommandScope command;
  ReportFailures([&] { handler(sender, args...); });
}

// The same once the event loop next turns, while `context` lives: for a
// command asked for from inside Qt's own handling of an event (a drop, a
// window being shown), which is over by the time the command runs.
template <class... Args>
void DispatchLater(QObject* context, std::function<void(TObject*, Args...)> handler,
                   TObject* sender, std::type_identity_t<Args>... args) {
  QMetaObject::invokeMethod(
      context,
      [handler = std::move(handler), sender, args...] { Dispatch(handler, sender, args...); },
      Qt::QueuedConnection);
}

// A path as the system's bytes.
inline std::string LocalBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A file: URL's path as the system's bytes, taken from the URL's own
// percent-encoding so that a name that is not valid UTF-8 (a byte 0xE9 from an
// older system, say) keeps its bytes instead of turning into U+FFFD.
inline std::string LocalBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace components
