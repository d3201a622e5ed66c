#pragma once
// %NAME% references in a path or text, as the desktop's own expansion does.
#include "framework/core/Types.h"

namespace orv {

// Replaces each %NAME% whose variable is set with its value; a reference to a
// variable that is not set, and a lone "%", stay as they are.
CString ExpandEnvironmentStrings(const CString& text);

} // namespace orv
