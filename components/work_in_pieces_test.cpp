#include "components/work_in_pieces.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "components/button.h"
#include "components/form.h"

namespace components {
namespace {

// Long work with the progress dialog shown from the first piece on.
class RunInPiecesTest : public testing::Test {
 protected:
  // With no delay the dialog is made in the first update that finds work left, which comes after
  // the first step: step 0 still runs without one.
  void SetUp() override { SetProgressDelay(0); }
  // The delay is one variable for the whole program, so the usual value goes back for the tests
  // that follow.
  void TearDown() override { SetProgressDelay(500); }
  // Null when no modal widget is open, and also when the modal one is of another type.
  static QProgressDialog* Dialog() {
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
  }
};

TEST_F(RunInPiecesTest, ShowsABusyCursorAndAModalDialogUntilDone) {
  std::vector<std::size_t> calls;
  const bool done = RunInPieces("Isolamento delle parole...", 30, false, [&](std::size_t from) {
    calls.push_back(from);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    if (from > 0) {
      QProgressDialog* dialog = Dialog();
      EXPECT_NE(dialog, nullptr);
      if (dialog != nullptr) {
        EXPECT_EQ(dialog->labelText(), "Isolamento delle parole...");
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);  // nothing to cancel with
        // From 10 of 30 the bar stands at 333 of 1000, from 20 at 666: both sides drop the
        // fraction.
        EXPECT_EQ(dialog->value(), static_cast<int>(from * 1000 / 30));
        // Escape and the close box do not stop work that cannot be cancelled.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape ends in the dialog's reject() and this in its closeEvent(), so each override is
        // tried. The key gets past the input filter because its window is a QDialog.
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
      }
    }
    return from + 10;
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(calls, (std::vector<std::size_t>{0, 10, 20}));
  // The work's own scope is the outermost here, so the cursor is restored before the call returns.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(RunInPiecesTest, AnnullaStopsWorkThatCanBeCancelled) {
  int calls = 0;
  const bool done = RunInPieces("Caricamento del testo...", 100, true, [&](std::size_t from) {
    // The second step is the first that can find a dialog.
    if (++calls == 2) {
      QProgressDialog* dialog = Dialog();
      EXPECT_NE(dialog, nullptr);
      auto* annulla = dialog == nullptr ? nullptr : dialog->findChild<QPushButton*>();
      EXPECT_NE(annulla, nullptr);
      if (annulla != nullptr) {
        EXPECT_EQ(annulla->text(), "Annulla");
        // This only marks the dialog as cancelled: the step still returns 20, and the update after
        // it ends the work, hence two calls and not three.
        annulla->click();
      }
    }
    return from + 10;
  });
  EXPECT_FALSE(done);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RunInPiecesTest, BackgroundWorkShowsProgressAndGivesBackItsFailure) {
  const bool done = RunInBackground("Ordinamento delle parole...", 100, false,
                                    [&](std::atomic<std::size_t>& progress) {
                                      // Five stores at least 30 ms apart, many times the 10 ms
                                      // wait between looks at the result, so progress is read
                                      // while the work runs.
                                      for (std::size_t i = 0; i <= 100; i += 25) {
                                        progress = i;
                                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                      }
                                    });
  EXPECT_TRUE(done);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Dialog(), nullptr);

  // The exception crosses from the worker through the future, and unwinding closes the command
  // scope: the checks below see that it left neither the busy state nor the cursor behind.
  EXPECT_THROW(
      RunInBackground("Ordinamento delle parole...", 1, false,
                      [](std::atomic<std::size_t>&) { throw std::length_error("troppo"); }),
      std::length_error);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The work is held until the test has pressed "Annulla" and seen the dialog
// go: each step waits on what the last one did, not on the clock.
TEST_F(RunInPiecesTest, AnnullaLeavesBackgroundWorkToEndUnseen) {
  std::atomic<bool> release = false, finished = false;
  bool pressed = false, dialog_gone_before_the_end = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!pressed) {
      QProgressDialog* dialog = Dialog();
      auto* annulla = dialog == nullptr ? nullptr : dialog->findChild<QPushButton*>();
      if (annulla == nullptr) return;  // not shown yet
      pressed = true;
      annulla->click();
    } else if (Dialog() == nullptr && !release) {
      dialog_gone_before_the_end = !finished;
      release = true;
    }
  });
  watcher.start(0);
  const bool done =
      RunInBackground("Caricamento del testo...", 2, true, [&](std::atomic<std::size_t>&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
      });
  watcher.stop();
  EXPECT_FALSE(done);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(finished);  // the work is never cut off half-way
  EXPECT_TRUE(dialog_gone_before_the_end);
  EXPECT_FALSE(Busy());
}

