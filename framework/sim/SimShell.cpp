/*
 * Keeps two in-memory lists, opened addresses and marked launcher paths, filled by callbacks
 * handed to the shell layer. One mutex guards both lists, and readers get copies, so a returned
 * list stays as it was while later calls append.
 */
#include "framework/sim/SimShell.h"

#include <mutex>

#include "framework/shell/Shell.h"

namespace orv::sim {

namespace {
std::mutex g_lock;
std::vector<std::string> g_opened;
std::vector<std::string> g_trusted;
} // namespace

void InstallUrlRecorder()
{
    // The clearing takes g_lock itself, and std::mutex is not recursive, so the lock must not be
    // held here.
    ClearOpenedUrls();
    SetUrlOpener([](const std::string& address) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_opened.push_back(address);
    });
}

std::vector<std::string> OpenedUrls()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_opened;
}

void ClearOpenedUrls()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_opened.clear();
}

void InstallLauncherMarkRecorder()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_trusted.clear();
    }
    SetLauncherMarker([](const std::string& path) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_trusted.push_back(path);
    });
}

std::vector<std::string> TrustedLaunchers()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_trusted;
}

} // namespace orv::sim
