#include "text_loading/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <stop_token>
#include <vector>

#include "encoding/windows1252.h"
#include "test_support/samples.h"
#include "test_support/write_lock_holder.h"

namespace text_loading {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, open to every user so that a test can drop root.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "parole-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::permissions(path_, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string file = Path(name);
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
    return file;
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

struct LineCase {
  const char* name;
  std::string file;
  std::string text;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

// The index a load answers is the one a pass of its own over the text would
// build: the same line feeds, every line (or, in a long text, every 97th and
// the last ones) starting at the same place, and no span wider than the
// index allows.
void ExpectIndexesItsText(const text_editing::IndexedText& loaded) {
  text_editing::LineIndex fresh;
  ASSERT_TRUE(fresh.Build(loaded.text));
  ASSERT_EQ(loaded.lines.LineFeeds(), fresh.LineFeeds());
  const std::size_t lines = fresh.LineFeeds();
  const std::size_t stride = lines < 1000 ? 1 : 97;
  for (std::size_t line = 0; line <= lines; line += line + 3 > lines ? 1 : stride) {
    ASSERT_EQ(loaded.lines.LineStart(loaded.text, line), fresh.LineStart(loaded.text, line))
        << "line " << line << " of " << lines;
  }
  EXPECT_LE(loaded.lines.WidestSpan(), 2 * text_editing::LineIndex::kSpan);
}

class LineRulesTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineRulesTest, EveryLineEndsWithCrLf) {
  TempDir dir;
  const std::string file = dir.Write("in.txt", GetParam().file);
  EXPECT_EQ(LoadTextFile(file), GetParam().text);
  const text_editing::IndexedText loaded = LoadIndexedTextFile(file);
  EXPECT_EQ(loaded.text, GetParam().text);
  ExpectIndexesItsText(loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRulesTest,
    testing::Values(
        LineCase{"Empty", "", ""}, LineCase{"NoFinalLineBreak", "uno\r\ndue", "uno\r\ndue\r\n"},
        LineCase{"LfOnly", "uno\ndue\n", "uno\r\ndue\r\n"},
        LineCase{"CrLf", "uno\r\ndue\r\n", "uno\r\ndue\r\n"},
        LineCase{"EmptyLinesStay", "\n\nuno\n\n", "\r\n\r\nuno\r\n\r\n"},
        LineCase{"LoneCrDropped", "a\rb\n", "ab\r\n"}, LineCase{"CrCrLf", "a\r\r\nb", "a\r\nb\r\n"},
        LineCase{"CrLfAndLfMixed", "uno\r\ndue\ntre\r\n", "uno\r\ndue\r\ntre\r\n"},
        LineCase{"LoneCrsAfterTheLastLfFormALine", "uno\n\r\r", "uno\r\n\r\n"},
        LineCase{"LoneCrAlone", "\r", "\r\n"},
        LineCase{"CrLfThenLoneCrs", "a\r\n\r\rb\nc", "a\r\nb\r\nc\r\n"},
        LineCase{"CtrlZAtLineStartEndsText",
                 "uno\n\x1A"
                 "due\n",
                 "uno\r\n"},
        LineCase{"CtrlZInsideLineCutsIt",
                 "uno\ndu\x1A"
                 "e\ntre\n",
                 "uno\r\ndu\r\n"},
        LineCase{"CtrlZFirst",
                 "\x1A"
                 "tutto\n",
                 ""},
        LineCase{"NulAndHighBytesUnchanged", std::string("a\0b\x80\x81\xff\xe0\n", 8),
                 std::string("a\0b\x80\x81\xff\xe0\r\n", 9)},
        LineCase{"Windows1252Kept", "citt\xe0 \x93virgolette\x94\n",
                 "citt\xe0 \x93virgolette\x94\r\n"},
        LineCase{"Utf8Converted",
                 "\xEF\xBB\xBF"
                 "citt\xc3\xa0 \xe2\x80\x9cs\xc3\xac\xe2\x80\x9d\n",
                 "citt\xe0 \x93s\xec\x94\r\n"},
        LineCase{"Utf8WithoutAWindowsByte", "\xc4\x80\xf0\x9f\x98\x80 ok\n", "?? ok\r\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The line rules, one byte at a time.
std::string CutLinesSlowly(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string text;
  text.reserve(2 * bytes.size() + 2);
  for (const char c : bytes) {
    if (c == '\n') {
      text += "\r\n";
    } else if (c != '\r') {
      text += c;
    }
  }
  if (!bytes.empty() && bytes.back() != '\n') text += "\r\n";
  return text;
}

// Texts of several mebibytes are read, cut and counted in steps: line
// breaks of every form on either side of the steps' bounds, in files of one
// form and of mixed ones, come out as the rules say.
TEST(LoadTextFileTest, LongTextsFollowTheSameRules) {
  const std::size_t mebibyte = std::size_t{1} << 20;
  const std::vector<std::string_view> forms[] = {
      {"\n"}, {"\r\n"}, {"\n", "\r\n"}, {"\n", "\r\n", "\r", "\r\r\n"}};
  for (const std::vector<std::string_view>& breaks : forms) {
    for (std::size_t offset = 0; offset < 4; ++offset) {
      std::string bytes;
      for (std::size_t line = 0; bytes.size() < 3 * mebibyte; ++line) {
        bytes.append(line % 61 + (line % 7 == 0 ? 0 : 1), 'a' + line % 26);
        // Near each mebibyte, a break starts one byte before the bound or on
        // it, of each kind in turn.
        const std::size_t to_bound = mebibyte - bytes.size() % mebibyte;
        if (to_bound < 4) bytes.append(to_bound - 1 + offset % 2, 'z');
        bytes += breaks[(line + offset) % breaks.size()];
      }
      if (offset == 3) bytes += "coda";
      SCOPED_TRACE(testing::Message() << breaks.size() << " kinds of break, offset " << offset);
      const std::string expected = CutLinesSlowly(bytes);
      EXPECT_TRUE(CutLines(bytes) == expected);
      TempDir dir;
      const text_editing::IndexedText loaded = LoadIndexedTextFile(dir.Write("long.txt", bytes));
      EXPECT_TRUE(loaded.text == expected);
      ExpectIndexesItsText(loaded);
    }
  }
  // Long texts move in two halves; the first half's CRs may push its lines
  // over all of the second half's bytes.
  for (const std::string& bytes :
       {std::string(3 * mebibyte, '\n'), std::string(2 * mebibyte, '\n') + "fine",
        std::string(2 * mebibyte, '\n') + std::string(mebibyte, 'x') + "\r\r\n"}) {
    EXPECT_TRUE(CutLines(bytes) == CutLinesSlowly(bytes)) << bytes.size() << " bytes";
  }
  // Ctrl+Z is looked for in two halves: the first one ends the text, in
  // either half or at the middle.
  const std::string long_lines = std::string(4 * mebibyte, 'x') + "\n";
  for (const std::vector<std::size_t>& at : std::vector<std::vector<std::size_t>>{
           {5}, {2 * mebibyte}, {3 * mebibyte}, {mebibyte, 3 * mebibyte}}) {
    std::string bytes = long_lines;
    for (std::size_t i : at) bytes[i] = '\x1A';
    EXPECT_TRUE(CutLines(bytes) == CutLinesSlowly(bytes)) << "Ctrl+Z at " << at[0];
  }
  // Their lines are counted in two halves: a CR LF, a lone CR or a lone LF
  // at the middle, where the count is cut.
  std::string lines;
  while (lines.size() < mebibyte) lines += "una riga\r\n";
  for (const std::string at : {"\r\n", "\ra", "a\n", "\r\r\n"}) {
    const std::string bytes = lines + at + std::string(lines.size() + 2 - at.size(), 'x');
    EXPECT_TRUE(CutLines(bytes) == CutLinesSlowly(bytes)) << testing::PrintToString(at);
  }
}

TEST(LoadTextFileTest, OneItalianTextInBothEncodingsLoadsTheSame) {
  TempDir dir;
  const std::string windows1252 =
      "Perch\xe9 la citt\xe0 \xe8 cos\xec \x93"
      "bella\x94?\r\nL\x92"
      "et\xe0.\r\n";
  const std::string utf8 =
      "Perch\xc3\xa9 la citt\xc3\xa0 \xc3\xa8 cos\xc3\xac \xe2\x80\x9c"
      "bella\xe2\x80\x9d?\nL\xe2\x80\x99"
      "et\xc3\xa0.\n";
  EXPECT_EQ(LoadTextFile(dir.Write("utf8.txt", utf8)), windows1252);
  EXPECT_EQ(LoadTextFile(dir.Write("windows1252.txt", windows1252)), windows1252);
}

// A large file is checked for UTF-8 and converted in two halves: a
// character across the middle, a byte-order mark, non-ASCII characters or a
// malformed byte in one half only, must come out as from one pass.
TEST(LoadTextFileTest, LargeFilesAreTakenAsUtf8AsAWhole) {
  const std::size_t half = std::size_t{5} << 20;
  const std::string ascii(half, 'a');
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"AcrossTheMiddle", ascii.substr(1) + "\xe2\x82\xac" + ascii},
      {"AcrossTheMiddleByOne", ascii + "\xc3\xa0" + ascii},
      {"ByteOrderMark", "\xEF\xBB\xBF" + ascii + "\xc3\xa0" + ascii},
      {"NonAsciiInTheFirstHalfOnly", "\xc3\xa0" + ascii + ascii},
      {"NonAsciiInTheSecondHalfOnly", ascii + ascii + "\xc3\xa0"},
      {"MalformedInTheSecondHalfOnly", "\xc3\xa0" + ascii + ascii + "\xe0"},
      {"MalformedInTheFirstHalfOnly", "\xe0" + ascii + ascii + "\xc3\xa0"},
      {"AllAscii", ascii + ascii},
      {"ContinuationBytesAtTheMiddle", ascii + std::string(5, '\x80') + ascii},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected =
        CutLines(encoding::LooksLikeUtf8(c.bytes) ? encoding::Utf8ToWindows1252(c.bytes) : c.bytes);
    EXPECT_TRUE(TextFromBytes(c.bytes) == expected);
  }
}

TEST(LoadTextFileTest, ReadsFilesThatReportNoSize) {
  EXPECT_NE(LoadTextFile("/proc/self/status").find("Name:"), std::string::npos);
}

TEST(LoadTextFileTest, RefusesAFileLargerThanTheLimit) {
  TempDir dir;
  const std::string file = dir.Write("big.txt", std::string(1000, 'x'));
  EXPECT_EQ(LoadTextFile(file, 1000), std::string(1000, 'x') + "\r\n");
  EXPECT_THROW(LoadTextFile(file, 999), EOutOfMemory);
  // Line breaks grow by a CR each: the text, not only the file, has a limit.
  const std::string breaks = dir.Write("breaks.txt", std::string(600, '\n'));
  EXPECT_EQ(LoadTextFile(breaks, 1000, 1200).size(), 1200u);
  EXPECT_THROW(LoadTextFile(breaks, 1000, 1199), EOutOfMemory);
  // A line's CRs, which it loses, count for nothing, even at the limit.
  EXPECT_EQ(CutLines("ab\r\r\r\n", 4), "ab\r\n");
  EXPECT_EQ(CutLines("ab\r\ncd", 8), "ab\r\ncd\r\n");
  EXPECT_THROW(CutLines("ab\r\ncde", 8), EOutOfMemory);
}

// Files up to the text box's own limit are read; larger ones are refused
// before any read. Sparse files of the sizes at stake take no disk space, and
// a child whose address space has no room for them tells which is which: a
// file that is taken runs out of memory (a plain std::bad_alloc), one refused
// for its size throws EOutOfMemory at once.
TEST(LoadTextFileTest, TakesFilesUpToTheTextLimitAndRefusesLargerOnes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  TempDir dir;
  const struct {
    std::size_t size;
    bool refused;
  } cases[] = {
      {(std::size_t{1} << 30) + 1, false}, {kMaxTextSize, false}, {kMaxTextSize + 1, true}};
  for (const auto& c : cases) {
    const std::string file = dir.Path("sparso.txt");
    ASSERT_EQ(::truncate(dir.Write("sparso.txt", "").c_str(), static_cast<off_t>(c.size)), 0);
    EXPECT_EXIT(
        {
          const test_support::AddressSpaceCap cap(std::size_t{64} << 20);
          if (!cap.Holds()) std::_Exit(3);
          try {
            LoadTextFile(file);
            std::_Exit(4);
          } catch (const EOutOfMemory&) {
            std::_Exit(c.refused ? 0 : 5);
          } catch (const std::bad_alloc&) {
            std::_Exit(c.refused ? 6 : 0);
          }
        },
        testing::ExitedWithCode(0), "")
        << c.size << " bytes";
  }
}

TEST(InOutErrorTest, MessagesByCode) {
  EXPECT_EQ(InOutErrorMessage(2), "File not found");
  EXPECT_EQ(InOutErrorMessage(3), "Invalid filename");
  EXPECT_EQ(InOutErrorMessage(4), "Too many open files");
  EXPECT_EQ(InOutErrorMessage(5), "File access denied");
  EXPECT_EQ(InOutErrorMessage(100), "Read beyond end of file");
  EXPECT_EQ(InOutErrorMessage(101), "Disk full");
  EXPECT_EQ(InOutErrorMessage(106), "Invalid numeric input");
  EXPECT_EQ(InOutErrorMessage(32), "I/O error 32");
  EXPECT_STREQ(EInOutError(1117).what(), "I/O error 1117");
}

// The error code LoadTextFile fails with, 0 when it loads.
int ErrorCodeOf(const std::string& path) {
  try {
    LoadTextFile(path);
    return 0;
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
}

struct ErrorCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // answers the path to load
  int code;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class LoadErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(LoadErrorTest, FailsWithItsCodeAndNeverHangs) {
  TempDir dir;
  EXPECT_EQ(ErrorCodeOf(GetParam().make(dir)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadErrorTest,
    testing::Values(
        ErrorCase{"MissingFile", [](const TempDir& d) { return d.Path("manca.txt"); }, 2},
        ErrorCase{"DanglingLink",
                  [](const TempDir& d) {
                    fs::create_symlink(d.Path("manca.txt"), d.Path("link.txt"));
                    return d.Path("link.txt");
                  },
                  2},
        ErrorCase{"MissingFolder", [](const TempDir& d) { return d.Path("manca/testo.txt"); }, 3},
        ErrorCase{"FileUsedAsFolder",
                  [](const TempDir& d) { return d.Write("file.txt", "x") + "/testo.txt"; }, 3},
        ErrorCase{"NameTooLong", [](const TempDir& d) { return d.Path(std::string(300, 'n')); }, 3},
        ErrorCase{"Directory", [](const TempDir& d) { return d.Path(""); }, 5},
        ErrorCase{"Fifo",
                  [](const TempDir& d) {
                    ::mkfifo(d.Path("fifo").c_str(), 0644);
                    return d.Path("fifo");
                  },
                  5},
        ErrorCase{"Socket",
                  [](const TempDir& d) {
                    sockaddr_un address{};
                    address.sun_family = AF_UNIX;
                    const std::string path = d.Path("sock");
                    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
                    ::close(s);
                    return path;
                  },
                  5},
        ErrorCase{"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }, 5},
        ErrorCase{"DevNull", [](const TempDir&) { return std::string("/dev/null"); }, 5}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// A text that goes through every stage of a load, each in several steps:
// some mebibytes of UTF-8 with accented letters, LF line ends and now and
// then a lone CR, so that the lines are counted, their CRs dropped, moved
// and indexed afterwards.
std::string EveryStageText() {
  std::string bytes;
  for (int line = 0; bytes.size() < (std::size_t{6} << 20); ++line) {
    bytes += "citt\xc3\xa0 numero " + std::to_string(line) + (line % 1000 == 0 ? "\r\r\n" : "\n");
  }
  return bytes;
}

// What a load's checks saw: the stage of each, and how far the load said it
// was. Checks may come from two threads.
class CheckLog {
 public:
  CheckLog() {
    SetLoadCheckHook([this](LoadStage stage) {
      const std::lock_guard lock(mutex_);
      checks_.push_back({stage, done_.load()});
      if (on_check_) on_check_(stage);
    });
  }
  ~CheckLog() { SetLoadCheckHook(nullptr); }
  CheckLog(const CheckLog&) = delete;
  CheckLog& operator=(const CheckLog&) = delete;

  struct Check {
    LoadStage stage;
    std::size_t done;
  };
  LoadControl Control() { return {stop_.get_token(), &done_}; }
  // Called at every check, under the log's lock.
  void OnCheck(std::function<void(LoadStage)> on_check) { on_check_ = std::move(on_check); }
  void Stop() { stop_.request_stop(); }
  std::vector<Check> Checks() {
    const std::lock_guard lock(mutex_);
    return checks_;
  }

 private:
  std::mutex mutex_;
  std::vector<Check> checks_;
  std::function<void(LoadStage)> on_check_;
  std::stop_source stop_;
  std::atomic<std::size_t> done_{0};
};

constexpr LoadStage kStages[] = {LoadStage::kOpening,      LoadStage::kReading,
                                 LoadStage::kConverting,   LoadStage::kEndOfText,
                                 LoadStage::kCuttingLines, LoadStage::kIndexing};

TEST(LoadControlTest, ALoadGoesThroughEveryStageInOrderAndItsProgressOnlyGrows) {
  TempDir dir;
  const std::string bytes = EveryStageText();
  const std::string file = dir.Write("lungo.txt", bytes);
  CheckLog log;
  const text_editing::IndexedText loaded = LoadIndexedTextFile(file, log.Control());
  EXPECT_TRUE(loaded.text == CutLinesSlowly(encoding::Utf8ToWindows1252(bytes)));
  const std::vector<CheckLog::Check> checks = log.Checks();
  std::vector<LoadStage> stages;
  std::set<std::size_t> values;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (stages.empty() || stages.back() != checks[i].stage) stages.push_back(checks[i].stage);
    values.insert(checks[i].done);
    if (i > 0) {
      EXPECT_GE(checks[i].done, checks[i - 1].done) << "check " << i;
    }
    EXPECT_LE(checks[i].done, kLoadSteps);
  }
  EXPECT_EQ(stages, std::vector<LoadStage>(std::begin(kStages), std::end(kStages)));
  EXPECT_GE(values.size(), 10u);
  EXPECT_GE(checks.back().done, kLoadSteps * 9 / 10);
}

// Asked to stop after the first step of any stage, a load throws
// ELoadStopped and goes into no stage after it.
TEST(LoadControlTest, ALoadAskedToStopInAnyStageStopsThere) {
  TempDir dir;
  const std::string file = dir.Write("lungo.txt", EveryStageText());
  for (const LoadStage stop_in : kStages) {
    SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(stop_in));
    CheckLog log;
    int seen = 0;
    log.OnCheck([&](LoadStage stage) {
      if (stage == stop_in && ++seen == 2) log.Stop();
    });
    EXPECT_THROW(LoadIndexedTextFile(file, log.Control()), ELoadStopped);
    EXPECT_GE(seen, 2);
    for (const CheckLog::Check& check : log.Checks()) EXPECT_LE(check.stage, stop_in);
  }
  // A stop asked before the load starts stops it at its first check.
  CheckLog log;
  log.Stop();
  EXPECT_THROW(LoadIndexedTextFile(file, log.Control()), ELoadStopped);
  ASSERT_EQ(log.Checks().size(), 1u);
  EXPECT_EQ(log.Checks()[0].stage, LoadStage::kOpening);
}

// The UTF-8 check and conversion go a step at a time, each step moved on to
// the next character: characters of every length across the steps' bounds,
// and a malformed byte in a late step only, come out as from one pass.
TEST(LoadTextFileTest, Utf8StepsCutNoCharacter) {
  const std::string characters[] = {"\xc3\xa0", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  for (const std::string& character : characters) {
    for (std::size_t offset = 0; offset < character.size(); ++offset) {
      std::string bytes(offset, 'a');
      while (bytes.size() < (std::size_t{5} << 20)) bytes += character;
      SCOPED_TRACE(testing::Message() << character.size() << "-byte characters, offset " << offset);
      EXPECT_TRUE(TextFromBytes(bytes) == CutLines(encoding::Utf8ToWindows1252(bytes)));
      bytes[bytes.size() - 9] = '\xff';  // late in the second half: nothing is converted
      EXPECT_TRUE(TextFromBytes(bytes) == CutLines(bytes));
    }
  }
}

// Every line start is found by a search that goes back from the line's end
// no further than it must: a text of millions of short LF lines loads in
// time by its length, even where every search checks the range it is handed
// (AddressSanitizer's memrchr). The file is made here and removed after.
TEST(LoadTextFileTest, AHundredMegabytesOfShortLfLinesLoad) {
  TempDir dir;
  std::string bytes, expected;
  for (int line = 0; bytes.size() < (std::size_t{100} << 20); ++line) {
    const std::string words = "riga " + std::to_string(line);
    bytes += words + "\n";
    expected += words + "\r\n";
  }
  const std::string file = dir.Write("righe.txt", bytes);
  bytes = std::string();
  const text_editing::IndexedText loaded = LoadIndexedTextFile(file);
  EXPECT_TRUE(loaded.text == expected);
  EXPECT_EQ(loaded.lines.LineFeeds(),
            static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')));
}

// Runs `body` in a child process and answers its exit status.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LoadErrorTest, FileWithoutReadPermission) {
  TempDir dir;
  const std::string file = dir.Write("segreto.txt", "segreto\n");
  fs::permissions(file, fs::perms::none);
  // Root reads any file, so the load runs in a child that gives root up.
  const int code = InChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 99;
    if (::geteuid() == 0) return 98;
    return ErrorCodeOf(file);
  });
  EXPECT_EQ(code, 5);
}

TEST(LoadErrorTest, FileThatAnotherProcessHoldsForWriting) {
  TempDir dir;
  const std::string file = dir.Write("aperto.txt", "in scrittura\n");
  {
    const test_support::WriteLockHolder writer(file);
    ASSERT_TRUE(writer.holds());
    EXPECT_EQ(ErrorCodeOf(file), 32);
  }
  EXPECT_EQ(ErrorCodeOf(file), 0);  // loads once the writer is gone
}

TEST(FolderOfTest, KeepsTheTrailingSeparator) {
  EXPECT_EQ(FolderOf("/usr/bin/parole"), "/usr/bin/");
  EXPECT_EQ(FolderOf("/parole"), "/");
  EXPECT_EQ(FolderOf("parole"), "");
}

}  // namespace
}  // namespace text_loading
