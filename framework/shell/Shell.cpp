#include "framework/shell/Shell.h"

#include <mutex>

#include "framework/core/Text.h"

namespace orv {

namespace {
std::mutex g_lock;
UrlOpener g_opener;
LauncherMarker g_marker;
} // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::swap(g_opener, opener);
    return opener;
}

void ShellOpenUrl(const CString& address)
{
    UrlOpener opener;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        opener = g_opener;
    }
    if (opener) opener(WideToUtf8(address));
}

LauncherMarker SetLauncherMarker(LauncherMarker marker)
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::swap(g_marker, marker);
    return marker;
}

void MarkLauncherTrusted(const CString& path)
{
    LauncherMarker marker;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        marker = g_marker;
    }
    if (marker) marker(WideToUtf8(path));
}

} // namespace orv
