/*
 * Converts between UTF-8 and wide text and reads integers by the C run-time's rules. Both
 * conversions replace what they cannot represent with U+FFFD and carry on, so neither reports
 * failure. The three number readers share one template and differ only in how they answer when no
 * digits are found.
 */
#include "framework/core/Text.h"

#include <cstdint>

namespace orv {

namespace {

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

template <typename Char>
std::optional<int> ReadLeadingInt(std::basic_string_view<Char> text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(char32_t(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) {
        negative = text[i] == Char('-');
        ++i;
    }
    // Summed unsigned because unsigned overflow is defined: "4294967297" wraps to 1, where a
    // signed sum would be undefined behaviour.
    std::uint32_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
        value = value * 10u + std::uint32_t(text[i] - Char('0'));
        any = true;
    }
    if (!any) return std::nullopt;
    // Negating while still unsigned lets "-2147483648" come out as the lowest int without a signed
    // overflow.
    return int(negative ? 0u - value : value);
}

// The caller must already have replaced surrogates and values above 0x10FFFF. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        int extra = 0;
        // Smallest value that needs this sequence length; it rejects overlong forms such as C0 80,
        // which would otherwise decode to 0.
        char32_t min = 0;
        if (b < 0x80) { c = b; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; min = 0x10000; }
        else { out += L'\uFFFD'; ++i; continue; }
        // Ends as the number of bytes that belong together. For E2 82 41 it stops at 2, so one
        // U+FFFD is written and the 41 is read afresh as "A".
        std::size_t j = 1;
        for (; j <= std::size_t(extra); ++j) {
            if (i + j >= text.size()) break;
            unsigned char cb = static_cast<unsigned char>(text[i + j]);
            if ((cb & 0xC0) != 0x80) break;
            c = (c << 6) | (cb & 0x3F);
        }
        if (j <= std::size_t(extra) || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += L'\uFFFD';
            i += j; // skip the lead byte and the continuation bytes that did belong
            continue;
        }
        out += wchar_t(c);
        i += j;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = char32_t(w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

int Atoi(std::string_view text) { return ReadLeadingInt(text).value_or(0); }
int Wtoi(std::wstring_view text) { return ReadLeadingInt(text).value_or(0); }
std::optional<int> ScanInt(std::string_view text) { return ReadLeadingInt(text); }

std::wstring LowerAscii(std::wstring_view text)
{
    std::wstring out(text);
    for (auto& c : out)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    // Lowering never changes the length, so unequal sizes settle the answer before two copies are
    // made.
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

} // namespace orv
