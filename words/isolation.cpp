#include "words/isolation.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "pacing/cpu_features.h"
#include "pacing/rest.h"
#include "pacing/threads.h"
#include "words/internal/delimiters.h"
#include "words/internal/tuning.h"
#include "words/internal/word_scan.h"

namespace words {

using pacing::RunOnThreads;

void IsolateWords(std::string_view text, PackedStrings& out) {
#if defined(__x86_64__)
  if (pacing::HasAvx2()) return internal::IsolateWordsAvx2(text, out);
#endif
  internal::IsolateWordsBaseline(text, out);
}

PackedStrings IsolateWords(std::string_view text) {
  PackedStrings out;
  IsolateWords(text, out);
  return out;
}

namespace {

using internal::kDelimiter;

// Places between words, where a text may be cut without cutting a word: just
// after a delimiter, or at a bound. OnToWordBreak moves `at` on to the next
// such place, stopping at `limit`; a text's start is one too.
// BackToWordBreak moves it back, stopping at `limit`.
std::size_t OnToWordBreak(std::string_view text, std::size_t at, std::size_t limit) {
  while (at > 0 && at < limit && !kDelimiter[static_cast<unsigned char>(text[at - 1])]) ++at;
  return at;
}
std::size_t BackToWordBreak(std::string_view text, std::size_t at, std::size_t limit) {
  while (at > limit && !kDelimiter[static_cast<unsigned char>(text[at - 1])]) --at;
  return at;
}

// A stretch of text that two threads isolate from either end at once.
struct Stretch {
  std::size_t bytes = 0;  // all of the stretch
  std::mutex taking;
  std::size_t front = 0;  // [front, back) is not taken yet; both lie just
  std::size_t back = 0;   // after a delimiter, or at the stretch's ends
  PackedStrings from_front;
  PackedStrings from_back;
  std::vector<std::size_t> back_steps;  // where each step starts in from_back
};

// Appends to `out` the lists of `stretches` but the first one's front
// list, which is `out` itself, in text order, with up to `threads` threads.
void JoinStretches(std::vector<Stretch>& stretches, std::size_t threads, PackedStrings& out) {
  // Each list kept its own forms, most of them common to all. Those `out`
  // holds already are looked up before the join, on all the threads at once
  // (the lists no longer change), so that the joined list keeps them once,
  // not once a piece, and the ordering tallies and sorts no more forms on
  // many cores than on one.
  std::vector<PackedStrings*> others;
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    if (j != 0) others.push_back(&stretches[j].from_front);
    others.push_back(&stretches[j].from_back);
  }
  std::vector<std::vector<std::uint32_t>> known(others.size());
  // Blocks of a list's forms, (list, first form), each thread taking the
  // next block left.
  using internal::kFormsAtATime;
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  for (std::size_t k = 0; k < others.size(); ++k) {
    // Lists of words that mostly differ keep no shared forms to look up.
    if (!out.SharesForms() || !others[k]->SharesForms()) continue;
    known[k].resize(others[k]->forms());
    for (std::size_t first = 0; first < others[k]->forms(); first += kFormsAtATime)
      blocks.emplace_back(k, first);
  }
  std::atomic<std::size_t> next_block{0};
  RunOnThreads(std::min(threads, blocks.size()), [&](std::size_t) {
    for (std::size_t b; (b = next_block.fetch_add(1)) < blocks.size();) {
      const auto [k, first] = blocks[b];
      const std::size_t last = std::min(others[k]->forms(), first + kFormsAtATime);
      out.KnownForms(*others[k], first, last, known[k].data() + first);
    }
  });
  for (std::size_t j = 0, k = 0; j < stretches.size(); ++j) {
    if (j != 0) out.AppendAndEmpty(std::move(stretches[j].from_front), std::move(known[k++]));
    out.AppendRunsLastFirstAndEmpty(std::move(stretches[j].from_back), stretches[j].back_steps,
                                    std::move(known[k++]));
  }
  // The whole text is listed: the index of its forms is not needed again.
  out.StopInterning();
}

}  // namespace

