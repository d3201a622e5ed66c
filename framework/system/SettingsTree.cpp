/*
 * Keeps settings values in a map of keys and converts the whole tree to and from its text form.
 * Calls that take a key path normalise and fold it first, so the maps are searched by folded
 * spelling while the stored path and name keep the first one. Serialize picks a plain line kind
 * when that can reproduce a value exactly and falls back to raw; Parse splits each item line with
 * Tokenise, rebuilds the bytes and stores them through SetValue. Parse gives back either a whole
 * tree or nothing, so one malformed line rejects the text.
 */
#include "framework/system/SettingsTree.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "framework/core/Text.h"

namespace orv {

namespace {

constexpr std::string_view kHeader = "orvessa-settings 1";

constexpr DWORD kSz = 1;
constexpr DWORD kExpandSz = 2;
constexpr DWORD kBinary = 3;
constexpr DWORD kDword = 4;

// newlocale makes a separate locale object, so folding neither depends on nor alters the process
// locale. It is made once and reused; a null result means it could not be made, and FoldName then
// folds ASCII only.
locale_t FoldingLocale()
{
    static locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        return l;
    }();
    return locale;
}

// --- UTF-16 data of string values -----------------------------------------

std::u16string UnitsOf(const std::vector<BYTE>& data)
{
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (char16_t(data[2 * i + 1]) << 8));
    return units;
}

std::vector<BYTE> BytesOf(const std::u16string& units)
{
    std::vector<BYTE> data;
    data.reserve(units.size() * 2);
    for (char16_t u : units) {
        data.push_back(BYTE(u & 0xFF));
        data.push_back(BYTE(u >> 8));
    }
    return data;
}

// UTF-16 to UTF-8; nullopt on an unpaired surrogate.
std::optional<std::string> StrictUtf8Of(std::u16string_view units)
{
    std::wstring wide;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right after it. Returning nothing, rather than
            // U+FFFD as FromUtf16 does, sends such a string to a raw line, where its bytes
            // survive.
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        wide += wchar_t(c);
    }
    return WideToUtf8(wide);
}

// The text of a plain string value, when it has the plain shape.
std::optional<std::string> PlainText(const RegValue& v)
{
    // The size check also keeps back() below from running on an empty string. The bytes 30 00 00
    // 00 pass and yield "0"; an interior NUL is kept as text and only the last one is removed.
    if ((v.type != kSz && v.type != kExpandSz) || v.data.size() < 2 || v.data.size() % 2 != 0) return std::nullopt;
    std::u16string units = UnitsOf(v.data);
    if (units.back() != u'\0') return std::nullopt;
    units.pop_back();
    return StrictUtf8Of(units);
}

// --- quoting ---------------------------------------------------------------

std::string Quote(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // Unsigned char matters: as a signed char, a UTF-8 byte such as 0xC3 would be below 0x20 and
    // be escaped, and the shift would index hex with a negative number.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string Hex(const std::vector<BYTE>& data)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes two digits a byte, high half first: "4f" is 4 * 16 + 15 = 79. Empty text gives empty data,
// not a failure.
std::optional<std::vector<BYTE>> Unhex(std::string_view text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<BYTE> data;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        data.push_back(BYTE(hi * 16 + lo));
    }
    return data;
}

// One line split into bare words and quoted fields (unescaped). A quoted
// field must hold valid UTF-8.
struct Token {
    bool quoted { false };
    std::string text;
};

// Gives nothing as soon as the line breaks the quoting rules; a blank line gives an empty list.
// The quoted flag is kept beside the text so that Parse can tell 42 from "42".
std::optional<std::vector<Token>> Tokenise(std::string_view line)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                unsigned char c = static_cast<unsigned char>(line[i]);
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c < 0x20 || c == 0x7F) return std::nullopt;
                if (c != '\\') {
                    token.text += char(c);
                    ++i;
                    continue;
                }
                if (i + 1 >= line.size()) return std::nullopt;
                char e = line[i + 1];
                i += 2;
                switch (e) {
                case '\\': token.text += '\\'; break;
                case '"': token.text += '"'; break;
                case 'n': token.text += '\n'; break;
                case 'r': token.text += '\r'; break;
                case 't': token.text += '\t'; break;
                case 'x': {
                    if (i + 2 > line.size()) return std::nullopt;
                    int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
                    if (hi < 0 || lo < 0) return std::nullopt;
                    token.text += char(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default: return std::nullopt;
                }
            }
            if (!closed) return std::nullopt;
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') return std::nullopt;
            // Checked after unescaping, since \x escapes can also build bytes that are not UTF-8.
            // Text that changes on the way to wide and back is refused, so no name or value is
            // silently altered.
            if (WideToUtf8(Utf8ToWide(token.text)) != token.text) return std::nullopt;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                unsigned char c = static_cast<unsigned char>(line[i]);
                if (c < 0x21 || c > 0x7E || c == '"') return std::nullopt;
                token.text += char(c);
                ++i;
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::optional<DWORD> ParseNumber(std::string_view text)
{
    // Ten digits are enough for 4294967295 and keep the sum far inside 64 bits, so the range test
    // can wait until after the loop. That test also refuses leading zeros: 0 is accepted, 042 is
    // not, which leaves one spelling for each number.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFull || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    return DWORD(value);
}

} // namespace