// Holds work until it is asked to stop; for a test that fails, no longer
// than any machine could take to ask.
void WaitFor(const std::stop_token& stop) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Work that can stop, held until it is asked to: "Annulla" and Escape ask it
// at once, and the call returns only once the work's thread has ended,
// dropping what it threw on its way out.
TEST_F(RunInPiecesTest, AnnullaOrEscapeStopsWorkThatCanStop) {
  const struct {
    const char* name;
    std::function<void(QProgressDialog&)> press;
  } cases[] = {
      {"Annulla",
       [](QProgressDialog& dialog) {
         auto* annulla = dialog.findChild<QPushButton*>();
         ASSERT_NE(annulla, nullptr);
         EXPECT_EQ(annulla->text(), "Annulla");
         annulla->click();
       }},
      {"Escape", [](QProgressDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool pressed = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
      if (QProgressDialog* dialog = Dialog(); dialog != nullptr && !pressed) {
        pressed = true;
        c.press(*dialog);
      }
    });
    presser.start(1);
    std::atomic<bool> ended = false;
    const bool done =
        RunInBackground("Caricamento del testo...", 10, true,
                        [&](std::atomic<std::size_t>& progress, std::stop_token stop) {
                          progress = 1;
                          WaitFor(stop);
                          ended = true;
                          throw std::runtime_error("fermato");  // dropped: the work was stopped
                        });
    presser.stop();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(done);
    EXPECT_TRUE(ended);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// The program's end during long work, in a child: work that can stop is
// asked to and the call answers false; from then on no long work starts.
TEST_F(RunInPiecesTest, TheProgramsEndStopsWorkThatCanStopAndStartsNoMore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> started = false;
        QTimer ender;
        QObject::connect(&ender, &QTimer::timeout, [&] {
          if (started) StopForEnd();
        });
        ender.start(1);
        const bool done = RunInBackground("Ricerca nel testo...", 10, true,
                                          [&](std::atomic<std::size_t>&, std::stop_token stop) {
                                            started = true;
                                            WaitFor(stop);
                                          });
        ender.stop();
        bool ran = false;
        const bool in_pieces = RunInPieces("Copia delle parole...", 2, true, [&](std::size_t) {
          ran = true;
          return std::size_t{2};
        });
        const bool again =
            RunInBackground("Ricerca nel testo...", 1, true,
                            [&](std::atomic<std::size_t>&, std::stop_token) { ran = true; });
        std::exit(!done && !in_pieces && !again && !ran && !Busy() ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// Work that cannot stop ends with the program: the process is gone at once,
// with exit code 0, and does not wait for the work.
TEST_F(RunInPiecesTest, TheProgramsEndHaltsWorkThatCannotStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> started = false;
        QTimer ender;
        QObject::connect(&ender, &QTimer::timeout, [&] {
          if (started) StopForEnd();
        });
        ender.start(1);
        RunInBackground("Ordinamento delle parole...", 10, false, [&](std::atomic<std::size_t>&) {
          started = true;
          // Long enough for any machine to take the end meanwhile.
          std::this_thread::sleep_for(std::chrono::seconds(60));
        });
        std::exit(4);  // the program lived on until the work was over
      },
      testing::ExitedWithCode(0), "");
}

// Clicks that arrive while a command runs must be dropped, not kept for later.
class CommandTest : public testing::Test {
 protected:
  // A click on `button` queued as a window system delivers it.
  static void PostClick(TButton& button) {
    QWidget* widget = button.Widget();
    const QPointF at(5, 5);
    const QPointF global = widget->mapToGlobal(at);
    // The queue owns the posted events and deletes them, so they must come from the heap.
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier));
    // No button is held any more once the left one is released, hence NoButton for the state.
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
  }

  void SetUp() override {
    form_.SetBounds(0, 0, 300, 100);
    slow_.SetBounds(10, 10, 100, 30);
    other_.SetBounds(150, 10, 100, 30);
    other_.OnClick = [this](TObject*) { ++other_clicks_; };
    form_.Show();
  }

  // Declared before the buttons, which are built on it, and so destroyed after them.
  TForm form_;
  TButton slow_{form_, "Lento"};
  TButton other_{form_, "Altro"};
  int other_clicks_ = 0;
};

