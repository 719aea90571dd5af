/*
 * Decides from the argument list whether the program opens its window, with or without a file, or
 * ends first with a text and an exit code. ParseCommandLine works on two copies of the arguments:
 * a decoded one that Qt's parser judges, and the original bytes, from which the file's name is
 * taken. Its result is plain data, which AnswerCommandLine turns into output and an exit code.
 * AnswerBeforeQt chains the two on main's raw arguments and holds back when the answer may change
 * once Qt has taken its options.
 */
#include "components/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace components {
namespace {

// The program's name as it was started, without its folder.
std::string ProgramName(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].empty()) return "parole";
  const std::string& path = arguments[0];
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Usage(const std::string& program) {
  return "Uso: " + program +
         " [FILE]\n"
         "Isola le parole di un testo e le mette in ordine alfabetico.\n"
         "\n"
         "  FILE           il file di testo da aprire all'avvio, come con \"Apri...\"\n"
         "  -h, --help     mostra questo aiuto ed esce\n"
         "  -v, --version  mostra la versione ed esce\n";
}

// Leaves `unknown_option` at its default, false; the caller sets it where it applies.
CommandLine Misuse(const std::string& program, const std::string& what) {
  return {CommandLine::Outcome::kMisuse, std::nullopt,
          program + ": " + what + "\n" + Usage(program)};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  const std::string program = ProgramName(arguments);
  QStringList list;
  for (const std::string& argument : arguments) list << QFile::decodeName(argument.c_str());
  // The parser takes the first entry as the program's name and expects one, so an empty list gets
  // the fallback name.
  if (list.isEmpty()) list << QString::fromStdString(program);

  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(list)) {
    const QStringList unknown = parser.unknownOptionNames();
    // Parsing can also fail on a known option, as with --help=si, which takes no value; the
    // parser's own message then says why.
    if (unknown.isEmpty())
      return Misuse(program, QFile::encodeName(parser.errorText()).toStdString());
    const QString& name = unknown.first();
    // Option names come without their dashes, so the length picks them: "x" is shown as "-x",
    // "colore" as "--colore". Only the first unknown option is named.
    CommandLine misuse =
        Misuse(program, "opzione sconosciuta: " + std::string(name.size() == 1 ? "-" : "--") +
                            QFile::encodeName(name).toStdString());
    misuse.unknown_option = true;
    return misuse;
  }
  // Tested before the version and the number of files, so "uno due tre -h" still gives help; an
  // option error above wins over it.
  if (parser.isSet(help)) return {CommandLine::Outcome::kHelp, std::nullopt, Usage(program)};
  if (parser.isSet(version)) {
    return {CommandLine::Outcome::kVersion, std::nullopt, program + " " PAROLE_VERSION "\n"};
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    return Misuse(program, "si apre un file alla volta, non " + std::to_string(files.size()));
  }
  // Past this return there is at least one argument after the program's path, which keeps
  // arguments.begin() + 1 below within the vector.
  if (files.isEmpty()) return {};
  // With neither option set, every argument after the program's own is a file
  // but the first "--", which only ends the options: that leaves the one
  // file's bytes as they were given.
  std::vector<std::string> given(arguments.begin() + 1, arguments.end());
  for (auto at = given.begin(); at != given.end(); ++at) {
    if (*at == "--") {
      // Erasing invalidates `at`, so the loop must end here; it also leaves a second "--" in place
      // as a file name.
      given.erase(at);
      break;
    }
  }
  if (given.size() != 1) return Misuse(program, "argomenti non compresi");  // never, as above
  return {CommandLine::Outcome::kRun, given[0], {}};
}

std::optional<int> AnswerBeforeQt(int argc, char** argv) {
  const CommandLine command_line = ParseCommandLine({argv, argv + argc});
  // With "--help -platform offscreen" parsing fails on the unknown option before help is looked
  // at, so the answer waits for the second reading.
  if (command_line.outcome == CommandLine::Outcome::kRun || command_line.unknown_option) {
    return std::nullopt;
  }
  return AnswerCommandLine(command_line);
}

int AnswerCommandLine(const CommandLine& command_line) {
  switch (command_line.outcome) {
    case CommandLine::Outcome::kRun:
      return 0;
    case CommandLine::Outcome::kHelp:
    case CommandLine::Outcome::kVersion:
      std::fputs(command_line.text.c_str(), stdout);
      // Output is buffered, so a failed write, to a full disk for example, may show only at the
      // flush; the exit code is then 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Outcome::kMisuse:
      std::fputs(command_line.text.c_str(), stderr);
      return 2;
  }
  return 2;
}

}  // namespace components
