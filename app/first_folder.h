// The folder "Apri..." first shows: the program's own, where a build or a
// copy of the program keeps its texts beside it, unless the program runs
// installed, from a system folder, in which no one keeps a text; then the
// user's home folder.
//
// Folders are the system's bytes and end in "/", as FolderOf gives them. No
// Qt and no file system here: the rule is tested with a table of folders.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The folder the program is installed in by its build: the bin folder of
// the install prefix, "/usr/local/bin/" unless the build chose another.
std::string_view InstalledBinFolder();

// `program_folder` is a system folder when it is any folder under /usr (or
// /bin or /sbin, which Debian merges into it) or the install prefix's bin
// (`installed_bin`); the first folder is then `home_folder`, given a "/" at
// its end when it lacks one. Otherwise, or without a home folder, it is
// `program_folder`.
std::string FirstFolder(std::string_view program_folder, std::string_view home_folder,
                        std::string_view installed_bin = InstalledBinFolder());

// The user's home folder: $HOME, or the user's entry in the system's user
// database when it is not set; empty when neither says.
std::string HomeFolder();

}  // namespace app
