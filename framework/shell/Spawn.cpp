#include "framework/shell/Spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace orv {

bool SpawnDetached(const std::vector<std::string>& args, bool searchPath)
{
    if (args.empty() || args[0].empty()) return false;
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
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
    // A session of its own: a program started on the way out outlives the
    // client and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    const int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                              : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    // Reaped in the background should the client live on after it.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (...) {
        // No thread to wait with: the child is reaped by init after we exit.
    }
    return true;
}

bool SpawnDetached(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<std::string> argv {path};
    argv.insert(argv.end(), args.begin(), args.end());
    return SpawnDetached(argv, false);
}

} // namespace orv
