// The word core against its floors and against the plain algorithms it
// replaces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "words/word_lists.h"
#include "words/word_search.h"

namespace {

// ---- Ordering --------------------------------------------------------------

// Inputs are made once per size and shared by the benchmarks that use them.
template <class Input, Input (*make)(std::size_t, std::uint64_t)>
const Input& Cached(std::size_t size) {
  static std::map<std::size_t, Input> made;
  auto it = made.find(size);
  if (it == made.end()) it = made.emplace(size, make(size, 1)).first;
  return it->second;
}

const containers::PackedStrings& WordList(std::size_t count) {
  return Cached<containers::PackedStrings, bench::MakeWordList>(count);
}

void BM_Order(benchmark::State& state) {
  const containers::PackedStrings& list = WordList(static_cast<std::size_t>(state.range(0)));
  const containers::PackedStrings none;
  std::size_t ordered = 0;
  for (auto _ : state) {
    containers::PackedStrings out = words::OrderWords(list, none);
    ordered = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["distinct"] = static_cast<double>(ordered);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Order)->Arg(20'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// As "Ordina " does it: the list added in pieces of 256K words, the keys
// split in parts (second arg), each part on a thread of its own. One part is
// the single-core path. Wall time.
void OrderInParts(benchmark::State& state, const containers::PackedStrings& list) {
  std::size_t ordered = 0;
  for (auto _ : state) {
    words::WordOrderer orderer({}, static_cast<std::size_t>(state.range(1)));
    for (std::size_t at = 0; at < list.size();) at = orderer.Add(list, at, 256 * 1024);
    const words::OrderedWords out = orderer.Finish();
    ordered = out.words.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["distinct"] = static_cast<double>(ordered);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

// 10M words on one part, then on two; wall time.
void TenMillionInOneAndTwoParts(benchmark::internal::Benchmark* b) {
  b->Args({10'000'000, 1})->Args({10'000'000, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_OrderInParts(benchmark::State& state) {
  OrderInParts(state, WordList(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OrderInParts)->Apply(TenMillionInOneAndTwoParts);

// The same words kept as "Isola parole" keeps them, each form once: the
// ordering tallies the forms and orders only those.
containers::PackedStrings MakeInternedWordList(std::size_t count, std::uint64_t seed) {
  const containers::PackedStrings plain = bench::MakeWordList(count, seed);
  containers::PackedStrings interned;
  for (std::size_t i = 0; i < plain.size(); ++i) interned.PushBackInterned(plain[i]);
  interned.StopInterning();
  return interned;
}
void BM_OrderFormsInParts(benchmark::State& state) {
  OrderInParts(state, Cached<containers::PackedStrings, MakeInternedWordList>(
                          static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OrderFormsInParts)->Apply(TenMillionInOneAndTwoParts);

// The floor: every word's key computed once, into a reused buffer.
void BM_KeyFloor(benchmark::State& state) {
  const containers::PackedStrings& list = WordList(static_cast<std::size_t>(state.range(0)));
  std::string key;
  key.reserve(256);
  for (auto _ : state) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string_view word = list[i];
      key.assign(word);
      for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      benchmark::DoNotOptimize(key.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyFloor)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The ordering as first designed: each pass searches all untaken words for
// the smallest key, from the start value "zzzzzzzz", computing keys as it
// compares, then checks the ordered list word by word. Quadratic.
containers::PackedStrings LiteralOrder(const containers::PackedStrings& list,
                                       containers::PackedStrings ordered) {
  const std::size_t n = list.size();
  std::vector<bool> taken(n, false);
  for (std::size_t pass = 0; pass < n; ++pass) {
    std::string best = "zzzzzzzz";
    std::size_t best_index = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!taken[i] && words::WordKey(list[i]) < words::WordKey(best)) {
        best = list[i];
        best_index = i;
      }
    }
    if (best_index == n) break;
    taken[best_index] = true;
    if (words::NotInList(best, ordered)) ordered.PushBack(best);
  }
  return ordered;
}

void BM_LiteralOrder(benchmark::State& state) {
  const containers::PackedStrings& list = WordList(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(LiteralOrder(list, {}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LiteralOrder)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Ordering many distinct words ------------------------------------------

const containers::PackedStrings& DistinctWords(std::size_t count) {
  return Cached<containers::PackedStrings, bench::MakeDistinctWordList>(count);
}

// The distinct words as "Ordina " leaves them in the ordered list.
containers::PackedStrings MakeOrderedDistinctWords(std::size_t count, std::uint64_t /*seed*/) {
  return words::OrderWords(DistinctWords(count), {});
}

const containers::PackedStrings& OrderedDistinctWords(std::size_t count) {
  return Cached<containers::PackedStrings, MakeOrderedDistinctWords>(count);
}

// The whole ordering: every word is new.
void BM_OrderDistinct(benchmark::State& state) {
  const containers::PackedStrings& list = DistinctWords(static_cast<std::size_t>(state.range(0)));
  const containers::PackedStrings none;
  for (auto _ : state) benchmark::DoNotOptimize(words::OrderWords(list, none));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OrderDistinct)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same in parts (second arg), as "Ordina " does it. Wall time.
void BM_OrderDistinctInParts(benchmark::State& state) {
  OrderInParts(state, DistinctWords(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OrderDistinctInParts)->Apply(TenMillionInOneAndTwoParts);

// "Ordina " pressed again: every word is already in the ordered list.
void BM_OrderDistinctAgain(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const containers::PackedStrings& list = DistinctWords(count);
  const containers::PackedStrings& ordered = OrderedDistinctWords(count);
  for (auto _ : state) benchmark::DoNotOptimize(words::OrderWords(list, ordered));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OrderDistinctAgain)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The constructor alone: taking in the keys of an ordered list of that size,
// split in parts (second arg) as "Ordina " pressed again does it. Wall time.
void BM_OrdererFromOrdered(benchmark::State& state) {
  const containers::PackedStrings& ordered =
      OrderedDistinctWords(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    words::WordOrderer orderer(ordered, static_cast<std::size_t>(state.range(1)));
    benchmark::DoNotOptimize(&orderer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OrdererFromOrdered)->Args({1'000'000, 1})->Apply(TenMillionInOneAndTwoParts);

// Finish alone: the sort of that many new keys.
void BM_FinishDistinct(benchmark::State& state) {
  const containers::PackedStrings& list = DistinctWords(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    words::WordOrderer orderer({});
    orderer.Add(list, 0, list.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(orderer.Finish());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FinishDistinct)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Isolation -------------------------------------------------------------

const std::string& Prose(std::size_t bytes) { return Cached<std::string, bench::MakeProse>(bytes); }

void BM_Isolate(benchmark::State& state) {
  const std::string& text = Prose(static_cast<std::size_t>(state.range(0)) << 20);
  std::size_t count = 0;
  for (auto _ : state) {
    containers::PackedStrings out = words::IsolateWords(text);
    count = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["words"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Isolate)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// As "Isola parole" does it: the text cut into pieces (second arg), each
// scanned on a thread of its own, the words joined in text order. One piece
// is the single-core path. Wall time.
void BM_IsolateInPieces(benchmark::State& state) {
  const std::string& text = Prose(static_cast<std::size_t>(state.range(0)) << 20);
  const auto cuts = words::CutPositions(text, static_cast<std::size_t>(state.range(1)));
  std::size_t count = 0;
  for (auto _ : state) {
    containers::PackedStrings out;
    std::atomic<std::size_t> done{0};
    words::IsolateWordsInPieces(text, cuts, 4 << 20, done, out);
    count = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["words"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IsolateInPieces)
    ->Args({100, 1})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The memory floor: one pass over the bytes.
void BM_CountLineFeeds(benchmark::State& state) {
  const std::string& text = Prose(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CountLineFeeds)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// ---- Finding a word in the text --------------------------------------------

// "Mostra nel testo" at its slowest: a word that stands only at the very end
// of the prose, in one piece (first arg 0) or cut in two at the middle as a
// gap buffer holds it after an edit there (1). The second arg picks the
// word: 0 begins and ends with rare letters, 1 with common ones ("s", "e"),
// so that many places of the text are looked at closely.
const std::string& ProseEndingInTwoWords(std::size_t bytes) {
  static const std::string text = bench::MakeProse(bytes) + "Zyzzyvarum Sopraccassette\r\n";
  return text;
}

void BM_FindWordAtTheEnd(benchmark::State& state) {
  const std::string& text = ProseEndingInTwoWords(std::size_t{100} << 20);
  const std::string_view whole = text;
  const std::size_t cut = state.range(0) == 0 ? text.size() : text.size() / 2;
  const std::string_view word = state.range(1) == 0 ? "zyzzyvarum" : "sopraccassette";
  std::size_t found = 0;
  for (auto _ : state) {
    found = words::FindNextWholeWord(whole.substr(0, cut), whole.substr(cut), word, 0);
    benchmark::DoNotOptimize(found);
  }
  if (found != whole.find(state.range(1) == 0 ? "Zyzzyvarum" : "Sopraccassette"))
    state.SkipWithError("not found at the end");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FindWordAtTheEnd)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
