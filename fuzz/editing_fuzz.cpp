// Any bytes, read as a program of edits, undo, redo and questions to a
// TextDocument and to the wrapping of its lines: every answer, every change
// the listener hears and every revision agrees with the plain model of
// editing_model.h. An edit, a new text, an undo or a redo marked so in the
// program is first made to run out of memory at each of its allocations in
// turn: each time it throws std::bad_alloc, the document is as it was and
// the listener has heard nothing.
//
// The program is a sequence of operations, each a byte (its low four bits
// say which, its top bit whether allocations fail) and the bytes it reads.
// Every byte sequence is a program; a short one simply ends sooner.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/editing_model.h"
#include "text_editing/line_wrap.h"
#include "text_editing/text_document.h"

// Allocation failures on request: while `fail_countdown` is not negative,
// each operator new on this thread counts it down and the one that finds it
// at zero throws. Other threads (the fuzzer's own) never fail. Every form of
// new and delete is replaced, all over malloc and free, so that memory taken
// by one form and given back by another (the fuzzer does so) still matches.
namespace {
thread_local long fail_countdown = -1;

void* Allocate(std::size_t size) {
  if (fail_countdown >= 0 && fail_countdown-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using editing_model::Change;
using text_editing::AdvanceWidths;
using text_editing::ByteSpan;
using text_editing::EditKind;
using text_editing::TextDocument;
using text_editing::TextRange;

// Texts stay small enough that the model's scans and snapshots cost little,
// yet larger than the word scan's limit and many line index checkpoints. The
// model's work is about the text's size per operation, so a program also ends
// when its operations have touched kWorkPerProgram bytes.
constexpr std::size_t kMaxText = 80000;
constexpr std::size_t kWorkPerProgram = std::size_t{64} << 20;
constexpr std::size_t kMaxOperations = 2000;
constexpr std::size_t kMaxRows = 600;

// FUZZ_EDITING_TRACE=1 lists the operations of a program as they run.
const bool kTrace = std::getenv("FUZZ_EDITING_TRACE") != nullptr;

// Operations and programs run, printed when the fuzzer exits.
struct Totals {
  unsigned long long programs = 0;
  unsigned long long operations = 0;
  ~Totals() {
    if (programs > 0)
      std::fprintf(stderr, "fuzz_editing: %llu operations in %llu programs\n", operations,
                   programs);
  }
} totals;

[[noreturn]] void Diverged(const char* what, int line, std::size_t operation) {
  std::fprintf(stderr,
               "fuzz_editing: operation %zu: the document and the model differ: %s "
               "(editing_fuzz.cpp:%d)\n",
               operation, what, line);
  std::abort();
}
#define EXPECT(condition) ((condition) ? (void)0 : Diverged(#condition, __LINE__, operation_))

// The program's bytes; past the end every byte reads 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::size_t U16() {
    const std::size_t low = Byte();
    return low | std::size_t{Byte()} << 8;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{Byte()} << (8 * i);
    return v;
  }
  std::string Raw(std::size_t n) {
    std::string s;
    while (n-- > 0 && !Done()) s += static_cast<char>(Byte());
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
  return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

class Program {
 public:
  Program(const std::uint8_t* data, std::size_t size) : in_(data, size) {
    doc_.on_change = [this](const text_editing::TextChange& c) {
      // The listener's own allocations never fail: it must not throw.
      const long countdown = fail_countdown;
      fail_countdown = -1;
      heard_.push_back({c.offset, c.removed, c.inserted, c.removed_line_breaks,
                        c.inserted_line_breaks, std::string(c.removed_text), c.reset});
      fail_countdown = countdown;
    };
  }

  void Run() {
    while (!in_.Done() && operation_ < kMaxOperations && work_ < kWorkPerProgram) {
      ++operation_;
      work_ += model_.Size() + 64;
      const std::uint8_t op = in_.Byte();
      const bool fail = (op & 0x80) != 0;
      if (kTrace)
        std::fprintf(stderr, "operation %zu: %d%s, text of %zu bytes\n", operation_, op & 0x0F,
                     fail ? " failing" : "", model_.Size());
      switch (op & 0x0F) {
        case 0:
          SetText(fail);
          break;
        case 1:
        case 13:
          Replace(fail);
          break;
        case 2:
          UndoOrRedo(true, fail);
          break;
        case 3:
          UndoOrRedo(false, fail);
          break;
        case 4:
          doc_.BreakUndoGroup();
          model_.BreakGroup();
          break;
        case 5:
          EXPECT(doc_.Text() == model_.text());  // closes the gap
          break;
        case 6:
          AskBytes();
          break;
        case 7:
          AskLines();
          break;
        case 8:
          AskCharacters();
          break;
        case 9:
          AskWords();
          break;
        case 10:
          Wrap();
          break;
        case 11:
        case 14:
          Keys(fail);
          break;
        case 12:
          AskEveryLine();
          break;
        default:
          EXPECT(doc_.Text() == model_.text());
          break;
      }
    }
    totals.operations += operation_;
  }

 private:
  // --- What the program reads ------------------------------------------------

  // A text: raw bytes, a pattern repeated (long lines, large texts), or
  // pieces that line breaks and words are made of.
  std::string Text() {
    const std::uint8_t b = in_.Byte();
    if (b < 0x80) return in_.Raw(b);
    if (b < 0xC0) {
      const std::string pattern = in_.Raw((b & 0x0F) + 1);
      std::size_t count = in_.U16();
      if (pattern.empty()) return {};
      count = std::min(count, kMaxText / pattern.size());
      std::string s;
      for (std::size_t i = 0; i < count; ++i) s += pattern;
      return s;
    }
    static const std::string_view kPieces[] = {
        "\r\n",   "\r",   "\n",     std::string_view("\0", 1),
        "\x1a",   " ",    "\t",     "a",
        "Z",      "9",    "parola", "\xe8",
        "\xff",   "\x80", ".",      "'",
        "\r\r\n", "\n\r", "  ",     "\xd7",
        "x\r\ny"};
    std::string s;
    for (int n = b & 0x3F; n > 0; --n) s += kPieces[in_.Byte() % std::size(kPieces)];
    return s;
  }

  // A position: in the text, between a CR and its LF, just past the end, far
  // past it (up to the largest size_t), or near a multiple of the line
  // index's checkpoint spacing.
  std::size_t Position() {
    const std::uint8_t b = in_.Byte();
    const std::size_t size = model_.Size();
    switch (b % 8) {
      case 0:
      case 1:
      case 2:
        return in_.U16() % (size + 1);
      case 3: {
        const std::size_t from = in_.U16() % (size + 1);
        std::size_t lf = model_.text().find('\n', from);
        if (lf == std::string::npos) lf = model_.text().rfind('\n');
        if (lf == std::string::npos) return from;
        return lf + (b >> 3) % 3 - 1;  // before, between or after a CR LF
      }
      case 4:
        return size + in_.Byte();
      case 5:
        return SIZE_MAX - in_.Byte();
      case 6:
        return std::size_t{1} << (in_.Byte() % 64);
      default: {
        const std::size_t at = text_editing::LineIndex::kSpan * (in_.Byte() % 48);
        const int delta = static_cast<std::int8_t>(in_.Byte());
        return delta < 0 && at < static_cast<std::size_t>(-delta) ? 0 : at + delta;
      }
    }
  }

  std::size_t LineNumber() {
    const std::uint8_t b = in_.Byte();
    switch (b % 4) {
      case 0:
      case 1:
        return in_.U16() % (model_.LineCount() + 1);
      case 2:
        return model_.LineCount() + (b >> 2);
      default:
        return SIZE_MAX - (b >> 2);
    }
  }

  EditKind Kind() { return static_cast<EditKind>(in_.Byte() % 8); }

  // A width: not positive, small, around an int's limit, or any of 16 bits.
  int Width() {
    const std::uint8_t b = in_.Byte();
    switch (b % 8) {
      case 0:
        return -(b >> 3);
      case 6:
        return INT_MAX - (b >> 3);
      case 7:
        return static_cast<int>(in_.U16());
      default:
        return (b >> 3) + 1;
    }
  }

  long long X() {
    const std::uint8_t b = in_.Byte();
    switch (b % 8) {
      case 0:
        return static_cast<std::int8_t>(in_.Byte());
      case 1:
        return LLONG_MAX - in_.Byte();
      case 2:
        return LLONG_MIN + in_.Byte();
      case 3:
        return LLONG_MAX / 2 + static_cast<std::int8_t>(in_.Byte());
      case 4:
        return static_cast<long long>(in_.U64());
      default:
        return static_cast<long long>(in_.U16());
    }
  }

  // --- Checks ------------------------------------------------------------------

  // What every operation leaves: the same text, line count, undo and redo
  // states and revision as the model.
  void ExpectSameState() {
    EXPECT(doc_.Size() == model_.Size());
    EXPECT(doc_.All() == model_.text());
    EXPECT(doc_.LineCount() == model_.LineCount());
    EXPECT(doc_.CanUndo() == model_.CanUndo());
    EXPECT(doc_.CanRedo() == model_.CanRedo());
    EXPECT(doc_.Revision() == model_.Revision());
  }

  // The lines and positions around `offset`, where an edit touched the index.
  void ExpectLinesAround(std::size_t offset) {
    for (std::size_t p = offset > 2 ? offset - 2 : 0; p <= SaturatingAdd(offset, 2); ++p) {
      EXPECT(doc_.LineOf(p) == model_.LineOf(p));
      if (p > model_.Size()) break;
    }
    const std::size_t line = model_.LineOf(offset);
    for (std::size_t l = line > 1 ? line - 1 : 0; l <= line + 1; ++l) {
      EXPECT(doc_.LineStart(l) == model_.LineStart(l));
      EXPECT(doc_.LineEnd(l) == model_.LineEnd(l));
    }
  }

  // Runs `call` (an edit, an undo, a redo or a new text) with its first,
  // second, ... allocation failing, until it goes through; each failure must
  // leave the document unchanged and unheard. `prepare` readies what each
  // attempt consumes, with every allocation allowed.
  template <class Prepare, class Call>
  TextRange WithEachAllocationFailing(bool fail, Prepare prepare, Call call) {
    for (long allocation = 0; fail; ++allocation) {
      prepare();
      heard_.clear();
      fail_countdown = allocation;
      try {
        const TextRange r = call();
        fail_countdown = -1;
        return r;
      } catch (const std::bad_alloc&) {
        fail_countdown = -1;
      }
      EXPECT(heard_.empty());
      ExpectSameState();
      EXPECT(allocation < 1000);
    }
    prepare();
    heard_.clear();
    return call();
  }

  // --- Operations ----------------------------------------------------------

  void SetText(bool fail) {
    std::string text = Text();
    if (text.size() > kMaxText) text.resize(kMaxText);
    // A loaded text comes with spare capacity, which the document takes
    // for room to edit in.
    const std::size_t spare = std::size_t{in_.Byte()} << 8;
    std::string argument;
    WithEachAllocationFailing(
        fail,
        [&] {
          argument.reserve(text.size() + spare);
          argument.assign(text);
        },
        [&] {
          doc_.SetText(std::move(argument));
          return TextRange{};
        });
    const Change expected = model_.SetText(text);
    EXPECT(heard_.size() == 1 && heard_[0] == expected);
    ExpectSameState();
    EXPECT(!doc_.CanUndo() && !doc_.CanRedo());
  }

  // One edit, checked; answers where the caret goes.
  std::size_t Edit(TextRange range, const std::string& bytes, EditKind kind, bool fail) {
    const editing_model::Document::Edit plan = model_.Plan(range, bytes);
    if (model_.Size() - (plan.end - plan.start) + plan.inserted.size() > kMaxText)
      return plan.start;
    const TextRange got = WithEachAllocationFailing(
        fail, [] {}, [&] { return doc_.Replace(range, bytes, kind); });
    EXPECT(got == (TextRange{plan.start, plan.start + plan.inserted.size()}));
    if (plan.start == plan.end && plan.inserted.empty()) {
      EXPECT(heard_.empty());  // nothing to change, nothing recorded
    } else {
      EXPECT(heard_ == model_.Replace(plan, kind));
    }
    ExpectSameState();
    ExpectLinesAround(plan.start);
    ExpectLinesAround(plan.start + plan.inserted.size());
    return got.end;
  }

  void Replace(bool fail) {
    const std::size_t a = Position();
    const std::size_t b = Position();
    const EditKind kind = Kind();
    Edit({a, b}, Text(), kind, fail);
  }

  // Typing, Backspace or Delete pressed a few times from one place, as the
  // text box makes those edits.
  void Keys(bool fail) {
    const std::uint8_t b = in_.Byte();
    std::size_t caret = Position();
    for (int n = b >> 2; n >= 0; --n) {
      ++operation_;
      work_ += model_.Size() + 64;
      switch (b % 3) {
        case 0:
          caret = Edit(TextRange::At(caret), in_.Raw(1), EditKind::kTyping, fail);
          break;
        case 1: {
          const std::size_t before = doc_.CharBefore(caret);
          EXPECT(before == model_.CharBefore(caret));
          Edit({before, caret}, "", EditKind::kBackspace, fail);
          caret = before;
          break;
        }
        default: {
          const std::size_t after = doc_.CharAfter(caret);
          EXPECT(after == model_.CharAfter(caret));
          caret = model_.Clamp(caret);
          Edit({caret, after}, "", EditKind::kDelete, fail);
          break;
        }
      }
    }
  }

  void UndoOrRedo(bool undo, bool fail) {
    const TextRange got = WithEachAllocationFailing(
        fail, [] {}, [&] { return undo ? doc_.Undo() : doc_.Redo(); });
    std::vector<Change> expected;
    const TextRange range = undo ? model_.Undo(expected) : model_.Redo(expected);
    EXPECT(got == range);
    EXPECT(heard_ == expected);
    ExpectSameState();
    ExpectLinesAround(range.start);
  }

  void AskBytes() {
    const std::size_t a = Position();
    const std::size_t b = Position();
    const std::string expected = model_.Bytes({a, b});
    EXPECT(doc_.Bytes({a, b}) == expected);
    EXPECT(doc_.Bytes({b, a}) == expected);
    EXPECT(doc_.Copy({a, b}) == expected);
    if (model_.Size() > 0) {
      EXPECT(doc_.ByteAt(a % model_.Size()) == model_.At(a % model_.Size()));
      EXPECT(doc_.ByteAt(b % model_.Size()) == model_.At(b % model_.Size()));
    }
  }

  void AskLines() {
    const std::size_t line = LineNumber();
    EXPECT(doc_.LineStart(line) == model_.LineStart(line));
    EXPECT(doc_.LineEnd(line) == model_.LineEnd(line));
    EXPECT(doc_.Line(line) == model_.Line(line));
    const std::size_t p = Position();
    for (std::size_t q = p; q < SaturatingAdd(p, 16); ++q)
      EXPECT(doc_.LineOf(q) == model_.LineOf(q));
  }

  void AskEveryLine() {
    const std::size_t count = model_.LineCount();
    const std::size_t step = count > 256 ? count / 256 : 1;
    for (std::size_t line = in_.Byte() % step; line < count; line += step) {
      const std::size_t start = model_.LineStart(line);
      const std::size_t end = model_.LineEnd(line);
      EXPECT(doc_.LineStart(line) == start);
      EXPECT(doc_.LineEnd(line) == end);
      EXPECT(doc_.LineOf(start) == line);
      EXPECT(doc_.LineOf(end) == line);
      EXPECT(doc_.LineOf(end + 1) == model_.LineOf(end + 1));
    }
  }

  void AskCharacters() {
    const std::size_t p = Position();
    for (std::size_t q = p > 2 ? p - 2 : 0; q <= SaturatingAdd(p, 2); ++q) {
      EXPECT(doc_.ClampPosition(q) == model_.Clamp(q));
      EXPECT(doc_.CharBefore(q) == model_.CharBefore(q));
      EXPECT(doc_.CharAfter(q) == model_.CharAfter(q));
      if (q == SIZE_MAX) break;
    }
  }

  void AskWords() {
    const std::size_t p = Position();
    for (std::size_t q = p > 2 ? p - 2 : 0; q <= SaturatingAdd(p, 2); ++q) {
      EXPECT(doc_.WordAt(q) == model_.WordAt(q));
      EXPECT(doc_.NextWordStart(q) == model_.NextWordStart(q));
      EXPECT(doc_.PreviousWordStart(q) == model_.PreviousWordStart(q));
      if (q == SIZE_MAX) break;
    }
  }

  // The rows of one line under random widths, tab stops and row width; the
  // width of each row and the position nearest to a few x in it.
  void Wrap() {
    const std::size_t line_number = LineNumber();
    const ByteSpan line = doc_.Line(line_number);
    const std::string plain = model_.Line(line_number);
    EXPECT(line == plain);
    const int base = Width();
    AdvanceWidths widths(base);
    editing_model::Widths model_widths(base);
    for (int n = in_.Byte() % 5; n > 0; --n) {
      const auto byte = static_cast<unsigned char>(in_.Byte() % 2 ? '\t' : in_.Byte());
      const int w = Width();
      widths.Set(byte, w);
      model_widths.Set(byte, w);
      if (in_.Byte() % 2) {
        const int stops = Width();
        widths.SetTabStops(stops);
        model_widths.SetTabStops(stops);
      }
    }
    const int width = Width();
    const long long xs[] = {X(), X(), -1, 0, LLONG_MAX, LLONG_MIN};

    auto check_row = [&](std::size_t from, std::size_t to) {
      const std::vector<long long> lefts = editing_model::Lefts(plain, from, to, model_widths);
      EXPECT(text_editing::RunWidth(line, from, to, widths) == lefts.back());
      for (long long x : xs) {
        const std::size_t at = text_editing::PositionAtX(line, from, to, x, widths);
        EXPECT(at >= from && at <= to);
        // The answer is a position nearest to x (either one on a tie).
        auto distance = [&](std::size_t p) {
          const __int128 d = static_cast<__int128>(x) - lefts[p - from];
          return d < 0 ? -d : d;
        };
        for (std::size_t p = from; p <= to; ++p) EXPECT(distance(at) <= distance(p));
      }
    };

    std::size_t from = in_.Byte() % 4 == 0 ? in_.U16() % (plain.size() + 1) : 0;
    for (std::size_t row = 0; row < kMaxRows; ++row) {
      const std::size_t next = text_editing::NextRowStart(line, from, widths, width);
      EXPECT(next == editing_model::NextRowStart(plain, from, model_widths, width));
      if (from == plain.size()) break;
      EXPECT(next > from);
      if (row < 16 || row % 64 == 0) check_row(from, next);
      from = next;
    }
  }

  Reader in_;
  TextDocument doc_;
  editing_model::Document model_;
  std::vector<Change> heard_;
  std::size_t operation_ = 0;
  std::size_t work_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++totals.programs;
  Program(data, size).Run();
  return 0;
}
