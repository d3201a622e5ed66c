// Command lines from the configuration (the plug-in installer's runPlugin)
// and from the update check, as they are split into a program and its
// arguments: splitting, quoting each argument again and splitting once more
// gives the same arguments, and a program joined to a folder keeps the
// folder whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/CommandLine.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

// One argument written so that the splitter gives it back.
CString Quote(const CString& argument)
{
    CString out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(2 * backslashes + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    out += L'"';
    return out;
}

CString Join(const std::vector<CString>& arguments)
{
    CString line;
    for (const CString& a : arguments) {
        if (!line.empty()) line += L' ';
        line += Quote(a);
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CString line = orv::Utf8ToWide(orv::fuzz::AsString(data, size));
    const std::vector<CString> arguments = SplitCommandLine(line);
    FUZZ_CHECK(SplitCommandLine(Join(arguments)) == arguments);

    // Blanks outside quotes only ever separate: a line without quotes or
    // backslashes splits exactly at its runs of blanks.
    if (line.find_first_of(L"\"\\") == CString::npos) {
        std::vector<CString> words;
        CString word;
        for (wchar_t c : line) {
            if (c == L' ' || c == L'\t') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(word);
        FUZZ_CHECK(arguments == words);
    }

    // The input's lines as arguments of their own, quoted and split.
    const auto fields = orv::fuzz::SplitFields(data, size, 8);
    std::vector<CString> given;
    for (const auto& f : fields) given.push_back(orv::Utf8ToWide(f));
    FUZZ_CHECK(SplitCommandLine(Join(given)) == given);

    // A program beside the client: the folder (the first field, blanks and
    // quotes and all) is kept whole before the line's first word, and the
    // other words are the line's.
    if (!given.empty()) {
        const CString& folder = given[0];
        const std::vector<CString> beside = ProgramInFolderArguments(folder, line);
        if (arguments.empty() || arguments[0].empty()) {
            FUZZ_CHECK(beside.empty());
        } else {
            FUZZ_CHECK(beside.size() == arguments.size());
            FUZZ_CHECK(beside[0].compare(0, folder.size(), folder) == 0);
            FUZZ_CHECK(beside[0].size() == folder.size() + arguments[0].size() + (arguments[0][0] == L'/' ? 0 : 1));
            FUZZ_CHECK(std::equal(beside.begin() + 1, beside.end(), arguments.begin() + 1));
        }
    }
    return 0;
}
