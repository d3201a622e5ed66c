#include "app/StartupStrings.h"

#include "framework/core/Text.h"

CString UserNameFromProgramPath(const CString& path)
{
    auto slash = path.rfind(L'/');
    if (slash == CString::npos || slash == 0) return {};
    const CString file = path.substr(slash + 1);
    auto underscore = file.rfind(L'_');
    if (underscore == CString::npos || underscore == 0) return {};
    const CString tail = file.substr(underscore + 1);
    auto end = tail.find_first_of(L"(.");
    if (end == CString::npos) return {};
    return tail.substr(0, end);
}

StartupStrings ParseStartupStrings(const std::vector<CString>& args)
{
    StartupStrings strings;
    if (!args.empty()) strings.strUserName = UserNameFromProgramPath(args[0]);
    if (args.size() >= 2) strings.strCmdLineUrl = args[1];
    return strings;
}

StartupStrings ParseStartupStrings(int argc, char** argv)
{
    std::vector<CString> args;
    for (int i = 0; i < argc && argv && argv[i]; ++i) args.push_back(orv::Utf8ToWide(argv[i]));
    return ParseStartupStrings(args);
}
