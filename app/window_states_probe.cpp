// The program's window under a real window system, asked for every larger
// state in turn as a title bar's button, a compositor's key or the program
// itself would ask: maximized and full screen, by the window's own states and
// by the widget's show calls, each undone again. After each answer it paints
// and makes sure that the compositor has taken that paint in: a compositor
// that found the answer wrong would have ended the connection, and Qt the
// program. Then it checks that the text typed into the box and the form are
// as they were, and prints one line per request. window_states_test.sh runs
// it under weston.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <string>

#include "app/main_form.h"
#include "components/text_box.h"

namespace {

// Generous: a loaded machine may take seconds to answer, a healthy one
// answers in milliseconds, and nothing here waits longer than it must.
constexpr int kAnswerMilliseconds = 60000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "window_states_probe: %s\n", why.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

// Returns once the compositor has handled every request sent before the call
// and Qt has handled what it answered: a new window is shown and exposed, which
// the compositor does only after it has read all that came before on the same
// connection; Qt then handles the events queued ahead of that exposure.
void RoundTrip() {
  QWidget marker;
  marker.resize(8, 8);
  marker.show();
  if (!QTest::qWaitForWindowExposed(&marker, kAnswerMilliseconds)) {
    Fail("the compositor did not show a window");
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

struct Request {
  const char* name;
  std::function<void(QWidget& window)> ask;
};

}  // namespace

int main(int argc, char** argv) {
  components::TApplication application(argc, argv);
  application.Initialize();
  TForm1& form = application.CreateForm<TForm1>();
  QWidget& window = *form.Widget();
  form.Show();
  if (!QTest::qWaitForWindowExposed(&window, kAnswerMilliseconds)) Fail("the window never showed");
  RoundTrip();

  QTest::keyClicks(form.Memo1.Editor(), "Testo scritto a mano, da non perdere");
  const std::string typed(form.Memo1.Text());
  if (typed != "Testo scritto a mano, da non perdere") Fail("typing did not reach the box");
  const QSize window_size = window.size();
  const QSize client_size = form.Client()->size();
  const QPoint client_place = form.Client()->mapTo(&window, QPoint(0, 0));

  const Request requests[] = {
      // What Qt's own title bar does for its maximize button, twice.
      {"setWindowStates(maximized)",
       [](QWidget& w) {
         w.windowHandle()->setWindowStates(w.windowHandle()->windowStates() ^ Qt::WindowMaximized);
       }},
      {"setWindowStates(not maximized)",
       [](QWidget& w) {
         w.windowHandle()->setWindowStates(w.windowHandle()->windowStates() ^ Qt::WindowMaximized);
       }},
      {"showMaximized", [](QWidget& w) { w.showMaximized(); }},
      {"showNormal", [](QWidget& w) { w.showNormal(); }},
      {"showFullScreen", [](QWidget& w) { w.showFullScreen(); }},
      {"showNormal", [](QWidget& w) { w.showNormal(); }},
      {"setWindowStates(full screen)",
       [](QWidget& w) { w.windowHandle()->setWindowStates(Qt::WindowFullScreen); }},
      {"setWindowStates(maximized and full screen)",
       [](QWidget& w) {
         w.windowHandle()->setWindowStates(Qt::WindowMaximized | Qt::WindowFullScreen);
       }},
      {"setWindowStates(none)",
       [](QWidget& w) { w.windowHandle()->setWindowStates(Qt::WindowNoState); }},
  };
  for (const Request& request : requests) {
    request.ask(window);
    RoundTrip();  // the compositor's answer is in and acknowledged
    window.repaint();
    RoundTrip();  // and the paint that follows it accepted
    if (!window.isVisible()) Fail(std::string(request.name) + ": the window went");
    if (form.Memo1.Text() != typed) Fail(std::string(request.name) + ": the text changed");
    if (form.Client()->size() != client_size ||
        form.Client()->mapTo(&window, QPoint(0, 0)) != client_place) {
      Fail(std::string(request.name) + ": the form moved or changed its size");
    }
    std::printf("%s: %dx%d, states %d\n", request.name, window.width(), window.height(),
                static_cast<int>(window.windowHandle()->windowStates()));
    std::fflush(stdout);
  }
  if (window.size() != window_size) Fail("back in its normal state, the window changed its size");
  std::printf("testo intatto: %zu byte\n", typed.size());
  return 0;
}
