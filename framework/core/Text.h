#pragma once
// Text conversions at the edges (the 8-bit code page is UTF-8) and the
// C run-time number readers whose rules the client's data formats rely on.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/Types.h"

namespace orv {

// UTF-8 to wide text; invalid sequences become U+FFFD, as an unflagged conversion does.
std::wstring Utf8ToWide(std::string_view text);
// Wide text to UTF-8; unpaired or out-of-range code points become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// atoi / _wtoi: leading white space, optional sign, decimal digits up to the
// first other character; no digits gives 0. Overflow wraps as a 32-bit int.
int Atoi(std::string_view text);
int Wtoi(std::wstring_view text);

// sscanf "%d": like Atoi, but tells whether a number was there at all
// (a field without a leading number keeps its default).
std::optional<int> ScanInt(std::string_view text);

// Lower-casing of A-Z only (other letters unchanged), and the
// case-insensitive comparison that goes with it.
std::wstring LowerAscii(std::wstring_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

} // namespace orv
