#include "common/CommandLine.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "framework/Text.h"

extern char** environ;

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
        inArgument = true;
        if (c == L'\\') {
            std::size_t count = 0;
            while (i < n && commandLine[i] == L'\\') {
                ++count;
                ++i;
            }
            if (i < n && commandLine[i] == L'"') {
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
    if (inArgument) args.push_back(current);
    return args;
}

BOOL RunCommandLine(const CString& commandLine)
{
    const std::vector<CString> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) return FALSE;

    std::vector<std::string> utf8;
    for (const auto& a : args) utf8.push_back(orv::WideToUtf8(a));
    std::vector<char*> argv;
    for (auto& a : utf8) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // No inherited handles: only standard input, output and error go along.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // The child starts with default signal handling and nothing blocked,
    // whatever the user-interface thread had set for itself.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A session of its own: an installer started on the way out outlives the
    // client and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return FALSE;

    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (...) {
        // No thread to wait with: the child is reaped by init after we exit.
    }
    return TRUE;
}
