#pragma once
// The posted-message queue of the user-interface thread. PostMessage may be
// called from any thread; the event loop drains the queue on the UI thread.
#include <deque>
#include <functional>
#include <mutex>

#include "framework/core/Types.h"

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

namespace orv {

class CMessageQueue {
public:
    static CMessageQueue& Instance();

    void Post(const MSG& msg);
    bool TryPop(MSG& msg);
    bool Empty() const;
    std::size_t Size() const;
    void Clear();
    // Called (on the posting thread) after each post, so that a back end can
    // wake its event loop; set once by the back end at start-up. Returns the
    // handler it replaces, for whoever borrows the seam to give it back.
    std::function<void()> SetWakeHandler(std::function<void()> wake);

private:
    mutable std::mutex m_lock;
    std::deque<MSG> m_queue;
    std::function<void()> m_wake;
};

} // namespace orv

// Thread-safe: queues the message for the window's thread. FALSE when hWnd is null.
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
