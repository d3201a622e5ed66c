/*
 * Works out the user's folders from environment variables, with the password database and fixed
 * defaults behind them, and keeps no state between calls. The config, data and desktop lookups
 * build their defaults on HomeFolder, which ends at "/" when nothing better is found.
 * UserDesktopFolder finds its file through UserConfigFolder, so XDG_CONFIG_HOME also decides which
 * desktop entry is read.
 */
#include "framework/system/XdgDirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "framework/system/Files.h"

namespace orv {

namespace {

// Unset, empty and relative values all come back as an empty string, which callers take as the
// sign to use their default.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return value;
}

// A path made only of slashes shrinks to one, so the root stays "/".
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// One value of user-dirs.dirs: "$HOME/Desktop" or "/abs/path", in double
// quotes, with backslash escapes. Nothing of it is run through a shell.
std::string ParseUserDirValue(const std::string& raw)
{
    if (raw.size() < 2 || raw.front() != '"') return {};
    std::string value;
    std::size_t i = 1;
    for (; i < raw.size() && raw[i] != '"'; ++i) {
        // Steps onto the escaped character before the loop tests for a quote, so \" joins the
        // value instead of ending it.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    // A NUL would cut the folder short wherever the path is used.
    if (i >= raw.size() || value.find('\0') != std::string::npos) return {};
    // The name must end after five characters: "$HOME/Desktop" keeps "/Desktop" behind the home
    // folder, while "$HOMER/x" matches neither form and gives an empty string.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return WithoutTrailingSlashes(HomeFolder() + value.substr(5));
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlashes(value);
    return {};
}

} // namespace

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return WithoutTrailingSlashes(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit, hence the fixed size.
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    passwd entry {};
    passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. pw_dir points into
    // buffer and is copied before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return WithoutTrailingSlashes(result->pw_dir);
    return "/";
}

std::string UserConfigFolder()
{
    std::string folder = AbsoluteEnv("XDG_CONFIG_HOME");
    return folder.empty() ? HomeFolder() + "/.config" : WithoutTrailingSlashes(folder);
}

std::string UserDataFolder()
{
    std::string folder = AbsoluteEnv("XDG_DATA_HOME");
    return folder.empty() ? HomeFolder() + "/.local/share" : WithoutTrailingSlashes(folder);
}

std::vector<std::string> SystemConfigFolders()
{
    std::vector<std::string> folders;
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        std::string all = dirs;
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            std::string entry = all.substr(start, end - start);
            // Empty and relative entries are dropped: "/a:b::/c/" yields "/a" and "/c".
            if (!entry.empty() && entry[0] == '/') folders.push_back(WithoutTrailingSlashes(entry));
            start = end + 1;
        }
    }
    if (folders.empty()) folders.push_back("/etc/xdg");
    return folders;
}

std::string UserDesktopFolder()
{
    if (auto text = ReadWholeFile(UserConfigFolder() + "/user-dirs.dirs")) {
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(start, end - start);
            // Moves on before the checks, since a continue below would otherwise read the same
            // line forever.
            start = end + 1;
            std::size_t i = line.find_first_not_of(" \t");
            if (i == std::string::npos || line[i] == '#') continue;
            const std::string key = "XDG_DESKTOP_DIR=";
            if (line.compare(i, key.size(), key) != 0) continue;
            std::string folder = ParseUserDirValue(line.substr(i + key.size()));
            // A value that cannot be used does not end the search; a later line may still give the
            // folder.
            if (!folder.empty()) return folder;
        }
    }
    return HomeFolder() + "/Desktop";
}

} // namespace orv
