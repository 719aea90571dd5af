#include "text_editing/text_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "test_support/samples.h"

// Allocation failures on request: every operator new of this test program
// counts down `fail_after` while it is not negative and fails when it reaches
// zero, so a test can make each allocation of an edit fail in turn.
namespace {
std::atomic<long> fail_after{-1};
}

void* operator new(std::size_t size) {
  if (fail_after.load(std::memory_order_relaxed) >= 0 &&
      fail_after.fetch_sub(1, std::memory_order_relaxed) == 0) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The compiler sees these free what operator new returned and takes it for a
// mismatch; here operator new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace text_editing {
namespace {

// The text with each lone CR and lone LF made CR LF: the obvious way, a byte
// at a time.
std::string PlainCrLf(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (in[i] == '\r' || in[i] == '\n') {
      out += "\r\n";
    } else {
      out += in[i];
    }
  }
  return out;
}

// Line starts by a plain scan.
std::vector<std::size_t> PlainLineStarts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

void ExpectLinesMatch(const TextDocument& doc, std::string_view text) {
  const std::vector<std::size_t> starts = PlainLineStarts(text);
  ASSERT_EQ(doc.LineCount(), starts.size());
  for (std::size_t line = 0; line < starts.size(); ++line) {
    ASSERT_EQ(doc.LineStart(line), starts[line]) << "line " << line;
    const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
    ASSERT_EQ(doc.LineEnd(line), end) << "line " << line;
    ASSERT_EQ(doc.LineOf(starts[line]), line);
    ASSERT_EQ(doc.LineOf(end), line);
  }
}

TEST(TextDocumentTest, EmptyDocumentHasOneEmptyLine) {
  TextDocument doc;
  EXPECT_EQ(doc.Size(), 0u);
  EXPECT_EQ(doc.Text(), "");
  EXPECT_EQ(doc.LineCount(), 1u);
  EXPECT_EQ(doc.LineStart(0), 0u);
  EXPECT_EQ(doc.LineEnd(0), 0u);
  EXPECT_EQ(doc.LineOf(0), 0u);
  EXPECT_FALSE(doc.CanUndo());
}

TEST(TextDocumentTest, Lines) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"one line", "abc"},
      {"a break at the end", "a\r\n"},
      {"only breaks", "\r\n\r\n\r\n"},
      {"empty lines between", "a\r\n\r\nbc\r\n\r\nd"},
      {"NUL and high bytes", std::string("\0\xff\r\n\x80", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument doc;
    doc.SetText(c.text);
    ExpectLinesMatch(doc, c.text);
  }
  TextDocument doc;
  doc.SetText("ab\r\ncd");
  EXPECT_EQ(doc.Line(1), "cd");
  EXPECT_EQ(doc.LineOf(3), 0u) << "between CR and LF is still the first line";
  EXPECT_EQ(doc.LineOf(99), 1u);
}

TEST(TextDocumentTest, LoadedTextIsTakenWithoutACopy) {
  std::string text(1 << 20, 'x');
  for (std::size_t i = 100; i < text.size(); i += 100) text.replace(i - 2, 2, "\r\n");
  const char* bytes = text.data();
  TextDocument doc;
  doc.SetText(std::move(text));
  EXPECT_EQ(doc.Text().data(), bytes);
  EXPECT_FALSE(doc.CanUndo()) << "a new text is not an edit";
}

TEST(TextDocumentTest, LoneCrAndLfBecomeCrLf) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"lone LF", "a\nb", "a\r\nb"},
      {"lone CR", "a\rb", "a\r\nb"},
      {"LF CR is two breaks", "\n\r", "\r\n\r\n"},
      {"CR before CR LF", "\r\r\n", "\r\n\r\n"},
      {"CR at the end", "x\r", "x\r\n"},
      {"LF at the start", "\nx", "\r\nx"},
      {"CR LF untouched", "a\r\nb", "a\r\nb"},
      {"many lone LFs past sixteen bytes", std::string(40, '\n'), PlainCrLf(std::string(40, '\n'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument doc;
    doc.SetText(c.in);
    EXPECT_EQ(doc.Text(), c.out);
    ExpectLinesMatch(doc, c.out);
    // The same through an edit, in the middle of a text.
    doc.SetText("[]");
    doc.Replace({1, 1}, c.in, EditKind::kPaste);
    EXPECT_EQ(doc.Text(), "[" + c.out + "]");
    ExpectLinesMatch(doc, "[" + c.out + "]");
    doc.Undo();
    EXPECT_EQ(doc.Text(), "[]");
  }
}

TEST(TextDocumentTest, EveryByteValueSurvives) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  }
  all += "\r\n";
  TextDocument doc;
  doc.SetText(all);
  EXPECT_EQ(doc.Text(), all);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(doc.ByteAt(i), static_cast<unsigned char>(all[i])) << "byte " << int{all[i]};
  }
  // Each byte typed one at a time, in the middle, survives as well.
  doc.SetText("<>");
  std::string expected = "<";
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    const char c = static_cast<char>(b);
    doc.Replace(TextRange::At(expected.size()), std::string_view(&c, 1), EditKind::kTyping);
    expected += c;
  }
  expected += ">";
  EXPECT_EQ(doc.Text(), expected);
  EXPECT_EQ(doc.Copy({1, expected.size() - 1}), expected.substr(1, expected.size() - 2));
}

