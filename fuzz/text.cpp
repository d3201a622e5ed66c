// The text conversions every reader goes through (documents, response
// bodies, settings), and the C run-time number readers the formats rely on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& s, std::size_t* codePoints)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const unsigned char b = s[i];
        std::size_t extra;
        char32_t c;
        if (b < 0x80) { extra = 0; c = b; }
        else if (b >= 0xC2 && b <= 0xDF) { extra = 1; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { extra = 2; c = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { extra = 3; c = b & 0x07; }
        else return false;
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char cb = s[i + k];
            if ((cb & 0xC0) != 0x80) return false;
            c = (c << 6) | (cb & 0x3F);
        }
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    *codePoints = n;
    return true;
}

long long ReferenceAtoi(const std::string& s, bool* any)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint32_t value = 0;
    *any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10u + std::uint32_t(s[i] - '0');
        *any = true;
    }
    if (negative) value = 0u - value;
    return std::int32_t(value);
}

void CheckWide(const std::wstring& w)
{
    for (wchar_t c : w) FUZZ_CHECK(!(c >= 0xD800 && c <= 0xDFFF) && std::uint32_t(c) <= 0x10FFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = orv::fuzz::AsString(data, size);

    // UTF-8 in: valid text comes back byte for byte, anything else carries
    // at least one replacement character and is valid afterwards.
    const std::wstring wide = orv::Utf8ToWide(bytes);
    CheckWide(wide);
    std::size_t codePoints = 0;
    const std::string back = orv::WideToUtf8(wide);
    std::size_t ignored = 0;
    FUZZ_CHECK(IsValidUtf8(back, &ignored));
    if (IsValidUtf8(bytes, &codePoints)) {
        FUZZ_CHECK(back == bytes);
        FUZZ_CHECK(wide.size() == codePoints);
    } else {
        FUZZ_CHECK(wide.find(L'\uFFFD') != std::wstring::npos);
    }
    FUZZ_CHECK(orv::Utf8ToWide(back) == wide);
    FUZZ_CHECK(wide.size() <= bytes.size());

    // Wide text in (the input as 32-bit units): what cannot be encoded
    // becomes U+FFFD, everything else survives the round trip.
    std::wstring units;
    for (std::size_t i = 0; i + 4 <= size; i += 4)
        units += wchar_t(std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 | std::uint32_t(data[i + 2]) << 16 |
                         std::uint32_t(data[i + 3]) << 24);
    const std::string encoded = orv::WideToUtf8(units);
    FUZZ_CHECK(IsValidUtf8(encoded, &ignored));
    const std::wstring decoded = orv::Utf8ToWide(encoded);
    FUZZ_CHECK(decoded.size() == units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t c = std::uint32_t(units[i]);
        const bool representable = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        FUZZ_CHECK(decoded[i] == (representable ? units[i] : L'\uFFFD'));
    }

    // The number readers: atoi's rules, 32-bit wrap, the same for wide text.
    bool any = false;
    const long long expected = ReferenceAtoi(bytes, &any);
    FUZZ_CHECK(orv::Atoi(bytes) == expected);
    const auto scanned = orv::ScanInt(bytes);
    FUZZ_CHECK(scanned.has_value() == any);
    if (scanned) FUZZ_CHECK(*scanned == expected);
    FUZZ_CHECK(orv::Wtoi(wide) == orv::Atoi(bytes));

    // Lower-casing of A-Z only.
    const std::wstring lower = orv::LowerAscii(wide);
    FUZZ_CHECK(lower.size() == wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        FUZZ_CHECK(lower[i] == ((c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c));
    }
    FUZZ_CHECK(orv::LowerAscii(lower) == lower);
    FUZZ_CHECK(orv::EqualsNoCase(wide, lower) && orv::EqualsNoCase(lower, wide));
    const std::wstring half = wide.substr(0, wide.size() / 2);
    FUZZ_CHECK(orv::EqualsNoCase(half, wide.substr(wide.size() / 2)) ==
               orv::EqualsNoCase(wide.substr(wide.size() / 2), half));
    return 0;
}
