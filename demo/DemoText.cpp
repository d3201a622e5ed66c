/*
 * Turns raw request text into values the site can use and makes values fit for pages, addresses
 * and log lines. UrlDecode works below ParseForm, whose field list FormValue then searches. The
 * other functions stand alone, keep no state and signal bad input by their result rather than by
 * throwing. Trim returns a view into its argument, so that text must outlive the result.
 */
#include "demo/DemoText.h"

#include <limits>

namespace orv::demo {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit; UrlDecode relies on the negative
// value to spot a malformed escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char kHexUpper[] = "0123456789ABCDEF";

}

std::string UrlDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter A. The decoded byte is not looked at
                // again, so "%2541" becomes "%41" and not "A".
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of its value. "a=1&&b"
// yields a with "1" and b with an empty value; repeated names are all kept, in order.
FormFields ParseForm(std::string_view text)
{
    FormFields fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view part = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (part.empty())
            continue;
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos)
            fields.emplace_back(UrlDecode(part, true), std::string{});
        else
            fields.emplace_back(UrlDecode(part.substr(0, eq), true), UrlDecode(part.substr(eq + 1), true));
    }
    return fields;
}

std::string FormValue(const FormFields& fields, std::string_view name)
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

std::string UrlEncode(std::string_view text)
{
    std::string out;
    // Three bytes per input byte is the worst case, so the string does not grow while it is
    // filled.
    out.reserve(text.size() * 3);
    // The byte must be unsigned: with a negative char, c >> 4 would index before kHexUpper.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHexUpper[c >> 4];
            out += kHexUpper[c & 15];
        }
    }
    return out;
}

// Quotes are escaped too, so the result also fits inside an attribute value in either kind of
// quotes.
std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ForLog(std::string_view text, std::size_t maxBytes)
{
    std::string out;
    const bool cut = text.size() > maxBytes;
    for (unsigned char c : text.substr(0, maxBytes)) {
        // The backslash is escaped as well, so a literal "\x0A" in the input cannot be mistaken
        // for an escaped line feed.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            out += "\\x";
            out += kHexUpper[c >> 4];
            out += kHexUpper[c & 15];
        } else {
            out += char(c);
        }
    }
    if (cut)
        out += "...";
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = text[i];
        int extra;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2. E2 82 AC
        // builds up 0x2, 0x82, then 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // The last continuation byte sits at i + extra and must exist before the loop reads it.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = text[i + k];
            if ((n & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        // Refuses overlong three- and four-byte forms, values past 0x10FFFF and the surrogate
        // range.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> ParseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Eighteen digits fit an int64_t whatever they are, so the loop needs no overflow check.
    // Leading zeros count towards the limit.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string RenderTemplate(std::string_view text, const TemplateVars& vars)
{
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find("{{", pos);
        if (open == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        const std::size_t close = text.find("}}", open + 2);
        // An opening without its closing braces is text: the rest is copied and the loop ends.
        if (close == std::string_view::npos) {
            out += text.substr(open);
            break;
        }
        const std::string_view name = text.substr(open + 2, close - open - 2);
        bool found = false;
        // If a name occurs twice in vars, the first entry wins.
        for (const auto& [key, value] : vars) {
            if (key == name) {
                out += value;
                found = true;
                break;
            }
        }
        if (!found)
            out += text.substr(open, close + 2 - open);
        pos = close + 2;
    }
    return out;
}

}