TEST(TextDocumentTest, PositionsNeverSplitALineBreak) {
  TextDocument doc;
  doc.SetText("ab\r\ncd");
  EXPECT_EQ(doc.ClampPosition(3), 2u);
  EXPECT_EQ(doc.ClampPosition(99), 6u);
  // An insertion between CR and LF goes before the CR.
  doc.Replace(TextRange::At(3), "x", EditKind::kTyping);
  EXPECT_EQ(doc.Text(), "abx\r\ncd");
  // A removal ending between them takes the whole break.
  doc.Replace({2, 4}, "", EditKind::kOther);
  EXPECT_EQ(doc.Text(), "abcd");
}

// A line break is one character, and a position is placed before stepping:
// past the end it is the end, between CR and LF it is before the CR.
TEST(TextDocumentTest, CharBeforeAndAfterStepFromAPlacedPosition) {
  struct Case {
    const char* name;
    std::size_t position;
    std::size_t before;
    std::size_t after;
  };
  const Case cases[] = {
      {"the start", 0, 0, 1},
      {"inside the first line", 1, 0, 2},
      {"before the CR", 2, 1, 4},
      {"between CR and LF", 3, 1, 4},
      {"after the LF", 4, 2, 5},
      {"the end", 6, 5, 6},
      {"one past the end", 7, 5, 6},
      {"far past the end", std::size_t{1} << 40, 5, 6},
      {"the largest size_t", SIZE_MAX, 5, 6},
  };
  TextDocument doc;
  doc.SetText("ab\r\ncd");
  for (const Case& c : cases) {
    EXPECT_EQ(doc.CharBefore(c.position), c.before) << c.name;
    EXPECT_EQ(doc.CharAfter(c.position), c.after) << c.name;
  }
  TextDocument empty;
  EXPECT_EQ(empty.CharBefore(5), 0u);
  EXPECT_EQ(empty.CharAfter(5), 0u);
}

// Past the end of a text whose gap sits in the middle, the byte before the
// end is read from the text, not from beyond it.
TEST(TextDocumentTest, CharBeforeFarPastTheEndReadsInsideTheText) {
  TextDocument doc;
  doc.SetText(std::string(100, 'x') + "\r\n");
  doc.Replace(TextRange::At(5), "y", EditKind::kTyping);
  EXPECT_EQ(doc.CharBefore(doc.Size() + 50), doc.Size() - 2) << "before the closing CR LF";
  doc.SetText(std::string(62, 'z'));
  EXPECT_EQ(doc.CharBefore(std::size_t{1} << 40), 61u);
}

TEST(TextDocumentTest, ListenerHearsEachChange) {
  TextDocument doc;
  std::vector<TextChange> changes;
  std::vector<std::string> removed;
  doc.on_change = [&](const TextChange& c) {
    changes.push_back(c);
    removed.emplace_back(c.removed_text);
  };
  doc.SetText("one\r\ntwo");
  doc.Replace({3, 6}, "\nX", EditKind::kPaste);  // "one" + "\r\nX" + "wo"
  doc.Undo();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].reset);
  EXPECT_EQ(changes[0].inserted, 8u);
  EXPECT_EQ(changes[0].inserted_line_breaks, 1u);
  EXPECT_EQ(changes[1].offset, 3u);
  EXPECT_EQ(changes[1].removed, 3u);
  EXPECT_EQ(changes[1].inserted, 3u);
  EXPECT_EQ(changes[1].removed_line_breaks, 1u);
  EXPECT_EQ(changes[1].inserted_line_breaks, 1u);
  EXPECT_EQ(removed[1], "\r\nt");
  EXPECT_EQ(removed[2], "\r\nX");
  EXPECT_EQ(changes[2].inserted, 3u);
  EXPECT_EQ(doc.Text(), "one\r\ntwo");
}