std::size_t IsolateWordsPiece(std::string_view text, std::size_t from, std::size_t piece_bytes,
                              PackedStrings& out) {
  const std::size_t end = OnToWordBreak(
      text, std::min(text.size(), from + std::max<std::size_t>(piece_bytes, 1)), text.size());
  IsolateWords(text.substr(from, end - from), out);
  return end;
}

std::vector<std::size_t> CutPositions(std::string_view text, std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < count; ++k) {
    // k * size / count without overflow: the size fits in 63 bits, k in a few.
    cuts.push_back(
        static_cast<std::size_t>(static_cast<unsigned __int128>(text.size()) * k / count));
  }
  cuts.push_back(text.size());
  return cuts;
}

std::size_t IsolationPieces(std::size_t bytes, std::size_t cores) {
  return std::max<std::size_t>(
      1, std::min(cores, std::max<std::size_t>(2, bytes / internal::kBytesPerPiece)));
}

void IsolateWordsInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                          std::size_t progress_bytes, std::atomic<std::size_t>& done,
                          PackedStrings& out) {
  // Where each piece ends: just after a delimiter, or at the text's end.
  std::vector<std::size_t> ends;
  for (std::size_t cut : cuts) {
    const std::size_t end = std::min(std::max(cut, ends.empty() ? 0 : ends.back()), text.size());
    ends.push_back(OnToWordBreak(text, end, text.size()));
  }
  if (ends.empty() || ends.back() != text.size()) ends.push_back(text.size());

  // No piece can list more than its bytes, nor more words than a sixth of
  // them plus one: room for all of it is mapped now and touched only as the
  // words come (for their bytes only if they mostly differ), so that the
  // first piece's words and the others' appended later are never moved.
  out.ReserveInterned(out.size() + text.size() / (kMinWordLength + 1) + ends.size(),
                      out.byte_size() + text.size());

  // The pieces are taken two by two, each pair as one stretch that two
  // threads list from either end at once, a step of about `progress_bytes`
  // at a time, until they meet. Cores are not alike: on a virtual machine one
  // was seen to run markedly slower while the other was busy. Meeting wherever they
  // meet, the faster thread takes on more of the stretch instead of waiting
  // for the slower one at the end. The thread from the start lists into
  // `out` (the first stretch's) or a list of its own, the thread from the end
  // into a list of its own, step after step; that list's steps are appended
  // last first. A piece left over, of an odd count, is a stretch of its own
  // with only the thread from its start.
  const std::size_t threads = ends.size();
  std::vector<Stretch> stretches((threads + 1) / 2);
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    stretches[j].front = j == 0 ? 0 : ends[2 * j - 1];
    stretches[j].back = ends[std::min(2 * j + 1, threads - 1)];
    stretches[j].bytes = stretches[j].back - stretches[j].front;
  }
  const std::size_t step_bytes = std::max<std::size_t>(progress_bytes, 1);
  RunOnThreads(threads, [&](std::size_t k) {
    Stretch& s = stretches[k / 2];
    const bool from_end = k % 2 == 1;
    PackedStrings& list = from_end ? s.from_back : k == 0 ? out : s.from_front;
    if (k != 0) list.ReserveInterned(s.bytes / (kMinWordLength + 1) + 1, s.bytes);
    for (;;) {
      std::size_t from = 0, to = 0;
      {
        const std::lock_guard lock(s.taking);
        if (s.front == s.back) return;
        if (from_end) {
          to = s.back;
          from = BackToWordBreak(text, s.back - std::min(step_bytes, s.back - s.front), s.front);
          s.back = from;
        } else {
          from = s.front;
          to = OnToWordBreak(text, s.front + std::min(step_bytes, s.back - s.front), s.back);
          s.front = to;
        }
      }
      if (from_end) s.back_steps.push_back(list.size());
      IsolateWords(text.substr(from, to - from), list);
      done.fetch_add(to - from, std::memory_order_relaxed);
      // A long text keeps every core busy long enough to need rests.
      pacing::RestIfDue();
    }
  });
  JoinStretches(stretches, threads, out);
}

void IsolateWordsWithProgress(std::string_view text, std::size_t cores,
                              std::atomic<std::size_t>& done, PackedStrings& out) {
  IsolateWordsInPieces(text, CutPositions(text, IsolationPieces(text.size(), cores)),
                       internal::kIsolationStepBytes, done, out);
}

}  // namespace words
