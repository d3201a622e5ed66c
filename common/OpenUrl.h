#pragma once
#include "framework/core/Types.h"

// Opens the address with the desktop's default handler (a web address in
// the user's browser). Best effort: the result is not reported.
void OpenUrl(const CString& address);
