/*
 * Passes messages between threads in first-in, first-out order under one mutex. Each post also
 * calls the wake handler, if one is set, so that the reading side comes to empty the queue with
 * TryPop.
 */
#include "framework/core/MessageQueue.h"

namespace orv {

CMessageQueue& CMessageQueue::Instance()
{
    static CMessageQueue queue;
    return queue;
}

void CMessageQueue::Post(const MSG& msg)
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(msg);
        // Copied under the lock but called after its release: a handler that used this queue would
        // otherwise deadlock on the mutex.
        wake = m_wake;
    }
    if (wake) wake();
}

bool CMessageQueue::TryPop(MSG& msg)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.empty()) return false;
    msg = m_queue.front();
    m_queue.pop_front();
    return true;
}

bool CMessageQueue::Empty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.empty();
}

std::size_t CMessageQueue::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

void CMessageQueue::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
}

std::function<void()> CMessageQueue::SetWakeHandler(std::function<void()> wake)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // After the swap wake holds the former handler, which the caller can put back later.
    std::swap(m_wake, wake);
    return wake;
}

} // namespace orv

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd) return FALSE;
    // TRUE means queued, not yet handled.
    orv::CMessageQueue::Instance().Post(MSG{hWnd, msg, wParam, lParam});
    return TRUE;
}
