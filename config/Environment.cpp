/*
 * Prepares what the client keeps on disk: its folders, the moved program, the icon and the desktop
 * entry files, with two small lookups beside them. The functions share no state; callers join them
 * by passing paths on, so the path from WriteProductIcon can serve as the iconPath of an entry,
 * and its empty result on failure leaves the Icon line out. Both entry writers build the whole
 * text in memory, pass every variable value through the escaping functions, and then create the
 * file in one call. Paths are CString up to the file calls, which take UTF-8.
 */
#include "config/Environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "framework/system/Files.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/system/XdgDirs.h"

namespace {

constexpr unsigned kPrivateFolder = 0700;
constexpr unsigned kDesktopFolder = 0755;
constexpr unsigned kLauncherMode = 0755;
constexpr unsigned kIconMode = 0644;

std::string Native(const CString& path) { return orv::WideToUtf8(path); }

} // namespace

std::optional<CString> SafeFileName(const CString& name)
{
    CString safe;
    for (wchar_t c : name) {
        // A native path ends at its first NUL, so a NUL kept here would cut the name short later.
        if (c == L'\0') continue;
        safe += c == L'/' ? L'_' : c;
    }
    // Tested after the replacement, so a name made only of NULs is refused as empty, while "../x"
    // has become ".._x" and passes as an ordinary name.
    if (safe.empty() || safe == L"." || safe == L"..") return std::nullopt;
    return safe;
}

CString GetProductDataFolder(const CString& name)
{
    const std::string folder = orv::UserDataFolder() + "/" + Native(name);
    // The outcome is not looked at: the path is returned either way, and a folder that could not
    // be made shows only when something is written into it.
    orv::MakeDirectories(folder, kPrivateFolder);
    return orv::Utf8ToWide(folder);
}

CString GetDesktopFolder()
{
    const std::string folder = orv::UserDesktopFolder();
    orv::MakeDirectories(folder, kDesktopFolder);
    return orv::Utf8ToWide(folder);
}

void RelocateProgram(const CString& from, const CString& to)
{
    const std::string source = Native(from), target = Native(to);
    // Replaces an existing target file in one step. Any failure, not just a target on another file
    // system, goes on to the copy below.
    if (::rename(source.c_str(), target.c_str()) == 0) return;
    struct stat st {};
    // The copy is for regular files only. stat follows links, so the mode handed to the copy is
    // that of the file a link leads to.
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The old file goes only once a complete copy is in place: unlike a
    // running image elsewhere, ours can be deleted, and the program with it.
    if (orv::CopyFileAtomically(source, target, unsigned(st.st_mode & 07777))) ::unlink(source.c_str());
}

CString WriteProductIcon(const CString& folder, const CString& name)
{
    // The order is the preference: the first type with data wins, so ICON256 is used only when
    // ICON128 is missing or empty.
    static const char* const kIconTypes[] = {"ICON128", "ICON256", "ICON512", "ICON64", "ICON48", "ICON32"};
    orv::ResourceBytes icon;
    for (const char* type : kIconTypes) {
        icon = orv::FindResource(type, 128);
        if (icon.data && icon.size) break;
    }
    if (!icon.data || !icon.size) return {};
    const CString path = folder + L"/" + name + L".png";
    const std::string native = Native(path);
    const std::string_view bytes(reinterpret_cast<const char*>(icon.data), icon.size);
    auto current = orv::ReadWholeFile(native);
    // An icon with the same bytes is left untouched, and its path still counts as success.
    if (current && *current == bytes) return path;
    return orv::ReplaceFileAtomically(native, bytes, kIconMode) ? path : CString();
}

std::string DesktopEntryString(std::wstring_view value)
{
    std::string out;
    const std::string utf8 = orv::WideToUtf8(value);
    // Works on UTF-8 bytes. Those of a multi-byte character are 0x80 or above, so they match none
    // of the cases, and the unsigned cast in the default branch keeps them from being dropped as
    // negative values.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ':
            // A blank that starts the value (even after dropped control
            // characters) would be taken for the space around "=".
            out += out.empty() ? "\\s" : " ";
            break;
        default:
            // Other control characters have no place in an entry's value.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        }
    }
    return out;
}

std::string DesktopExecArgument(std::wstring_view argument)
{
    // For the path /opt/a $b this builds "/opt/a \$b" with its quotes, and the string escaping
    // then doubles the backslash: "/opt/a \\$b". The opening quote also keeps a leading blank of
    // the path from becoming \s.
    std::wstring quoted = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"' || c == L'`' || c == L'$' || c == L'\\') quoted += L'\\';
        if (c == L'%') quoted += L'%';
        quoted += c;
    }
    quoted += L'"';
    // The string escapes apply on top of the quoting: a literal backslash
    // ends up as four.
    return DesktopEntryString(quoted);
}

BOOL CreateProgramEntry(const CString& entryPath, const CString& name, const CString& target,
                        const CString& iconPath, const CString& workDir, const CString& windowClass)
{
    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    // A line break inside a value is written as \n, so no value can begin a line, and thus a key,
    // of its own.
    entry += "Name=" + DesktopEntryString(name) + "\n";
    // Menus hide an entry whose program is gone.
    entry += "TryExec=" + DesktopEntryString(target) + "\n";
    // The same path in two forms: TryExec is a plain string value, Exec a quoted argument.
    // ProgramEntryTarget undoes both.
    entry += "Exec=" + DesktopExecArgument(target) + "\n";
    if (!iconPath.empty()) entry += "Icon=" + DesktopEntryString(iconPath) + "\n";
    if (!workDir.empty()) entry += "Path=" + DesktopEntryString(workDir) + "\n";
    entry += "Terminal=false\n";
    if (!windowClass.empty()) entry += "StartupWMClass=" + DesktopEntryString(windowClass) + "\n";
    return orv::CreateFileExclusively(Native(entryPath), entry, kLauncherMode) ? TRUE : FALSE;
}

BOOL CreateLinkEntry(const CString& entryPath, const CString& name, const CString& url, const CString& iconPath)
{
    std::string entry = "[Desktop Entry]\nType=Link\nVersion=1.0\n";
    entry += "Name=" + DesktopEntryString(name) + "\n";
    entry += "URL=" + DesktopEntryString(url) + "\n";
    if (!iconPath.empty()) entry += "Icon=" + DesktopEntryString(iconPath) + "\n";
    return orv::CreateFileExclusively(Native(entryPath), entry, kLauncherMode) ? TRUE : FALSE;
}

CString FindPluginMarker()
{
    // The user's folder comes first, so its marker overrides a system-wide one.
    std::vector<std::string> folders {orv::UserConfigFolder()};
    for (auto& folder : orv::SystemConfigFolders()) folders.push_back(std::move(folder));
    for (const auto& folder : folders) {
        const auto text = orv::ReadWholeFile(folder + "/orvessa/plugin");
        // Only a file that cannot be read passes the search on. The first readable one settles it,
        // even when its first line is empty or relative and the result is therefore empty.
        if (!text) continue;
        const std::string line = text->substr(0, text->find('\n'));
        return !line.empty() && line[0] == '/' ? orv::Utf8ToWide(line) : CString();
    }
    return {};
}

DWORD GetBrowserEmulationValue(int engineMajorVersion)
{
    switch (engineMajorVersion) {
    case 8: return 8888;
    case 10: return 10001;
    case 11: return 11000;
    // Also taken by 9 and by versions above 11, so engine 12 gets a lower value than engine 11.
    default: return 9999;
    }
}
