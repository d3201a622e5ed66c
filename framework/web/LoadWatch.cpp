/*
 * Guards one requested address at a time with a timer. Asked arms it and Settled stops it; if it
 * expires first, the retry callback runs once and the timer goes on for a second period, which
 * ends in a log line only.
 */
#include "framework/web/LoadWatch.h"

#include <cstdio>

#include "framework/Platform.h"
#include "framework/core/Text.h"

namespace orv {

CLoadWatch::CLoadWatch(std::function<void(const CString& url)> retry) : m_retry(std::move(retry)) {}

CLoadWatch::~CLoadWatch()
{
    // The timer's callback holds this, so it must not outlive the object.
    StopTimer();
}

void CLoadWatch::Asked(const CString& url)
{
    StopTimer();
    m_url = url;
    m_retried = false;
    m_timer = Platform().StartTimer(kLoadStartLimitMs, [this] { Expired(); });
}

void CLoadWatch::Settled()
{
    StopTimer();
}

void CLoadWatch::StopTimer()
{
    if (m_timer) Platform().StopTimer(m_timer);
    // Zero means no timer, which Watching relies on and which makes a second stop harmless.
    m_timer = 0;
}

void CLoadWatch::Expired()
{
    if (m_retried) {
        // Asked twice: what happens now is the engine's (or its failure page's).
        StopTimer();
        std::fprintf(stderr, "orvessa: %s still does not load\n", WideToUtf8(AddressForLog(m_url)).c_str());
        return;
    }
    m_retried = true; // the timer goes on: one more period for the second request
    std::fprintf(stderr, "orvessa: %s did not load within %u ms; asking again\n",
                 WideToUtf8(AddressForLog(m_url)).c_str(), kLoadStartLimitMs);
    // A copy keeps the callback's reference steady even if the retry leads back to Asked, which
    // overwrites m_url.
    const CString url = m_url;
    m_retry(url);
}

CString AddressForLog(const CString& url)
{
    CString out = url.substr(0, url.find_first_of(L"?#"));
    const auto scheme = out.find(L"://");
    if (scheme == CString::npos) return out;
    const auto start = scheme + 3;
    const auto slash = out.find(L'/', start);
    const auto hostEnd = slash == CString::npos ? out.size() : slash;
    const auto at = out.rfind(L'@', hostEnd);
    if (at != CString::npos && at >= start && at < hostEnd) out.erase(start, at + 1 - start);
    return out;
}

} // namespace orv
