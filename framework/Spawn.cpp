/*
 * Starts a program with posix_spawn in a new session and leaves a detached thread behind to
 * collect its exit status.
 */
#include "framework/Spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace orv {

bool SpawnDetached(const std::string& path, const std::vector<std::string>& args)
{
    if (path.empty()) return false;
    std::vector<std::string> all {path};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of all, which must stay unchanged until posix_spawn has
    // returned.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // The path is used as given, without a search of PATH. Failure comes back as the return value,
    // and pid is then not used.
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // Reaped in the background should the client live on after it.
    std::thread([pid] {
        int status = 0;
        // Without this wait the ended child would remain a zombie. Only an interruption by a
        // signal repeats it.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

} // namespace orv
