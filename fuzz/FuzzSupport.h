#pragma once
// Helpers shared by the fuzz targets: a private home for the run, inputs
// split into text fields, and a check that aborts with a message (so the
// fuzzer records the input that broke an invariant).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace orv::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition)                                             \
    do {                                                                  \
        if (!(condition)) ::orv::fuzz::Fail(#condition, __FILE__, __LINE__); \
    } while (0)

// Points HOME and the XDG folders at a fresh temporary folder for the whole
// run, so that nothing a target does reaches the user's own files. The
// folder is removed when the process ends normally. Returns the HOME; its
// parent holds the XDG system folders and nothing else.
inline const std::string& PrivateHome()
{
    static const std::string home = [] {
        // Memory-backed when there is such a folder: the settings writes sync
        // to disk, which would make a run crawl on a real file system.
        std::string base = "/tmp";
        if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') base = tmp;
        if (::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
        // scripts/fuzz.sh gives each run a folder it removes afterwards, so
        // that a run that crashed leaves nothing behind either.
        if (const char* own = std::getenv("ORVESSA_FUZZ_TMPDIR"); own && own[0] == '/') base = own;
        std::string pattern = base + "/orvessa-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        const std::string root = pattern;
        std::filesystem::create_directories(root + "/home");
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root + "/etc-xdg").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
        // Outlives the statics, which are gone when the exit handlers run.
        static const std::string* const doomed = new std::string(root);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*doomed, ignored);
        });
        return root + "/home";
    }();
    return home;
}

// The input as up to `count` fields separated by "\n"; the last field takes
// the rest of the input, newlines included. Missing fields are empty.
inline std::vector<std::string> SplitFields(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> fields;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (fields.size() + 1 < count) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) break;
        fields.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    fields.emplace_back(rest);
    fields.resize(count);
    return fields;
}

inline std::string AsString(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace orv::fuzz
