/*
 * Compares folders as text alone, each with its closing slash added first, and looks up the home
 * folder separately from the choice itself.
 */
#include "app/first_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace app {
namespace {

std::string WithSlash(std::string_view folder) {
  std::string with(folder);
  // Empty stays empty, since adding a slash would turn it into the root folder.
  if (!with.empty() && with.back() != '/') with += '/';
  return with;
}

// `top` needs its closing slash: the first five bytes of "/usrdata/bin/" are "/usrd", not "/usr/".
bool IsUnder(std::string_view folder, std::string_view top) {
  return folder.substr(0, top.size()) == top;
}

}  // namespace

std::string_view InstalledBinFolder() { return PAROLE_INSTALLED_BIN "/"; }

std::string FirstFolder(std::string_view program_folder, std::string_view home_folder,
                        std::string_view installed_bin) {
  const std::string folder = WithSlash(program_folder);
  // The prefix's bin must match whole; folders below it do not count.
  const bool system = IsUnder(folder, "/usr/") || IsUnder(folder, "/bin/") ||
                      IsUnder(folder, "/sbin/") ||
                      (!installed_bin.empty() && folder == WithSlash(installed_bin));
  if (!system || home_folder.empty()) return std::string(program_folder);
  return WithSlash(home_folder);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

}  // namespace app
