// Makes the README's picture of the window: a text in the memo, its words
// isolated and ordered, the window grabbed to a PNG. Run it under a real X
// server (scripts/screenshot.sh uses Xvfb) for the real look.
// Usage: parole_screenshot OUT.png
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "app/main_form.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parole_screenshot OUT.png\n");
    return 2;
  }
  components::TApplication application(argc, argv);
  application.Initialize();
  auto& form = application.CreateForm<TForm1>();
  form.Memo1.SetText(
      "Nel mezzo del cammin di nostra vita\r\n"
      "mi ritrovai per una selva oscura,\r\n"
      "ch\xe9 la diritta via era smarrita.\r\n"
      "\r\n"
      "Ahi quanto a dir qual era \xe8 cosa dura\r\n"
      "esta selva selvaggia e aspra e forte\r\n"
      "che nel pensier rinova la paura!\r\n");
  form.Isola.Click();
  form.Ordina.Click();
  form.Show();
  QApplication::setActiveWindow(form.Widget());
  if (!QTest::qWaitForWindowExposed(form.Widget())) return 1;
  QTest::qWait(200);  // let the window system settle
  return form.Widget()->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
