// main() for tests that need the application object: one TApplication for the
// whole run (Qt allows one at a time), offscreen unless a platform was chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "components/forms.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  components::TApplication application(argc, argv);
  application.Initialize();
  return RUN_ALL_TESTS();
}
