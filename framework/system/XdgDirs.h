#pragma once
// The user's folders as the XDG base directory and user-dirs conventions
// define them. Read from the environment on every call, so a test can point
// them at a temporary HOME.
#include <string>
#include <vector>

namespace orv {

// $HOME, else the password database's home folder.
std::string HomeFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string UserConfigFolder();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string UserDataFolder();
// The absolute entries of $XDG_CONFIG_DIRS, else /etc/xdg; most important first.
std::vector<std::string> SystemConfigFolders();
// XDG_DESKTOP_DIR of user-dirs.dirs in the user's config folder (what
// xdg-user-dir DESKTOP answers), else ~/Desktop.
std::string UserDesktopFolder();

} // namespace orv
