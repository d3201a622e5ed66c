#pragma once
// One signed game-address request on a thread of its own, so that a slow or
// silent signing server never holds the user-interface thread. The answer
// is posted to a window; the window's thread then takes it with Answer().
#include <memory>
#include <thread>

#include "app/GameUrl.h"
#include "framework/core/Types.h"

namespace orv {

class CGameUrlRequest {
public:
    // Starts fetch(address) at once; when it returns, posts message to
    // notify with lParam = tag (never once this object is gone).
    CGameUrlRequest(const CString& address, CancellableFetcher fetch, HWND notify, UINT message, LPARAM tag);
    // Aborts the transfer (the fetcher's cancel check turns true) and waits
    // for the thread, which the abort makes short.
    ~CGameUrlRequest();
    CGameUrlRequest(const CGameUrlRequest&) = delete;
    CGameUrlRequest& operator=(const CGameUrlRequest&) = delete;

    // The fetcher's answer once the message has been posted; empty before.
    CString Answer() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace orv