std::u16string ToUtf16(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = char32_t(w);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // For U+1F600 this leaves 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200
            // give the pair D83D DE00.
            c -= 0x10000;
            units += char16_t(0xD800 + (c >> 10));
            units += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            units += char16_t(c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
        }
    }
    return units;
}

std::wstring FromUtf16(std::u16string_view units)
{
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        text += wchar_t(c);
    }
    return text;
}

std::wstring NormaliseKeyPath(std::wstring_view path)
{
    std::wstring out;
    std::size_t start = 0;
    // The <= allows a last round when the path ends in a separator; that part is empty and adds
    // nothing. The result has no leading, trailing or doubled separator, and CreateKey's search
    // for prefixes relies on this.
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += L'\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

std::wstring FoldName(std::wstring_view name)
{
    std::wstring out(name);
    locale_t locale = FoldingLocale();
    for (auto& c : out) {
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        else if (locale && c >= 0x80) c = wchar_t(::towlower_l(wint_t(c), locale));
    }
    return out;
}

bool SettingsTree::HasKey(std::wstring_view path) const
{
    std::wstring normal = NormaliseKeyPath(path);
    return normal.empty() || m_keys.count(FoldName(normal)) != 0;
}

bool SettingsTree::CreateKey(std::wstring_view path)
{
    std::wstring normal = NormaliseKeyPath(path);
    if (normal.empty()) return false;
    bool created = false;
    std::size_t end = 0;
    // Adds every prefix in turn: for A\B\C these are A, A\B and A\B\C, the last one when find
    // returns npos and substr takes everything. The search can start at index 1 because a
    // normalised path never starts with a separator. try_emplace leaves an existing key alone,
    // with its spelling and values.
    do {
        end = normal.find(L'\\', end + 1);
        std::wstring prefix = normal.substr(0, end);
        auto [it, inserted] = m_keys.try_emplace(FoldName(prefix));
        if (inserted) {
            it->second.path = prefix;
            created = true;
        }
    } while (end != std::wstring::npos);
    // No member removes keys, so a key's ancestors are present whenever it is, and any insertion
    // means that the key itself was new.
    return created;
}

// The pointer leads into the map: a later SetValue of the same name changes what it shows, and
// deleting the value ends its use. The root yields nothing until a value has been set in it,
// though HasKey reports it as present.
const RegValue* SettingsTree::FindValue(std::wstring_view key, std::wstring_view name) const
{
    auto k = m_keys.find(FoldName(NormaliseKeyPath(key)));
    if (k == m_keys.end()) return nullptr;
    auto v = k->second.values.find(FoldName(name));
    return v == k->second.values.end() ? nullptr : &v->second.value;
}

void SettingsTree::SetValue(std::wstring_view key, std::wstring_view name, RegValue value)
{
    CreateKey(key);
    // CreateKey adds nothing for the root, so operator[] makes that entry here, with an empty
    // path, the first time the root gets a value.
    auto& values = m_keys[FoldName(NormaliseKeyPath(key))].values;
    auto [it, inserted] = values.try_emplace(FoldName(name));
    if (inserted) it->second.name = std::wstring(name);
    it->second.value = std::move(value);
}

bool SettingsTree::DeleteValue(std::wstring_view key, std::wstring_view name)
{
    auto k = m_keys.find(FoldName(NormaliseKeyPath(key)));
    return k != m_keys.end() && k->second.values.erase(FoldName(name)) != 0;
}

std::string SettingsTree::Serialize() const
{
    std::string out(kHeader);
    out += '\n';
    auto writeValues = [&out](const std::map<std::wstring, Value>& values) {
        for (const auto& [folded, v] : values) {
            const std::string name = Quote(WideToUtf8(v.name));
            const RegValue& r = v.value;
            if (auto text = PlainText(r)) {
                out += (r.type == kSz ? "sz " : "expand_sz ") + name + ' ' + Quote(*text) + '\n';
            } else if (r.type == kDword && r.data.size() == 4) {
                // Low byte first, matching Parse: 2A 00 00 00 is written as 42, and 42 is read
                // back to those bytes.
                DWORD n = DWORD(r.data[0]) | (DWORD(r.data[1]) << 8) | (DWORD(r.data[2]) << 16) | (DWORD(r.data[3]) << 24);
                out += "dword " + name + ' ' + std::to_string(n) + '\n';
            } else if (r.type == kBinary) {
                out += "binary " + name + " \"" + Hex(r.data) + "\"\n";
            } else {
                out += "raw " + std::to_string(r.type) + ' ' + name + " \"" + Hex(r.data) + "\"\n";
            }
        }
    };
    // The map is ordered by folded path, so a key comes before its descendants. Parse therefore
    // creates each ancestor from its own line, with its own spelling, before a longer path could
    // create it.
    for (const auto& [folded, key] : m_keys) {
        out += "key " + Quote(WideToUtf8(key.path)) + '\n';
        writeValues(key.values);
    }
    return out;
}

std::optional<SettingsTree> SettingsTree::Parse(std::string_view text)
{
    SettingsTree tree;
    bool sawHeader = false;
    bool inKey = false;
    std::wstring currentKey;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (!sawHeader) {
            // Compared as a whole, so leading or trailing blanks, or another version number, also
            // reject the text. Comments and blank lines may come before it.
            if (line != kHeader) return std::nullopt;
            sawHeader = true;
            continue;
        }
        auto tokens = Tokenise(line);
        if (!tokens || tokens->empty() || (*tokens)[0].quoted) return std::nullopt;
        const auto& t = *tokens;
        const std::string& kind = t[0].text;
        if (kind == "key") {
            if (t.size() != 2 || !t[1].quoted) return std::nullopt;
            currentKey = NormaliseKeyPath(Utf8ToWide(t[1].text));
            tree.CreateKey(currentKey);
            // A flag is needed because an empty currentKey is valid: it is the root, written as
            // key "".
            inKey = true;
            continue;
        }
        if (!inKey) return std::nullopt;
        RegValue value;
        std::size_t nameAt = 1;
        if (kind == "sz" || kind == "expand_sz") {
            if (t.size() != 3 || !t[1].quoted || !t[2].quoted) return std::nullopt;
            value.type = kind == "sz" ? kSz : kExpandSz;
            std::u16string units = ToUtf16(Utf8ToWide(t[2].text));
            // The file omits the terminating NUL, so it is added back: "0" becomes the bytes 30 00
            // 00 00.
            units += u'\0';
            value.data = BytesOf(units);
        } else if (kind == "dword") {
            if (t.size() != 3 || !t[1].quoted || t[2].quoted) return std::nullopt;
            auto n = ParseNumber(t[2].text);
            if (!n) return std::nullopt;
            value.type = kDword;
            value.data = {BYTE(*n), BYTE(*n >> 8), BYTE(*n >> 16), BYTE(*n >> 24)};
        } else if (kind == "binary") {
            if (t.size() != 3 || !t[1].quoted || !t[2].quoted) return std::nullopt;
            auto data = Unhex(t[2].text);
            if (!data) return std::nullopt;
            value.type = kBinary;
            value.data = std::move(*data);
        } else if (kind == "raw") {
            if (t.size() != 4 || t[1].quoted || !t[2].quoted || !t[3].quoted) return std::nullopt;
            auto type = ParseNumber(t[1].text);
            auto data = Unhex(t[3].text);
            if (!type || !data) return std::nullopt;
            value.type = *type;
            value.data = std::move(*data);
            nameAt = 2;
        } else {
            return std::nullopt;
        }
        // A name repeated under the same key, whatever its case, replaces the earlier value, so
        // the last line wins.
        tree.SetValue(currentKey, Utf8ToWide(t[nameAt].text), std::move(value));
    }
    // An empty file holds nothing to lose; anything else needs its header.
    if (!sawHeader && text.find_first_not_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
    return tree;
}

bool SettingsTree::operator==(const SettingsTree& other) const
{
    if (m_keys.size() != other.m_keys.size()) return false;
    // Equal sizes were checked above, so b cannot run past its end. Both maps are sorted by folded
    // name, so equal trees line up entry by entry. Spellings count too: trees that differ only in
    // the case of a name are unequal.
    for (auto a = m_keys.begin(), b = other.m_keys.begin(); a != m_keys.end(); ++a, ++b) {
        if (a->first != b->first || a->second.path != b->second.path) return false;
        const auto& va = a->second.values;
        const auto& vb = b->second.values;
        if (va.size() != vb.size()) return false;
        for (auto x = va.begin(), y = vb.begin(); x != va.end(); ++x, ++y)
            if (x->first != y->first || x->second.name != y->second.name || x->second.value != y->second.value) return false;
    }
    return true;
}

} // namespace orv
