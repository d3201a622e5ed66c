#pragma once
// Modal message boxes. The back end installs the real dialog at start-up;
// the headless back end answers with what a test set.
#include <functional>

#include "framework/core/Types.h"

namespace orv {

using MessageBoxHandler = std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)>;

// Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace orv

// Shows a modal box and returns IDOK or IDCANCEL. Without a handler (no
// display), the text goes to standard error and the answer is IDOK for MB_OK
// boxes and IDCANCEL for boxes that ask.
int MessageBoxW(HWND owner, const CString& text, const CString& caption, UINT type);
