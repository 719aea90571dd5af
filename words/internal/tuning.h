// The word core's tuning constants, each with the reason for its value. None
// changes what the core answers, only how fast it answers and how much
// memory it takes on the way; benchmarks (bench/words_bench.cpp,
// bench/pipeline_bench.cpp) show what each buys.
#pragma once

#include <cstddef>

namespace words::internal {

// ---- Isolation ------------------------------------------------------------

// A piece of text is isolated on a thread of its own only if it is at least
// this long: every piece's thread lists into a list of its own, with its own
// index of forms and room made ready ahead of its words, some megabytes each
// whatever the piece's size, and many small pieces cost more memory than the
// time they save.
inline constexpr std::size_t kBytesPerPiece = std::size_t{48} << 20;

// How much of a text a thread isolates between two reports of its progress:
// a window's bar moves often, and each step is long enough that taking the
// next step's bounds costs nothing beside it. Work of a window runs on a
// thread of its own, so the steps only say how often the bar moves.
inline constexpr std::size_t kIsolationStepBytes = std::size_t{4} << 20;

// The scan hands its words to the list this many 64-byte blocks at a time:
// enough that a call's cost spreads over many words, few enough that the
// positions found stay on the stack.
inline constexpr std::size_t kScanChunkBlocks = 16;

// Up to this many starts or ends of listed words of one block are found
// without a branch; a block of prose rarely holds more.
inline constexpr std::size_t kUnconditionalPositions = 4;

// Joining the pieces' lists looks up their forms this many at a time, each
// thread taking the next block left, so that a thread that runs slower
// looks up fewer.
inline constexpr std::size_t kFormsAtATime = std::size_t{1} << 14;

// ---- Ordering -------------------------------------------------------------

// How far ahead the loops over long lists fetch: enough loads in flight to
// hide the memory's latency, few enough to stay in the cache. It pays once
// the key set outgrows the caches; on lists of few distinct words it
// neither helps nor hurts.
inline constexpr std::size_t kAhead = 16;

// A window's ordering takes in its word list this many words at a time,
// reporting its progress in between. The steps only say how often the
// progress moves (the ordering's last step, a sort, cannot be cut at all),
// and they are large because each starts the threads that tally its words
// anew.
inline constexpr std::size_t kOrderingStepWords = std::size_t{1} << 20;

// How many words the split among parts takes at a time: few enough that the
// picked words stay in the caches and their memory is reused, enough that
// starting the threads costs next to nothing beside their work.
inline constexpr std::size_t kSplitStrideWords = std::size_t{1} << 17;

// The ordered list's keys are split among the parts' threads from this many
// on: below, one thread takes them in sooner than several start.
inline constexpr std::size_t kSplitHeldFrom = std::size_t{1} << 17;

// A tallied list's counted forms are split among the parts from this many
// on, for the same reason.
inline constexpr std::size_t kSplitFormsFrom = std::size_t{1} << 17;

// The whole-list sort marks the words whose keys the ordered list holds
// with one thread for each this many words at most.
inline constexpr std::size_t kMarkWordsPerThread = std::size_t{1} << 17;

// A tally for each part only as far as each thread's share of the words is
// this many times the forms: every tally is as long as the forms, to be
// zeroed first and merged after.
inline constexpr std::size_t kWordsPerFormForATally = 16;

// The tally takes a list's words in blocks of this many, each thread taking
// the next block left, so that a core that runs slower tallies fewer.
inline constexpr std::size_t kTallyBlockWords = std::size_t{16} * 1024;

// How many first words of a list the ordering hashes to judge it by before
// it has seen the rest: whether they nearly all differ, and where the
// parts' bounds fall.
inline constexpr std::size_t kSampleWords = std::size_t{1} << 14;

// Below this many entries a bucket is sorted by comparison alone: the radix
// passes' counts would cost more than they save.
inline constexpr std::size_t kRadixFrom = 64;

// ---- Search ---------------------------------------------------------------

// A window searches a text up to this long on its own thread, without a
// progress bar: it takes less than a person notices.
inline constexpr std::size_t kSearchInlineBytes = std::size_t{4} << 20;

// A longer text is searched on a thread of its own, so that the window
// never stops answering, this much at a time, so that the search shows its
// progress and can be stopped between pieces.
inline constexpr std::size_t kSearchPieceBytes = std::size_t{16} << 20;

}  // namespace words::internal
