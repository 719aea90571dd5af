// Commands and the long work inside them.
//
// A command is what one handler does, from the click or key that starts it
// to its end. While one runs, no click, key, wheel turn or drop reaches the
// program's windows, and none is kept to be carried out afterwards: input is
// refused, not deferred. Dialogs (the file dialog, the error box, the progress
// dialog) take input as usual. Windows keep painting whenever the event loop
// turns, which long work makes it do at least every few milliseconds.
//
// Long work shows a busy cursor at once, which stays until the command ends,
// and once it has run the progress delay, a modal progress dialog.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string_view>

namespace components {

// Marks a command for its lifetime. Scopes nest; the outermost one, when it
// ends, takes in whatever input arrived meanwhile and drops it.
class CommandScope {
 public:
  CommandScope();
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;
};

// Whether a command is under way: nothing else may start meanwhile.
bool Busy();

// Work on this thread, a piece at a time. `step(done)` does the piece that
// starts at `done` (of `total`) and answers the new amount done; it is called
// until that reaches `total`, and the event loop turns between pieces (and
// the thread rests when due, pacing::RestIfDue).
// The progress dialog has an "Annulla" button when `cancellable`; answers
// false when the user cancelled or the program is ending (StopForEnd), and
// the work then stopped between pieces.
using Step = std::function<std::size_t(std::size_t done)>;
bool RunInPieces(std::string_view label, std::size_t total, bool cancellable, const Step& step);

// Work on a thread of its own, for work that cannot be cut into short pieces
// on this one. `work` stores in `done` how much of `total` it has done, as it
// goes; this thread turns the event loop meanwhile and returns when the work
// is over, rethrowing whatever it threw. The work must touch nothing that
// belongs to Qt or that the event loop may change: since no input arrives
// during a command, data the user changes (the memo's text, the lists'
// items) stays as it is.
//
// Work that can stop takes a stop token and looks at it between its pieces.
// "Annulla" or Escape (only there when `cancellable`) and the program's end
// (StopForEnd) request the stop: the dialog goes at once, this thread waits
// for the work to stop (turning the event loop), drops whatever the work
// made or threw, and answers false. The process is then done with the work:
// its thread has ended and given back what it held.
using StoppableWork = std::function<void(std::atomic<std::size_t>& done, std::stop_token stop)>;
bool RunInBackground(std::string_view label, std::size_t total, bool cancellable,
                     const StoppableWork& work);

// Work that cannot stop half-way. When the user presses "Annulla" (only
// there when `cancellable`), the dialog goes, the work runs to its end unseen
// and the answer is false, for the caller to drop what it made. When the
// program is to end meanwhile, it ends at once (Halt(0)), the work with it:
// an end saves nothing anyway.
using BackgroundWork = std::function<void(std::atomic<std::size_t>& done)>;
bool RunInBackground(std::string_view label, std::size_t total, bool cancellable,
                     const BackgroundWork& work);

// The program is to end (its main window closed, or SIGTERM) while a command
// runs: the long work under way stops as for "Annulla", or the program halts
// at once when the work cannot stop, and any long work the command would
// start next stops before it begins. Called by the application.
void StopForEnd();

// How long work runs before its progress dialog shows; 500 ms unless a test
// sets another.
void SetProgressDelay(int milliseconds);

}  // namespace components
