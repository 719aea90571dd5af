// The text box's window-free core on 100 MB: taking a loaded text, line
// questions, a keystroke and its undo at both ends, the gap closed for
// Text(), and the memory the text and its index hold per byte of text.
//
// Three texts of the kinds that used to freeze the memo, generated here:
// ordinary prose (lines of 50 to 90 bytes), bare CR LF line breaks, and one
// line of 10 MB with no break at all. Each is built as the loader leaves a
// text, with a sixteenth of spare capacity.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/corpus.h"
#include "memory/big_buffer.h"
#include "text_editing/line_breaks.h"
#include "text_editing/line_wrap.h"
#include "text_editing/text_document.h"

namespace {

using text_editing::EditKind;
using text_editing::TextDocument;
using text_editing::TextRange;

constexpr std::size_t kBig = std::size_t{100} << 20;
constexpr std::size_t kLongLine = std::size_t{10} << 20;

enum Kind { kProse, kBreaks, kOneLine };
const char* const kNames[] = {"prose", "bare line breaks", "one 10 MB line"};

std::string Make(Kind kind) {
  std::string text;
  switch (kind) {
    case kProse:
      text = bench::MakeProse(kBig);
      break;
    case kBreaks:
      text.reserve(kBig);
      while (text.size() < kBig) text += "\r\n";
      break;
    case kOneLine:
      text = bench::MakeProse(kLongLine);
      for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r') text.replace(i, 2, "  ");
      }
      break;
  }
  return text;
}

const std::string& Text(Kind kind) {
  static std::map<Kind, std::string> made;
  auto it = made.find(kind);
  if (it == made.end()) it = made.emplace(kind, Make(kind)).first;
  return it->second;
}

// A copy with the spare capacity the loader leaves.
std::string Loaded(Kind kind) {
  const std::string& text = Text(kind);
  std::string copy;
  memory::ReserveHuge(copy, text.size() + text.size() / 16 + 2);
  copy = text;
  return copy;
}

// ---- Taking a text --------------------------------------------------------

