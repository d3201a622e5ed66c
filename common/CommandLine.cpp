/*
 * Turns a command line into an argument list and hands it to SpawnDetached as UTF-8.
 * SplitCommandLine does the parsing for both run functions; ProgramInFolderArguments then puts the
 * folder in front of the first argument only.
 */
#include "common/CommandLine.h"

#include <string>

#include "framework/shell/Spawn.h"
#include "framework/core/Text.h"

std::vector<CString> SplitCommandLine(const CString& commandLine)
{
    std::vector<CString> args;
    CString current;
    bool inArgument = false;
    bool quoted = false;
    const std::size_t n = commandLine.size();
    for (std::size_t i = 0; i < n;) {
        wchar_t c = commandLine[i];
        if (!quoted && (c == L' ' || c == L'\t')) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set before a quote is dropped, so "" still yields an argument although current stays
        // empty.
        inArgument = true;
        if (c == L'\\') {
            std::size_t count = 0;
            while (i < n && commandLine[i] == L'\\') {
                ++count;
                ++i;
            }
            if (i < n && commandLine[i] == L'"') {
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash and leave the quote to toggle quoting.
                current.append(count / 2, L'\\');
                if (count % 2 == 1) {
                    current += L'"';
                    ++i;
                }
                // With an even count the quote is handled by the next round.
            } else {
                current.append(count, L'\\');
            }
            continue;
        }
        if (c == L'"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // Stores the last argument, which no blank has ended; an unclosed quote simply runs to here.
    if (inArgument) args.push_back(current);
    return args;
}

BOOL RunCommandLine(const CString& commandLine)
{
    std::vector<std::string> argv;
    for (const auto& a : SplitCommandLine(commandLine)) argv.push_back(orv::WideToUtf8(a));
    return orv::SpawnDetached(argv, true) ? TRUE : FALSE;
}

std::vector<CString> ProgramInFolderArguments(const CString& folder, const CString& commandLine)
{
    std::vector<CString> args = SplitCommandLine(commandLine);
    // An empty name would leave just the folder as the program; the check also makes args[0][0]
    // below valid to read.
    if (args.empty() || args[0].empty()) return {};
    args[0] = folder + (args[0][0] == L'/' ? L"" : L"/") + args[0];
    return args;
}

BOOL RunProgramInFolder(const CString& folder, const CString& commandLine)
{
    std::vector<std::string> argv;
    for (const auto& a : ProgramInFolderArguments(folder, commandLine)) argv.push_back(orv::WideToUtf8(a));
    if (argv.empty()) return FALSE;
    return orv::SpawnDetached(argv, false) ? TRUE : FALSE;
}
