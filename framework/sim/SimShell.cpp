#include "framework/sim/SimShell.h"

#include <mutex>

#include "framework/shell/Shell.h"

namespace orv::sim {

namespace {
std::mutex g_lock;
std::vector<std::string> g_opened;
} // namespace

void InstallUrlRecorder()
{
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

} // namespace orv::sim
