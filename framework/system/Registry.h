#pragma once
// Per-user typed settings in place of the registry, with the calls the
// client makes. HKEY_CURRENT_USER is the user's settings file
// (<XDG config home>/orvessa/settings, mode 0600, folder 0700), written
// atomically on every change; HKEY_CLASSES_ROOT is a read-only system-wide
// file (<first XDG config dir that has one>/orvessa/classes). Both use the
// file form of framework/system/SettingsTree.h.
//
// String values are UTF-16 code units (char16_t) with their terminating
// NUL, as the client's code expects them: byte length = 2 x (chars + 1).
//
// A settings file that cannot be read or understood is moved aside as
// "settings.corrupt-<time>" before anything is written, and reading starts
// from an empty tree. Every change re-reads the file under a lock of the
// folder, so two processes that change different values keep both.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/system/SettingsTree.h"
#include "framework/core/Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_WRITE_FAULT = 29;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_KEY_DELETED = 1018;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
// Write access to HKEY_CLASSES_ROOT is refused.
LSTATUS RegOpenKeyExW(HKEY parent, const wchar_t* subKey, DWORD options, REGSAM access, PHKEY result);

// Opens the key, creating it and its missing ancestors (and saving) first
// when needed. className and security are accepted and ignored.
LSTATUS RegCreateKeyExW(HKEY parent, const wchar_t* subKey, DWORD reserved, wchar_t* className, DWORD options,
                        REGSAM access, const void* security, PHKEY result, DWORD* disposition);

// name null or "" is the default value. data null: only *type and *size.
// *size too small: ERROR_MORE_DATA and *size = the size needed.
LSTATUS RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

// Stores exactly size bytes of data (strings: UTF-16 units including the NUL).
// Fails (leaving the previous file as it was) when the save fails.
LSTATUS RegSetValueExW(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

LSTATUS RegDeleteValueW(HKEY key, const wchar_t* name);

LSTATUS RegCloseKey(HKEY key);

namespace orv {

// The REG_SZ bytes of a text: its UTF-16 units and the terminating NUL.
std::vector<BYTE> RegStringBytes(std::wstring_view text);

// Where the two trees live now (from the environment; the classes file may not exist).
std::string UserSettingsFile();
std::string SystemClassesFile();

} // namespace orv
