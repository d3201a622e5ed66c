/*
 * Turns a script value into text according to its kind, with an empty optional for kinds that have
 * none.
 */
#include "framework/web/Dispatch.h"

#include <charconv>
#include <cmath>

#include "framework/core/Text.h"

namespace orv {

std::optional<CString> ExternalValue::AsText() const
{
    switch (kind) {
    case Kind::String:
        return text;
    case Kind::Boolean:
        return CString(boolean ? L"true" : L"false");
    case Kind::Number: {
        // to_chars would spell these "nan" and "inf", so they are handled before it.
        if (std::isnan(number)) return CString(L"NaN");
        if (std::isinf(number)) return CString(number > 0 ? L"Infinity" : L"-Infinity");
        if (number == 0) return CString(L"0"); // -0 too
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        // to_chars writes no terminating NUL; the length comes from result.ptr.
        return Utf8ToWide(std::string_view(buffer, std::size_t(result.ptr - buffer)));
    }
    default:
        return std::nullopt;
    }
}

} // namespace orv
