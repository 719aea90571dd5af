// The program's command line: at most one file, to open at start as
// "Apri..." opens one; -h/--help; -v/--version.
//
// Qt's QCommandLineParser reads the arguments that Qt leaves once it has
// taken its own (-platform, -style, ...; see TApplication::Arguments). A file
// name is the system's bytes exactly as given, not a round trip through
// Unicode, so that a name that is not valid UTF-8 keeps its bytes. Parsing
// prints nothing and ends nothing: AnswerCommandLine does, for the outcomes
// that end the program before its window, and AnswerBeforeQt before there is
// any connection to a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace components {

struct CommandLine {
  enum class Outcome {
    kRun,      // start the window, with `file` loaded if there is one
    kHelp,     // `text`, the usage, goes to standard output; exit code 0
    kVersion,  // `text`, the program's name and version, to standard output; 0
    kMisuse,   // `text`, what is wrong and then the usage, to standard error; 2
  };
  Outcome outcome = Outcome::kRun;
  std::optional<std::string> file;
  std::string text;
  // For kMisuse: the fault is an option this parser does not know, which may
  // yet be one of Qt's own, read before Qt has taken them.
  bool unknown_option = false;
};

// `arguments` as main has them, the program's own path first.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// For an outcome that ends the program: prints its text where it belongs
// and answers the exit code. Nothing to print for kRun, which answers 0.
int AnswerCommandLine(const CommandLine& command_line);

// Before Qt's application object exists, which needs a display: when the
// whole command line as main has it ends the program and holds no option
// that may be Qt's (help, the version, two files), answers it at once, as
// AnswerCommandLine does, so that `parole --help` needs no display; otherwise
// answers nothing, and the program reads its command line again from what Qt
// leaves.
std::optional<int> AnswerBeforeQt(int argc, char** argv);

}  // namespace components
