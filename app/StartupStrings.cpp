/*
 * Derives the account name from the program's file name and takes the address from the first
 * argument. The main() overload widens its arguments and calls the vector overload, as does the
 * one with an installed name, which then clears the account if the file name matches.
 */
#include "app/StartupStrings.h"

#include "framework/core/Text.h"

CString UserNameFromProgramPath(const CString& path)
{
    auto slash = path.rfind(L'/');
    if (slash == CString::npos || slash == 0) return {};
    const CString file = path.substr(slash + 1);
    auto underscore = file.rfind(L'_');
    if (underscore == CString::npos || underscore == 0) return {};
    CString name = file.substr(underscore + 1);
    // A copy's suffix first ("alice (1)", "alice(1).exe", "alice.bin (1)"),
    // then the extension, if any: a program file on Linux often has none.
    auto copy = name.find(L'(');
    // For "alice (1).bin" the bracket is at 6 with a blank at 5, so "alice" stays. The test of
    // copy keeps the index from going below 0 when the bracket comes first.
    if (copy != CString::npos) name.resize(copy && name[copy - 1] == L' ' ? copy - 1 : copy);
    auto dot = name.rfind(L'.');
    if (dot != CString::npos) name.resize(dot);
    return name;
}

StartupStrings ParseStartupStrings(const std::vector<CString>& args)
{
    StartupStrings strings;
    if (!args.empty()) strings.strUserName = UserNameFromProgramPath(args[0]);
    if (args.size() >= 2) strings.strCmdLineUrl = args[1];
    return strings;
}

StartupStrings ParseStartupStrings(const std::vector<CString>& args, const CString& installedName)
{
    StartupStrings strings = ParseStartupStrings(args);
    if (!args.empty() && !installedName.empty()) {
        const CString& path = args[0];
        const CString file = path.substr(path.rfind(L'/') == CString::npos ? 0 : path.rfind(L'/') + 1);
        // Without this an installed name that itself holds "_" would yield a false account.
        if (orv::EqualsNoCase(file, installedName)) strings.strUserName.clear();
    }
    return strings;
}

StartupStrings ParseStartupStrings(int argc, char** argv)
{
    std::vector<CString> args;
    // Stops at a null entry; a null argv gives two empty strings.
    for (int i = 0; i < argc && argv && argv[i]; ++i) args.push_back(orv::Utf8ToWide(argv[i]));
    return ParseStartupStrings(args);
}
