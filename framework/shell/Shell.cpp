#include "framework/shell/Shell.h"

#include <mutex>

#include "framework/core/Text.h"

namespace orv {

namespace {
std::mutex g_lock;
UrlOpener g_opener;
LauncherMarker g_marker;

// The back end's handlers are installed and read under the one lock, and
// called outside it.
template <class Handler>
Handler Exchange(Handler& slot, Handler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::swap(slot, handler);
    return handler;
}

template <class Handler>
void Call(const Handler& slot, const CString& argument)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        handler = slot;
    }
    if (handler) handler(WideToUtf8(argument));
}
} // namespace

UrlOpener SetUrlOpener(UrlOpener opener) { return Exchange(g_opener, std::move(opener)); }

void ShellOpenUrl(const CString& address) { Call(g_opener, address); }

LauncherMarker SetLauncherMarker(LauncherMarker marker) { return Exchange(g_marker, std::move(marker)); }

void MarkLauncherTrusted(const CString& path) { Call(g_marker, path); }

} // namespace orv