// SetText of a loaded text: the check that it is in CR LF form and the index
// of its lines; the bytes themselves are not copied.
void BM_SetText(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  state.SetLabel(kNames[kind]);
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = Loaded(kind);
    TextDocument doc;
    state.ResumeTiming();
    doc.SetText(std::move(text));
    benchmark::DoNotOptimize(doc.LineCount());
    state.PauseTiming();
    state.counters["bytes held per byte"] =
        static_cast<double>(doc.BytesHeld()) / static_cast<double>(doc.Size());
    state.counters["index per byte"] =
        static_cast<double>(doc.BytesHeld() - doc.Size() - doc.Size() / 16 - 2) /
        static_cast<double>(doc.Size());
    doc.SetText(std::string());  // frees the text while the clock is stopped
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text(kind).size()));
}
BENCHMARK(BM_SetText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor for SetText: one pass counting the line feeds.
void BM_CountLineFeedsFloor(benchmark::State& state) {
  const std::string& text = Text(kProse);
  for (auto _ : state) benchmark::DoNotOptimize(text_editing::CountLineFeeds(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CountLineFeedsFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- Line questions ---------------------------------------------------------

// A document of `kind` with one edit in its middle, so that the questions
// meet the gap and both halves of the index.
TextDocument& EditedDocument(Kind kind) {
  static std::map<Kind, TextDocument> docs;
  auto it = docs.find(kind);
  if (it == docs.end()) {
    it = docs.try_emplace(kind).first;
    it->second.SetText(Loaded(kind));
    const std::size_t middle = it->second.ClampPosition(it->second.Size() / 2);
    it->second.Replace(TextRange::At(middle), "x", EditKind::kTyping);
  }
  return it->second;
}

void BM_LineOf(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  state.SetLabel(kNames[kind]);
  const TextDocument& doc = EditedDocument(kind);
  std::mt19937_64 random(1);
  for (auto _ : state) benchmark::DoNotOptimize(doc.LineOf(random() % doc.Size()));
}
BENCHMARK(BM_LineOf)->DenseRange(0, 2);

void BM_LineStartAndEnd(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  state.SetLabel(kNames[kind]);
  const TextDocument& doc = EditedDocument(kind);
  std::mt19937_64 random(1);
  for (auto _ : state) {
    const std::size_t line = random() % doc.LineCount();
    benchmark::DoNotOptimize(doc.LineStart(line));
    benchmark::DoNotOptimize(doc.LineEnd(line));
  }
}
BENCHMARK(BM_LineStartAndEnd)->DenseRange(0, 2);

// ---- Keystrokes -------------------------------------------------------------

// The first character typed after a load, at the end or at the start of the
// text: the gap is made from the loader's spare capacity, or moved across
// the whole text.
void BM_FirstKeystroke(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const bool at_end = state.range(1) != 0;
  state.SetLabel(std::string(kNames[kind]) + (at_end ? ", at the end" : ", at the start"));
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<TextDocument>();
    doc->SetText(Loaded(kind));
    const std::size_t at = at_end ? doc->Size() : 0;
    state.ResumeTiming();
    doc->Replace(TextRange::At(at), "x", EditKind::kTyping);
    benchmark::ClobberMemory();
    state.PauseTiming();
    doc.reset();  // freeing 100 MB is no part of a keystroke
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstKeystroke)
    ->ArgsProduct({{kProse, kBreaks, kOneLine}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Then each character typed and undone at the same place.
void BM_TypeAndUndo(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const bool at_end = state.range(1) != 0;
  state.SetLabel(std::string(kNames[kind]) + (at_end ? ", at the end" : ", at the start"));
  TextDocument doc;
  doc.SetText(Loaded(kind));
  const std::size_t at = at_end ? doc.Size() : 0;
  doc.Replace(TextRange::At(at), "x", EditKind::kTyping);
  doc.Undo();
  for (auto _ : state) {
    doc.Replace(TextRange::At(at), "x", EditKind::kTyping);
    doc.Undo();
  }
}
BENCHMARK(BM_TypeAndUndo)->ArgsProduct({{kProse, kBreaks, kOneLine}, {1, 0}});

// Typing a line at the start, then Text(): the gap closes by moving every
// byte after it once.
void BM_TextAfterAnEditAtTheStart(benchmark::State& state) {
  TextDocument doc;
  doc.SetText(Loaded(kProse));
  for (auto _ : state) {
    state.PauseTiming();
    doc.Replace(TextRange::At(0), "x", EditKind::kTyping);
    state.ResumeTiming();
    benchmark::DoNotOptimize(doc.Text().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(doc.Size()));
}
BENCHMARK(BM_TextAfterAnEditAtTheStart)->Unit(benchmark::kMillisecond)->Iterations(5);

// A character typed at the end of a text loaded without spare capacity: the
// buffer is copied once into one with a gap.
void BM_KeystrokeThatGrowsTheBuffer(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TextDocument doc;
    doc.SetText(std::string(Text(kProse)));
    state.ResumeTiming();
    doc.Replace(TextRange::At(doc.Size()), "x", EditKind::kTyping);
    benchmark::ClobberMemory();
    state.PauseTiming();
    state.counters["bytes held per byte"] =
        static_cast<double>(doc.BytesHeld()) / static_cast<double>(doc.Size());
    doc.SetText(std::string());  // frees the text while the clock is stopped
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeystrokeThatGrowsTheBuffer)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Rows -------------------------------------------------------------------

// Breaking the 10 MB line into rows of about 100 characters, all of them:
// what the box never does on a key press, and what it costs if it did.
void BM_WrapTheLongLine(benchmark::State& state) {
  const std::string& line = Text(kOneLine);
  text_editing::AdvanceWidths widths(7);
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (std::size_t from = 0; from < line.size(); ++rows) {
      from = text_editing::NextRowStart(line, from, widths, 700);
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_WrapTheLongLine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
