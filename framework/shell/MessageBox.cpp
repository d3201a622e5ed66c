/*
 * Passes message boxes to an installed handler, or prints them to standard error when there is
 * none.
 */
#include "framework/shell/MessageBox.h"

#include <cstdio>
#include <mutex>

#include "framework/core/Text.h"

namespace orv {

namespace {
std::mutex g_lock;
MessageBoxHandler g_handler;
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::swap(g_handler, handler);
    return handler;
}

} // namespace orv

int MessageBoxW(HWND owner, const CString& text, const CString& caption, UINT type)
{
    orv::MessageBoxHandler handler;
    {
        // The lock covers only the copy; held during the modal box, it would block
        // SetMessageBoxHandler and any second box.
        std::lock_guard<std::mutex> guard(orv::g_lock);
        handler = orv::g_handler;
    }
    if (handler) return handler(owner, text, caption, type);
    std::fprintf(stderr, "%s: %s\n", orv::WideToUtf8(caption).c_str(), orv::WideToUtf8(text).c_str());
    return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;
}
