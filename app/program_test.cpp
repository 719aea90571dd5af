// The built program, started as a shell or a launcher starts it: its options
// end it before any window with the right output and exit code, and a file
// named on its command line is loaded (PAROLE_TEST_LOADED_TEXT gets the text
// it loaded, and the program then ends; see TForm1::OpenAtStart).
//
// A program that showed its window would not end by itself, offscreen: each
// run waits for the program's end, up to a bound far beyond what a start
// takes, and a run that reaches it fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kEndMilliseconds = 60000;

struct Ran {
  bool ended = false;
  int exit_code = -1;
  std::string out, err;
};

// Runs the program with `arguments` (bytes, as given) and these variables
// added to the environment.
Ran Start(const std::vector<std::string>& arguments, const std::vector<std::string>& variables) {
  std::vector<std::string> environment;
  for (char** at = environ; *at != nullptr; ++at) {
    // No display of this machine's: each run names its platform.
    const std::string variable = *at;
    if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0) {
      environment.push_back(variable);
    }
  }
  environment.insert(environment.end(), variables.begin(), variables.end());
  std::vector<std::string> argv_strings{PAROLE_PROGRAM};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  for (std::string& s : environment) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Ran ran;
  // Both pipes reach their end when the program ends.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&ran.out, &ran.err};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMilliseconds);
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(fds.data(), fds.size(), static_cast<int>(left.count())) == 0) {
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  if (open > 0) ::kill(pid, SIGKILL);  // still running at the bound
  int status = 0;
  ::waitpid(pid, &status, 0);
  ran.ended = open == 0;
  if (WIFEXITED(status)) ran.exit_code = WEXITSTATUS(status);
  return ran;
}

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/parole-program-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "runtime");
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Offscreen unless told (X11 with no display: Qt could not start at all),
  // with a runtime folder of its own so that Qt has nothing to say about a
  // missing one.
  Ran RunProgram(const std::vector<std::string>& arguments, std::vector<std::string> variables = {},
                 const char* platform = "offscreen") {
    variables.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    variables.push_back("XDG_RUNTIME_DIR=" + (dir_ / "runtime").string());
    return Start(arguments, variables);
  }

  std::filesystem::path dir_;
};

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* platform;
  int exit_code;
  const char* out_starts;  // standard output's start; "" for nothing at all
  const char* err_starts;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionTest : public ProgramTest, public testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, EndsBeforeAnyWindowWithItsOutputAndExitCode) {
  const OptionCase& c = GetParam();
  const Ran ran = RunProgram(c.arguments, {}, c.platform);
  ASSERT_TRUE(ran.ended) << "the program did not end: it showed its window";
  EXPECT_EQ(ran.exit_code, c.exit_code);
  EXPECT_EQ(ran.out.rfind(c.out_starts, 0), 0u) << ran.out;
  EXPECT_EQ(ran.err.rfind(c.err_starts, 0), 0u) << ran.err;
  if (*c.out_starts == '\0') {
    EXPECT_EQ(ran.out, "");
  }
  if (*c.err_starts == '\0') {
    EXPECT_EQ(ran.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTest,
    testing::Values(
        // Help, the version and two files need no display: under X11
        // without one, Qt would end the program at its start.
        OptionCase{"Help", {"--help"}, "xcb", 0, "Uso: parole [FILE]\n", ""},
        OptionCase{"ShortHelp", {"-h"}, "xcb", 0, "Uso: parole [FILE]\n", ""},
        OptionCase{"Version", {"--version"}, "xcb", 0, "parole " PAROLE_VERSION "\n", ""},
        OptionCase{"TwoFiles",
                   {"uno.txt", "due.txt"},
                   "xcb",
                   2,
                   "",
                   "parole: si apre un file alla volta, non 2\nUso: parole [FILE]\n"},
        OptionCase{"UnknownOption",
                   {"--colore", "testo.txt"},
                   "offscreen",
                   2,
                   "",
                   "parole: opzione sconosciuta: --colore\nUso: parole [FILE]\n"},
        // Qt takes its own options first: here the platform, which it would
        // otherwise have no display for.
        OptionCase{"QtsOwnOption",
                   {"-platform", "offscreen", "--version"},
                   "xcb",
                   0,
                   "parole " PAROLE_VERSION "\n",
                   ""}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

TEST_F(ProgramTest, AFileOnTheCommandLineIsLoadedAsApriLoadsIt) {
  // A name with a blank and one that is not UTF-8 (from an older system).
  for (const std::string name : {"un testo.txt", "citt\xe9.txt"}) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << "citt\xc3\xa0\nfine";
    const std::string report = (dir_ / "caricato").string();
    const Ran ran = RunProgram({path}, {"PAROLE_TEST_LOADED_TEXT=" + report});
    ASSERT_TRUE(ran.ended) << name << ": the program did not end";
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    std::ifstream loaded(report, std::ios::binary);
    ASSERT_TRUE(loaded) << name << ": nothing loaded";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(loaded), {}), "citt\xe0\r\nfine\r\n")
        << name;
    std::filesystem::remove(report);
  }
}

}  // namespace
