#pragma once
// Reads what other threads post to a window through the message queue.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "framework/core/MessageQueue.h"

namespace orv::test {

class PostedMessages {
public:
    PostedMessages()
    {
        CMessageQueue::Instance().Clear();
        // The event loop's own handler comes back at the end, or later
        // tests' loops would never hear of posts from other threads.
        m_previousWake = CMessageQueue::Instance().SetWakeHandler([this] {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                ++m_posts;
            }
            m_posted.notify_all();
        });
    }
    ~PostedMessages()
    {
        CMessageQueue::Instance().SetWakeHandler(std::move(m_previousWake));
        CMessageQueue::Instance().Clear();
    }
    PostedMessages(const PostedMessages&) = delete;
    PostedMessages& operator=(const PostedMessages&) = delete;

    // The next message posted to hwnd, waiting up to timeoutMs for it.
    std::optional<MSG> Next(HWND hwnd, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            const unsigned long long seen = m_posts;
            MSG msg;
            while (CMessageQueue::Instance().TryPop(msg)) m_kept.push_back(msg);
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
                if (it->hwnd == hwnd) {
                    const MSG found = *it;
                    m_kept.erase(it);
                    return found;
                }
            }
            if (!m_posted.wait_until(lock, deadline, [&] { return m_posts != seen; })) return std::nullopt;
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    unsigned long long m_posts { 0 };
    std::deque<MSG> m_kept;
    std::function<void()> m_previousWake;
};

} // namespace orv::test
