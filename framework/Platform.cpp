/*
 * Holds the process's one back-end object, made on the first call of Platform(), and ties the
 * message queue to it so that a posted message wakes the event loop.
 */
#include "framework/Platform.h"

#include <atomic>
#include <mutex>

#include "framework/window/CUiThread.h"
#include "framework/core/MessageQueue.h"

namespace orv {

namespace {
std::atomic<bool> g_backEndReady { false };
} // namespace

IPlatform& Platform()
{
    static std::unique_ptr<IPlatform> platform = [] {
        auto p = CreatePlatform();
        IPlatform* raw = p.get();
        // The raw pointer outlives the lambda's p: returning the unique_ptr moves ownership, not
        // the object.
        CMessageQueue::Instance().SetWakeHandler([raw] { raw->Wake(); });
        return p;
    }();
    return *platform;
}

bool BackEndReady() { return g_backEndReady; }
void SetBackEndReady(bool ready) { g_backEndReady = ready; }

void ProcessPendingWork()
{
    auto& ui = CUiThread::Instance();
    if (ui.ProcessPending()) ui.ScheduleWork();
}

} // namespace orv
