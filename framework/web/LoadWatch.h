#pragma once
// The last resort against a navigation the engine loses (a page process that
// never asks about it, or drops it): when a view has neither committed nor
// failed what the host asked for within kLoadStartLimitMs, it is asked
// again, once, and the event goes to stderr. The address is logged without
// its query and user info: signed game addresses carry their signature in
// the query.
#include <functional>

#include "framework/core/Types.h"

namespace orv {

constexpr unsigned kLoadStartLimitMs = 3000;

class CLoadWatch {
public:
    // retry asks the engine again for the address (never re-entering the host).
    explicit CLoadWatch(std::function<void(const CString& url)> retry);
    ~CLoadWatch();
    CLoadWatch(const CLoadWatch&) = delete;
    CLoadWatch& operator=(const CLoadWatch&) = delete;

    // The host asked for this address: the watch starts again for it.
    void Asked(const CString& url);
    // The page's load committed or failed, or the host's answer means none will (a
    // cancelled navigation, an address the view shows without the engine).
    void Settled();
    bool Watching() const { return m_timer != 0; }

private:
    void Expired();
    void StopTimer();

    std::function<void(const CString&)> m_retry;
    CString m_url;
    unsigned m_timer { 0 };
    bool m_retried { false };
};

// "scheme://host[:port]/path" of an address: no user info, query or fragment.
CString AddressForLog(const CString& url);

} // namespace orv
