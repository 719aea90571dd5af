/*
 * Checks the choice of the first folder with a table of invented folders, then with the build's
 * own prefix, and checks the home folder by changing HOME for the whole process and putting it
 * back.
 */
#include "app/first_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace app {
namespace {

TEST(FirstFolderTest, AnInstalledProgramOpensAtHomeABuildOrACopyInItsOwnFolder) {
  struct Case {
    const char* name;
    const char* program;
    const char* home;
    const char* first;
  };
  // The install prefix's bin is /opt/parole/bin here.
  const std::vector<Case> cases = {
      {"the .deb's", "/usr/bin/", "/home/anna", "/home/anna/"},
      {"installed under /usr/local", "/usr/local/bin/", "/home/anna/", "/home/anna/"},
      {"anywhere under /usr", "/usr/lib/parole/", "/home/anna", "/home/anna/"},
      {"/bin, the same as /usr/bin", "/bin/", "/home/anna", "/home/anna/"},
      {"the prefix's bin", "/opt/parole/bin/", "/home/anna", "/home/anna/"},
      {"the prefix's bin, without its slash", "/opt/parole/bin", "/home/anna", "/home/anna/"},
      {"a build", "/home/anna/parole/build/app/", "/home/anna", "/home/anna/parole/build/app/"},
      {"a copy at home", "/home/anna/", "/home/anna", "/home/anna/"},
      {"a copy beside the prefix", "/opt/parole/", "/home/anna", "/opt/parole/"},
      {"below the prefix's bin", "/opt/parole/bin/old/", "/home/anna", "/opt/parole/bin/old/"},
      {"a folder named like /usr", "/usrdata/bin/", "/home/anna", "/usrdata/bin/"},
      {"a build in /tmp", "/tmp/b/app/", "/root", "/tmp/b/app/"},
      {"installed, with no home", "/usr/bin/", "", "/usr/bin/"},
      {"root's home", "/usr/bin/", "/root", "/root/"},
  };
  // The prefix is passed without its closing slash, yet "/opt/parole/bin/" must match it, so the
  // comparison cannot depend on which side has one. The row's name tells which case failed.
  for (const Case& c : cases) {
    EXPECT_EQ(FirstFolder(c.program, c.home, "/opt/parole/bin"), c.first) << c.name;
  }
  // Without a prefix of its own, only the system's folders count.
  EXPECT_EQ(FirstFolder("/opt/parole/bin/", "/home/anna", ""), "/opt/parole/bin/");
}

TEST(FirstFolderTest, TheBuildsPrefixIsASystemFolder) {
  const std::string bin(InstalledBinFolder());
  ASSERT_FALSE(bin.empty());
  EXPECT_EQ(bin.front(), '/');
  EXPECT_EQ(bin.back(), '/');
  // The third argument is left out, so the default, InstalledBinFolder(), makes `bin` a system
  // folder even when the prefix lies outside /usr.
  EXPECT_EQ(FirstFolder(bin, "/home/anna"), "/home/anna/");
}

TEST(FirstFolderTest, HomeIsHomeOrTheUsersEntry) {
  const char* saved = getenv("HOME");
  // A copy is kept, since setenv and unsetenv may invalidate the text `saved` points to; after
  // them `saved` only tells whether HOME was set.
  const std::string before = saved != nullptr ? saved : "";
  setenv("HOME", "/home/anna", 1);
  EXPECT_EQ(HomeFolder(), "/home/anna");
  unsetenv("HOME");
  EXPECT_FALSE(HomeFolder().empty());  // from the user database
  // If HOME was unset at the start, unsetenv has already restored that state.
  if (saved != nullptr) setenv("HOME", before.c_str(), 1);
}

}  // namespace
}  // namespace app
