#pragma once
#include "framework/core/Types.h"

// The running program's path (withFileName TRUE), or its folder without a
// trailing "/" (FALSE). It is read once, at the first call, and kept: the
// start-up moves the program file, and every later caller must still get
// the place the process was started from. Call it early in start-up.
CString GetModulePath(BOOL withFileName);
