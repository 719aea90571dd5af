// The house's one home for starting threads: work shared among threads that
// run at once, and the one policy for a thread that cannot be started.
//
// A thread the system refuses (std::thread throws std::system_error) is not
// a failure of the work: its share is done on the calling thread instead,
// after the calling thread's own share, so the caller gets everything it
// asked for, only later. Nothing here decides how many threads pay; the
// callers do (pacing::Cores, InTwoHalves).
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pacing/cores.h"

namespace pacing {

// Starts `thread` running f(args...) and answers true, or answers false
// when no thread can be had; `thread` is then left as it was, and the work
// is the caller's to run.
template <class F, class... Args>
bool TryStartThread(std::jthread& thread, F&& f, Args&&... args) {
  try {
    thread = std::jthread(std::forward<F>(f), std::forward<Args>(args)...);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Runs `work(k)` for k = 0 .. count - 1 at once: k = 0 on the calling
// thread, every other on a thread of its own, or on the calling thread after
// k = 0 when no thread can be started. Returns once all have ended, then
// rethrows the first exception any of them threw.
template <class Work>
void RunOnThreads(std::size_t count, const Work& work) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  {
    std::vector<std::size_t> left;  // those no thread could be started for
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t k = 1; k < count; ++k) {
      std::jthread thread;
      if (TryStartThread(thread, run, k)) {
        threads.push_back(std::move(thread));
      } else {
        left.push_back(k);
      }
    }
    if (count > 0) run(0);
    for (std::size_t k : left) run(k);
  }  // the threads are joined here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Runs `a` on a thread of its own and `b` on this one, at once; `a` here
// after `b` when no thread can be had. Neither may throw.
template <class A, class B>
void BothAtOnce(const A& a, const B& b) {
  std::jthread other;
  const bool started = TryStartThread(other, a);
  b();
  if (!started) a();
}

// Whether a pass over `bytes` bytes is split in two: from 2 MB, where a
// thread's start costs a small part of the pass, on a machine of two cores
// or more.
inline bool InTwoHalves(std::size_t bytes) {
  constexpr std::size_t kTwoHalvesFrom = std::size_t{2} << 20;
  return bytes >= kTwoHalvesFrom && Cores() >= 2;
}

}  // namespace pacing
