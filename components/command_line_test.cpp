/*
 * Checks the outcome, the file and the text that parsing gives for a table of argument lists, then
 * two things the table leaves out. One is the flag that marks an option as possibly Qt's, the
 * other the exit codes and the streams the texts go to. The table's lists lack the program's path,
 * which the test body puts in front; the other tests write out the whole list.
 */
#include "components/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace components {
namespace {

using Outcome = CommandLine::Outcome;

// One row of the table. `says` is a bare pointer, so what it points to must outlive the cases; it
// is compared only when the outcome is not kRun.
struct Case {
  const char* name;
  std::vector<std::string> arguments;  // after the program's path
  Outcome outcome;
  std::optional<std::string> file;
  const char* says;  // a line the text must hold, or nothing
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// Case; a failure then shows the row's name instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ArgumentsGiveTheirOutcome) {
  const Case& c = GetParam();
  std::vector<std::string> arguments{"/usr/bin/parole"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const CommandLine parsed = ParseCommandLine(arguments);
  EXPECT_EQ(parsed.outcome, c.outcome);
  // Compares optionals, so a missing file and a file with an empty name would count as different.
  EXPECT_EQ(parsed.file, c.file);
  if (c.outcome == Outcome::kRun) {
    EXPECT_EQ(parsed.text, "");
  } else {
    // A substring is enough here, which lets a row check one telling line without repeating the
    // whole usage.
    EXPECT_NE(parsed.text.find(c.says), std::string::npos) << parsed.text;
  }
  // Whatever ends the program before its window shows the usage, but the
  // version, which is one line.
  if (c.outcome == Outcome::kHelp || c.outcome == Outcome::kMisuse) {
    // Also shows that the folder is dropped: the path given is /usr/bin/parole, the name expected
    // is parole.
    EXPECT_NE(parsed.text.find("Uso: parole [FILE]\n"), std::string::npos) << parsed.text;
  }
}

// At namespace scope because the version rows keep its c_str(), which has to stay valid while the
// tests run.
const std::string kVersionLine = std::string("parole ") + PAROLE_VERSION + "\n";

// The lambda at the end names each test after its row, so a row's name must be unique and hold
// only letters, digits and underscores. The prefix makes the suite Cases/CommandLineTest, which
// keeps it apart from the plain CommandLineTest suite below.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        Case{"Nothing", {}, Outcome::kRun, std::nullopt, ""},
        Case{"OneFile", {"testo.txt"}, Outcome::kRun, "testo.txt", ""},
        Case{"AFullPathWithBlanks",
             {"/home/a/un testo.txt"},
             Outcome::kRun,
             "/home/a/un testo.txt",
             ""},
        // The bytes as given, not what survives a trip through Unicode.
        Case{"ANameNotInUtf8", {"citt\xe9.txt"}, Outcome::kRun, "citt\xe9.txt", ""},
        Case{"ANameInUtf8", {"citt\xc3\xa0.txt"}, Outcome::kRun, "citt\xc3\xa0.txt", ""},
        // After "--" a name may start with "-", even be "--".
        Case{"AfterTheEndOfOptions", {"--", "-testo.txt"}, Outcome::kRun, "-testo.txt", ""},
        Case{"TheEndOfOptionsAfterTheFile", {"testo.txt", "--"}, Outcome::kRun, "testo.txt", ""},
        Case{"TwoDashesAsAName", {"--", "--"}, Outcome::kRun, "--", ""},
        Case{"OneDashIsAName", {"-"}, Outcome::kRun, "-", ""},
        Case{"Help", {"--help"}, Outcome::kHelp, std::nullopt, "--version"},
        Case{"ShortHelp", {"-h"}, Outcome::kHelp, std::nullopt, "mostra questo aiuto"},
        Case{"HelpWinsOverAFile", {"testo.txt", "--help"}, Outcome::kHelp, std::nullopt, "FILE"},
        Case{"HelpWinsOverVersion", {"--version", "--help"}, Outcome::kHelp, std::nullopt, "-h"},
        Case{"Version", {"--version"}, Outcome::kVersion, std::nullopt, kVersionLine.c_str()},
        Case{"ShortVersion", {"-v"}, Outcome::kVersion, std::nullopt, kVersionLine.c_str()},
        Case{"UnknownLongOption",
             {"--colore"},
             Outcome::kMisuse,
             std::nullopt,
             "parole: opzione sconosciuta: --colore\n"},
        Case{"UnknownShortOption",
             {"-x", "testo.txt"},
             Outcome::kMisuse,
             std::nullopt,
             "parole: opzione sconosciuta: -x\n"},
        // Short options run together: -hx is -h and -x.
        Case{"UnknownAmongShortOptions",
             {"-hx"},
             Outcome::kMisuse,
             std::nullopt,
             "opzione sconosciuta: -x"},
        Case{"AValueForHelp", {"--help=si"}, Outcome::kMisuse, std::nullopt, "parole: "},
        Case{"TwoFiles",
             {"uno.txt", "due.txt"},
             Outcome::kMisuse,
             std::nullopt,
             "parole: si apre un file alla volta, non 2\n"},
        Case{"ThreeFilesAndHelp",
             {"uno", "due", "tre", "-h"},
             Outcome::kHelp,
             std::nullopt,
             "Uso:"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Read before Qt has taken its own options, only an option unknown here may
// be one of them.
TEST(CommandLineTest, OnlyAnUnknownOptionMayBeQts) {
  // Here `arguments` starts with the program's name, and the failure messages use arguments[1], so
  // a row needs at least two entries.
  struct Flag {
    std::vector<std::string> arguments;
    bool unknown_option;
  };
  // The parser reads -platform as short options run together and fails on its first letter, "p",
  // which is enough to set the flag. Two files and a value given to --help are misuses too, but
  // hold no unknown option, so the flag stays false.
  for (const Flag& f :
       {Flag{{"parole", "-platform", "offscreen"}, true}, Flag{{"parole", "--colore"}, true},
        Flag{{"parole", "uno", "due"}, false}, Flag{{"parole", "--help=si"}, false}}) {
    const CommandLine parsed = ParseCommandLine(f.arguments);
    EXPECT_EQ(parsed.outcome, Outcome::kMisuse) << f.arguments[1];
    EXPECT_EQ(parsed.unknown_option, f.unknown_option) << f.arguments[1];
  }
}

TEST(CommandLineAnswerTest, HelpAndVersionEndWithZeroAMisuseWithTwo) {
  // Both captures must start before the first answer is printed, and each lasts until its text is
  // fetched below.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"parole", "--version"})), 0);
  EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"parole", "--nulla"})), 2);
  // A file to open answers 0 and prints nothing, which the exact comparison of standard output
  // below also confirms.
  EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"parole", "testo.txt"})), 0);
  // Equality, not a search: the version line must be all that the three calls wrote to standard
  // output, so the misuse text cannot have gone there.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kVersionLine);
  const std::string error = testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the very start, so this asks whether the error text
  // begins with the fault followed directly by the usage.
  EXPECT_EQ(error.rfind("parole: opzione sconosciuta: --nulla\nUso: parole [FILE]\n", 0), 0u)
      << error;
}

}  // namespace
}  // namespace components
