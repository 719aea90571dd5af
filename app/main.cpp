/*
 * Sets up the application before creating its form, then exits with Run's result.
 */
#include "app/main_form.h"

int main(int argc, char** argv) {
  components::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm<TForm1>();
  return application.Run();
}
