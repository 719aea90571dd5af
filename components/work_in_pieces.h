// Long work done on the UI thread a piece at a time, with a busy cursor and,
// once it takes a while, a modal progress dialog.
//
// Between pieces the event loop turns so that windows paint, but no user
// input reaches the program: no other command can start meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace components {

// `step(done)` does the piece that starts at `done` (of `total`) and answers
// the new amount done; it is called until that reaches `total`. A busy cursor
// shows at once; once the work has run the progress delay, a modal progress
// dialog labelled `label` shows how far it is, with an "Annulla" button when
// `cancellable`. Answers false when the user cancelled; the work then stopped
// between pieces.
using Step = std::function<std::size_t(std::size_t done)>;
bool RunInPieces(std::string_view label, std::size_t total, bool cancellable, const Step& step);

// Whether long work is under way: nothing else may start meanwhile.
bool Busy();

// How long work runs before its progress dialog shows; 500 ms unless a test
// sets another.
void SetProgressDelay(int milliseconds);

}  // namespace components
