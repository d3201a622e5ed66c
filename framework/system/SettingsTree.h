#pragma once
// A tree of settings keys holding typed values, and its file form.
//
// Key paths are names joined by "\" (empty parts are ignored); key paths
// and value names compare without regard to case, and keep the spelling
// they were first created with. The value named "" is the key's default
// value.
//
// File form (UTF-8, one item a line, versioned):
//
//   orvessa-settings 1
//   key "SOFTWARE\\Lunvale\\Orvessa"
//   sz "UseHotKey" "0"
//   expand_sz "Path" "$HOME/x"
//   dword "Count" 42
//   binary "Blob" "00ff"
//   raw 7 "Other" "41004200"
//
// Values belong to the key line above them. Quoted fields escape \\ \" \n
// \r \t and any other control byte as \xHH; everything else is literal
// UTF-8. sz and expand_sz hold their text without the terminating NUL;
// "raw" keeps any value that does not have the plain shape of its type
// (another type, a string without its NUL or of odd length, a dword that is
// not 4 bytes) byte for byte. Blank lines and lines starting with "#" are
// ignored.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Types.h"

namespace orv {

struct RegValue {
    DWORD type { 0 };
    std::vector<BYTE> data;
    bool operator==(const RegValue&) const = default;
};

class SettingsTree {
public:
    // The root key ("") always exists.
    bool HasKey(std::wstring_view path) const;
    // Creates the key and its missing ancestors; true when the key is new.
    bool CreateKey(std::wstring_view path);
    // nullptr when the key or the value does not exist.
    const RegValue* FindValue(std::wstring_view key, std::wstring_view name) const;
    // Creates the key when needed.
    void SetValue(std::wstring_view key, std::wstring_view name, RegValue value);
    bool DeleteValue(std::wstring_view key, std::wstring_view name);

    std::string Serialize() const;
    // nullopt when the text is not a settings file of a version this reader knows.
    static std::optional<SettingsTree> Parse(std::string_view text);

    bool operator==(const SettingsTree& other) const;

private:
    struct Value {
        std::wstring name;
        RegValue value;
    };
    struct Key {
        std::wstring path;
        std::map<std::wstring, Value> values; // by folded name
    };
    std::map<std::wstring, Key> m_keys; // by folded path; the root is implicit
};

// "a\\\\b\\" -> "a\\b": the parts of a key path, joined by single "\".
std::wstring NormaliseKeyPath(std::wstring_view path);
// The case-folded form names are compared in.
std::wstring FoldName(std::wstring_view name);

// Wide text <-> the UTF-16 units of string values; what cannot be
// represented (unpaired surrogates) becomes U+FFFD.
std::u16string ToUtf16(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view units);

} // namespace orv