// The line index against a plain scan, through random edits of every size
// on texts of short lines, long lines and bare line breaks.
TEST(TextDocumentTest, LineIndexAgreesWithAPlainScan) {
  std::mt19937 random(20261215);
  const std::string pieces[] = {"a",    " ",       "\r\n",    "\n", "\r", std::string(1, '\0'),
                                "\xe9", "parola ", "\r\n\r\n"};
  auto random_text = [&](std::size_t size) {
    std::string s;
    while (s.size() < size) s += pieces[random() % std::size(pieces)];
    return s;
  };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TextDocument doc;
    std::string model;
    switch (round % 3) {
      case 0:
        model = PlainCrLf(random_text(30000));
        break;
      case 1:
        model = std::string(40000, 'x');  // one long line
        break;
      case 2:
        for (int i = 0; i < 20000; ++i) model += "\r\n";
        break;
    }
    doc.SetText(model);
    for (int step = 0; step < 300; ++step) {
      const std::size_t a = random() % (model.size() + 1);
      const std::size_t b = random() % (model.size() + 1);
      const std::size_t sizes[] = {0, 1, 2, 10, 3000, 9000};
      const std::string in = random_text(sizes[random() % std::size(sizes)]);
      const std::string in_crlf = PlainCrLf(in);
      const int what = static_cast<int>(random() % 10);
      if (what < 6) {
        // Keep the model's positions off the middle of its line breaks.
        auto clamp = [&](std::size_t p) {
          return p > 0 && p < model.size() && model[p] == '\n' ? p - 1 : p;
        };
        TextRange r = TextRange{clamp(a), clamp(b)}.Normalized();
        const TextRange got = doc.Replace(r, in, EditKind::kOther);
        model.replace(r.start, r.end - r.start, in_crlf);
        ASSERT_EQ(got, (TextRange{r.start, r.start + in_crlf.size()}));
      } else if (what < 8) {
        doc.Undo();
      } else {
        doc.Redo();
      }
      if (what >= 6) model = doc.Copy({0, doc.Size()});  // undo is checked elsewhere
      ASSERT_EQ(doc.Size(), model.size());
      if (step % 50 == 0) {
        ASSERT_EQ(doc.Text(), model);
      } else {
        ASSERT_TRUE(doc.All() == model);
      }
      ExpectLinesMatch(doc, model);
      for (int probe = 0; probe < 20; ++probe) {
        const std::size_t at = random() % (model.size() + 1);
        ASSERT_EQ(doc.LineOf(at),
                  static_cast<std::size_t>(std::count(model.begin(), model.begin() + at, '\n')))
            << "offset " << at;
      }
    }
  }
}

// The text and its index stay within 1.3 bytes per byte of text: after a
// load, for short lines and for none, and after large removals and pastes.
TEST(TextDocumentTest, MemoryStaysNearTheTextsSize) {
  auto loaded = [](std::string text) {
    std::string s;
    s.reserve(text.size() + text.size() / 16 + 2);  // as the loader leaves it
    s = text;
    return s;
  };
  std::string breaks;
  for (int i = 0; i < (8 << 20); ++i) breaks += "\r\n";
  const std::string kinds[] = {breaks, std::string(16 << 20, 'x')};
  for (const std::string& text : kinds) {
    TextDocument doc;
    doc.SetText(loaded(text));
    auto per_byte = [&] {
      return static_cast<double>(doc.BytesHeld()) / static_cast<double>(doc.Size());
    };
    EXPECT_LE(per_byte(), 1.1);
    doc.Replace(TextRange::At(100), "x", EditKind::kTyping);
    EXPECT_LE(per_byte(), 1.1);
    doc.Replace({1000, 1000 + (12 << 20)}, "", EditKind::kCut);
    EXPECT_LE(per_byte(), 1.3) << "after removing three quarters";
    doc.Replace(TextRange::At(doc.Size() / 2), text.substr(0, 6 << 20), EditKind::kPaste);
    EXPECT_LE(per_byte(), 1.3) << "after a paste";
    doc.Undo();
    doc.Undo();
    EXPECT_LE(per_byte(), 1.3) << "after undoing both";
    EXPECT_EQ(doc.Size(), text.size() + 1);
  }
}

