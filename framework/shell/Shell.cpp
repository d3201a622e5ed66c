#include "framework/shell/Shell.h"

#include <mutex>

#include "framework/core/Text.h"

namespace orv {

namespace {
std::mutex g_lock;
UrlOpener g_opener;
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

} // namespace orv
