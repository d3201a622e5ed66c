/*
 * Runs one blocking fetch on a worker thread and hands the answer to the owner through a State
 * that both hold. The worker stores the answer under the lock before it posts the message, so
 * whoever handles the message finds Answer() filled.
 */
#include "app/GameUrlRequest.h"

#include <atomic>
#include <mutex>

#include "framework/core/MessageQueue.h"

namespace orv {

struct CGameUrlRequest::State {
    std::atomic<bool> stop { false };
    std::mutex lock; // guards the two below
    bool done { false };
    CString answer;
};

CGameUrlRequest::CGameUrlRequest(const CString& address, CancellableFetcher fetch, HWND notify, UINT message,
                                 LPARAM tag)
    : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state, address, fetch = std::move(fetch), notify, message, tag] {
        const CString answer = fetch(address, [&state] { return state->stop.load(); });
        {
            std::lock_guard<std::mutex> guard(state->lock);
            state->done = true;
            state->answer = answer;
        }
        // A request that was given up tells nobody.
        if (!state->stop) ::PostMessage(notify, message, 0, tag);
    });
}

CGameUrlRequest::~CGameUrlRequest()
{
    // Set before the join: the fetcher polls this flag through its cancel check, and a join
    // without it would wait out the transfer.
    m_state->stop = true;
    if (m_thread.joinable()) m_thread.join();
}

CString CGameUrlRequest::Answer() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->done ? m_state->answer : CString();
}

} // namespace orv