// Snapshots what an edit must leave alone when it fails.
struct Snapshot {
  std::string text;
  bool can_undo;
  bool can_redo;
  std::size_t line_count;
  std::uint64_t revision;
  explicit Snapshot(TextDocument& doc)
      : text(doc.Copy({0, doc.Size()})),
        can_undo(doc.CanUndo()),
        can_redo(doc.CanRedo()),
        line_count(doc.LineCount()),
        revision(doc.Revision()) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Each allocation of an edit fails in turn: the edit either completes or
// throws std::bad_alloc with the document, its lines, its undo stack and the
// listener untouched.
TEST(TextDocumentTest, RunningOutOfMemoryMidEditChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(TextDocument&)> edit;
  };
  const std::string big(70000, 'b');
  const Case cases[] = {
      {"type in the middle",
       [](TextDocument& d) {
         d.Replace({500, 500}, "x", EditKind::kTyping);
       }},
      {"type on, growing the step",
       [](TextDocument& d) {
         d.Replace({501, 501}, "y", EditKind::kTyping);
       }},
      {"paste with lone breaks",
       [](TextDocument& d) {
         d.Replace({10, 20}, "a\nb\rc", EditKind::kPaste);
       }},
      {"paste a big text",
       [&](TextDocument& d) {
         d.Replace({3, 3}, big, EditKind::kPaste);
       }},
      {"delete a big part",
       [](TextDocument& d) {
         d.Replace({0, 60000}, "", EditKind::kCut);
       }},
      {"backspace",
       [](TextDocument& d) {
         d.Replace({99, 100}, "", EditKind::kBackspace);
       }},
      {"undo", [](TextDocument& d) { d.Undo(); }},
      {"redo", [](TextDocument& d) { d.Redo(); }},
      {"new text", [&](TextDocument& d) { d.SetText("x\ny\n" + big); }},
  };
  TextDocument doc;
  std::string start;
  for (int i = 0; i < 2000; ++i) start += "una riga di testo\r\n";
  doc.SetText(start);
  int changes = 0;
  doc.on_change = [&](const TextChange&) { ++changes; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (long fail = 0;; ++fail) {
      const Snapshot before(doc);
      const int changes_before = changes;
      bool failed = false;
      fail_after = fail;
      try {
        c.edit(doc);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      fail_after = -1;
      if (!failed) break;
      ASSERT_EQ(Snapshot(doc), before) << "allocation " << fail;
      ASSERT_EQ(changes, changes_before);
      ExpectLinesMatch(doc, before.text);
      ASSERT_LT(fail, 100) << "no allocation left to fail";
    }
    ExpectLinesMatch(doc, doc.Copy({0, doc.Size()}));
    // Undo stays exact after the failures.
    if (doc.CanUndo()) {
      const std::string text = doc.Copy({0, doc.Size()});
      doc.Undo();
      doc.Redo();
      EXPECT_EQ(doc.Copy({0, doc.Size()}), text);
    }
  }
}

// The same with the real allocator: a child process capped in address space
// tries an edit bigger than what is left.
TEST(TextDocumentTest, AnEditTooLargeForTheAddressSpaceChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  EXPECT_EXIT(
      {
        TextDocument doc;
        std::string text;
        for (int i = 0; i < 100000; ++i) text += "testo\r\n";
        doc.SetText(text);
        doc.Replace({7, 7}, "typed", EditKind::kTyping);
        const std::string before = doc.Copy({0, doc.Size()});
        const std::string huge(std::size_t{256} << 20, 'h');
        // The current mappings plus 64 MiB: less than one copy of `huge`.
        const test_support::AddressSpaceCap cap(std::size_t{64} << 20);
        if (!cap.Holds()) std::_Exit(3);
        try {
          doc.Replace({100, 200}, huge, EditKind::kPaste);
          std::_Exit(4);
        } catch (const std::bad_alloc&) {
        }
        if (doc.Copy({0, doc.Size()}) != before || doc.LineCount() != 100001) std::_Exit(5);
        doc.Undo();
        if (doc.Copy({0, doc.Size()}) != text) std::_Exit(6);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace text_editing
