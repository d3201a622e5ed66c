/*
 * Matches a cache filter against a site name: a filter with a scheme is reduced to its lower-cased
 * host and compared by whole domain labels, any other by plain substring search.
 */
#include "framework/web/BrowserControl.h"

#include "framework/core/Text.h"

namespace orv {

namespace {

// The host part of "scheme://host[:port][/...]", lower-cased.
CString HostOf(const CString& url)
{
    const auto scheme = url.find(L"://");
    if (scheme == CString::npos) return {};
    auto start = scheme + 3;
    const auto at = url.find(L'@', start);
    const auto end = url.find_first_of(L"/?#", start);
    // An @ counts only before the path, query or fragment: "u@h/x" starts at h, "h/x@y" is left
    // alone.
    if (at != CString::npos && (end == CString::npos || at < end)) start = at + 1;
    auto host = url.substr(start, end == CString::npos ? CString::npos : end - start);
    // Brackets go first because an IPv6 host has colons of its own: "[::1]:80" gives "::1".
    if (!host.empty() && host.front() == L'[') {
        const auto close = host.find(L']');
        host = host.substr(1, close == CString::npos ? CString::npos : close - 1);
    } else if (const auto colon = host.find(L':'); colon != CString::npos) {
        host.resize(colon);
    }
    return LowerAscii(host);
}

} // namespace

bool CacheFilterNamesSite(const CString& siteName, const CString& filter)
{
    if (filter.empty() || siteName.empty()) return false;
    if (filter.find(L"://") == CString::npos) return siteName.find(filter) != CString::npos;
    const CString host = HostOf(filter);
    const CString site = LowerAscii(siteName);
    if (host.empty()) return false;
    if (host == site) return true;
    return host.size() > site.size() && host.compare(host.size() - site.size(), site.size(), site) == 0 &&
           host[host.size() - site.size() - 1] == L'.';
}

} // namespace orv
