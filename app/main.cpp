/*
 * Answers command lines that need no window, then builds the form and hands control to the event
 * loop.
 */
#include <optional>

#include "app/main_form.h"
#include "components/command_line.h"

int main(int argc, char** argv) {
  // An exit code of 0 ends the program here too, since the test is whether a value is present.
  if (const std::optional<int> exit_code = components::AnswerBeforeQt(argc, argv)) {
    return *exit_code;
  }
  components::TApplication application(argc, argv);
  const components::CommandLine command_line =
      components::ParseCommandLine(application.Arguments());
  if (command_line.outcome != components::CommandLine::Outcome::kRun) {
    return components::AnswerCommandLine(command_line);
  }
  application.Initialize();
  TForm1& form = application.CreateForm<TForm1>();
  if (command_line.file) form.OpenAtStart(*command_line.file);
  return application.Run();
}