TEST_F(CommandTest, AQueuedClickIsCarriedOutWhenNoCommandRuns) {
  PostClick(other_);
  QCoreApplication::processEvents();
  EXPECT_EQ(other_clicks_, 1);  // the way of posting works: the tests below mean something
}

TEST_F(CommandTest, ClicksDuringAFreezeAreDroppedWhenItEnds) {
  slow_.OnClick = [this](TObject*) {
    // The user clicks twice while the window does not answer.
    PostClick(other_);
    PostClick(slow_);
    // Sleeping turns no event loop: both clicks are still queued when the handler returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  int slow_clicks = 0;
  // A copy, since the wrapper below replaces the handler and would otherwise call itself.
  const TNotifyEvent slow = slow_.OnClick;
  slow_.OnClick = [&](TObject* sender) {
    ++slow_clicks;
    slow(sender);
  };
  // The test opens no scope of its own, so the counts hold only if Click() runs the handler within
  // one. The queued click on this same button would make the count 2.
  slow_.Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(slow_clicks, 1);
  EXPECT_EQ(other_clicks_, 0);
  EXPECT_FALSE(Busy());
}

TEST_F(CommandTest, ClicksDuringLongWorkAreDroppedWhileItPaints) {
  slow_.OnClick = [this](TObject*) {
    // Each click posted here is delivered, and refused, in the update that follows its step.
    RunInPieces("Isolamento delle parole...", 3, false, [this](std::size_t done) {
      EXPECT_TRUE(Busy());
      PostClick(other_);
      return done + 1;
    });
    RunInBackground("Ordinamento delle parole...", 1, false, [](std::atomic<std::size_t>&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    // Posted after both pieces of work have closed their inner scopes: only the scope around the
    // whole handler can still drop it.
    PostClick(other_);
  };
  slow_.Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(other_clicks_, 0);
}

// A command that comes due in the last turn of another's end (a queued call
// here; an accessible press whose timer fires then, or a menu choice) is
// dropped as one during the command is, and the end leaves nothing
// installed: the window takes input again.
TEST_F(CommandTest, ACommandDueAsAnotherEndsIsDroppedAndInputComesBack) {
  int slow_clicks = 0;
  bool due = false, busy_when_due = false;
  slow_.OnClick = [&](TObject*) {
    ++slow_clicks;
    // The handler's last act: the only turn left is the end's.
    QMetaObject::invokeMethod(
        form_.Widget(),
        [&] {
          due = true;
          busy_when_due = Busy();
          other_.Click();
        },
        Qt::QueuedConnection);
  };
  slow_.Click();
  EXPECT_TRUE(due);
  EXPECT_TRUE(busy_when_due);
  EXPECT_EQ(slow_clicks, 1);
  EXPECT_EQ(other_clicks_, 0);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  PostClick(other_);
  QCoreApplication::processEvents();
  EXPECT_EQ(other_clicks_, 1);
  PostClick(slow_);
  QCoreApplication::processEvents();
  EXPECT_EQ(slow_clicks, 2);
}

// What a command opens is not refused: a dialog, and a popup of that dialog
// (a combo box's list in the file dialog, say), which is a window of its own.
// A popup of the refused window (a context menu left open) is refused too.
TEST_F(CommandTest, DialogsAndTheirPopupsTakeInput) {
  class Counter : public QWidget {
   public:
    using QWidget::QWidget;
    int presses = 0;

   protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  };
  QDialog dialog;
  Counter in_dialog(&dialog);
  Counter popup(&dialog, Qt::Popup);
  Counter in_form(form_.Client());
  Counter form_popup(form_.Client(), Qt::Popup);
  Counter popup_of_popup(&form_popup, Qt::Popup);
  auto press = [](QWidget& widget) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  {
    const CommandScope command;
    press(in_dialog);
    press(popup);
    press(in_form);
    press(form_popup);
    press(popup_of_popup);
  }
  EXPECT_EQ(in_dialog.presses, 1);
  EXPECT_EQ(popup.presses, 1);
  EXPECT_EQ(in_form.presses, 0);
  EXPECT_EQ(form_popup.presses, 0);
  EXPECT_EQ(popup_of_popup.presses, 0);
  press(form_popup);  // and once the command is over, it takes it
  EXPECT_EQ(form_popup.presses, 1);
}

}  // namespace
}  // namespace components
