#include "config/DesktopEntries.h"

#include <sys/stat.h>

#include "framework/core/Text.h"
#include "framework/system/Files.h"
#include "framework/system/XdgDirs.h"

namespace {

constexpr unsigned kMenuFolder = 0755;
// An entry is a few hundred bytes; a larger file is not one of ours.
constexpr off_t kLargestEntry = 64 * 1024;

// A "string" value with its \s \n \t \r \\ escapes undone.
std::string UnescapeString(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += value[i]; break;
        }
    }
    return out;
}

// The first argument of an Exec line (string escapes already undone).
std::optional<std::string> FirstExecArgument(const std::string& exec)
{
    std::size_t i = exec.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    std::string word;
    if (exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
        if (i == exec.size()) return std::nullopt; // unterminated quote
    } else {
        const std::size_t end = exec.find(' ', i);
        word = exec.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    // A literal percent is written doubled; any other field code is no path.
    std::string path;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (word[k] == '%') {
            if (k + 1 < word.size() && word[k + 1] == '%') ++k;
            else return std::nullopt;
        }
        path += word[k];
    }
    if (path.empty()) return std::nullopt;
    return path;
}

} // namespace

CString ClientAppID(const CString& productName)
{
    return L"Lunvale." + productName + L".1";
}

CString GetApplicationsFolder()
{
    const std::string folder = orv::UserDataFolder() + "/applications";
    orv::MakeDirectories(folder, kMenuFolder);
    return orv::Utf8ToWide(folder);
}

std::optional<CString> ProgramEntryTarget(const std::string& entryText)
{
    bool inMainGroup = false, application = false;
    std::optional<std::string> tryExec, exec;
    std::size_t start = 0;
    while (start <= entryText.size()) {
        std::size_t end = entryText.find('\n', start);
        if (end == std::string::npos) end = entryText.size();
        const std::string line = entryText.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::size_t valueStart = line.find_first_not_of(' ', eq + 1);
        const std::string value = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
        // The first of a repeated key counts, as a desktop reads it.
        if (key == "Type") application = value == "Application";
        else if (key == "TryExec" && !tryExec) tryExec = UnescapeString(value);
        else if (key == "Exec" && !exec) exec = UnescapeString(value);
    }
    if (!application) return std::nullopt;
    std::optional<std::string> program;
    if (tryExec && !tryExec->empty()) program = tryExec;
    else if (exec) program = FirstExecArgument(*exec);
    if (!program) return std::nullopt;
    return orv::Utf8ToWide(*program);
}

bool ProgramEntryWanted(const CString& entryPath)
{
    const std::string native = orv::WideToUtf8(entryPath);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    // A link, a folder or anything large was put there by someone else.
    if (!S_ISREG(st.st_mode) || st.st_size > kLargestEntry) return false;
    const auto text = orv::ReadWholeFile(native);
    if (!text) return false;
    const auto target = ProgramEntryTarget(*text);
    // A program found through PATH cannot be judged from here.
    if (!target || target->empty() || (*target)[0] != L'/') return false;
    struct stat program {};
    return ::stat(orv::WideToUtf8(*target).c_str(), &program) != 0 && errno == ENOENT;
}
