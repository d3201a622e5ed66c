// The store's whole one-time load with any configuration document, in a
// private home: the per-user settings under a key named by the document, the
// program moved into a folder named by it, and the desktop entries whose
// names, addresses and command come from it. The entries are read back as
// the desktop reads them (GLib's key-file and shell-word parsers): what the
// document says cannot add keys, break the command or reach other folders.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "config/ClientConfig.h"
#include "config/Environment.h"
#include "framework/system/Files.h"
#include "framework/shell/MessageBox.h"
#include "framework/system/Registry.h"
#include "framework/system/Resources.h"
#include "framework/system/SettingsTree.h"
#include "framework/core/Text.h"
#include "framework/system/XdgDirs.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

std::string g_home;
std::string g_program;

// What a desktop entry's string value holds once read: the UTF-8 text
// without the control characters an entry cannot carry.
std::string EntryText(const CString& value)
{
    std::string out;
    for (char c : orv::WideToUtf8(value))
        if ((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\n' || c == '\t' || c == '\r') out += c;
    return out;
}

// A file name the file system takes (longer ones fail silently, as every
// step of the preparation may). Entries are written through a temporary
// file of a longer name (".tmp-XXXXXX" added).
bool Fits(const CString& name, std::size_t extra = 0)
{
    return orv::WideToUtf8(name).size() + extra <= 255;
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

std::string Value(GKeyFile* file, const char* key)
{
    gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
}

// The key's value as the desktop reads it is the expected text (both are
// shown when they differ).
bool Reads(GKeyFile* file, const char* key, const std::string& expected)
{
    const std::string value = Value(file, key);
    if (value == expected) return true;
    std::fprintf(stderr, "%s: read [%s], expected [%s]\n", key, value.c_str(), expected.c_str());
    return false;
}

// Reads one desktop entry and checks that it has exactly the expected keys.
GKeyFile* ReadEntry(const std::string& path, std::set<std::string> keys)
{
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    const bool loaded = g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error);
    if (!loaded) std::fprintf(stderr, "%s: %s\n", path.c_str(), error ? error->message : "?");
    FUZZ_CHECK(loaded);
    gsize groups = 0;
    g_strfreev(g_key_file_get_groups(file, &groups));
    FUZZ_CHECK(groups == 1);
    gsize count = 0;
    gchar** names = g_key_file_get_keys(file, G_KEY_FILE_DESKTOP_GROUP, &count, nullptr);
    FUZZ_CHECK(names != nullptr);
    std::set<std::string> found;
    for (gsize i = 0; i < count; ++i) found.insert(names[i]);
    g_strfreev(names);
    FUZZ_CHECK(found == keys);
    return file;
}

void CheckProgramEntry(const std::string& path, const CString& name, const CString& target, bool icon)
{
    std::set<std::string> keys {"Type", "Version", "Name", "TryExec", "Exec", "Path", "Terminal", "StartupWMClass"};
    if (icon) keys.insert("Icon");
    GKeyFile* file = ReadEntry(path, keys);
    FUZZ_CHECK(Value(file, "Type") == "Application");
    FUZZ_CHECK(Reads(file, "Name", EntryText(name)));
    FUZZ_CHECK(Reads(file, "TryExec", EntryText(target)));
    // The command as the desktop runs it: field codes, then shell words.
    const std::string exec = Value(file, "Exec");
    std::string expanded;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        FUZZ_CHECK(!(exec[i] == '%' && (i + 1 >= exec.size() || exec[i + 1] != '%')));
        expanded += exec[i];
        if (exec[i] == '%') ++i;
    }
    gint argc = 0;
    gchar** argv = nullptr;
    FUZZ_CHECK(g_shell_parse_argv(expanded.c_str(), &argc, &argv, nullptr));
    FUZZ_CHECK(argc == 1);
    FUZZ_CHECK(std::string(argv[0]) == EntryText(target));
    g_strfreev(argv);
    g_key_file_free(file);
}

void CheckLinkEntry(const std::string& path, const CString& name, const CString& url, bool icon)
{
    std::set<std::string> keys {"Type", "Version", "Name", "URL"};
    if (icon) keys.insert("Icon");
    GKeyFile* file = ReadEntry(path, keys);
    FUZZ_CHECK(Value(file, "Type") == "Link");
    FUZZ_CHECK(Reads(file, "Name", EntryText(name)));
    FUZZ_CHECK(Reads(file, "URL", EntryText(url)));
    g_key_file_free(file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = orv::fuzz::PrivateHome();
    g_program = g_home + "/bin/orvessa";
    orv::SetMessageBoxHandler([](HWND, const CString&, const CString&, UINT) { return IDOK; });
    // The program's path, and no web engine to ask.
    ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(g_program), [] { return 0; }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fresh home: a program to move and nothing else.
    std::error_code ignored;
    fs::remove_all(g_home, ignored);
    fs::create_directories(g_home + "/bin");
    std::ofstream(g_program, std::ios::binary) << "#!/bin/sh\n";
    const fs::path root = fs::path(g_home).parent_path();
    const std::set<std::string> rootBefore = Names(root.string());

    orv::RegisterResource("XML", 400, std::vector<unsigned char>(data, data + size));
    ClientConfig* config = ClientConfig::Instance();

    const CString product = config->GetUserClientAbout();
    FUZZ_CHECK(config->m_strRegKey == L"SOFTWARE\\Lunvale\\" + product);
    const auto safe = SafeFileName(product);
    if (safe) {
        FUZZ_CHECK(safe->find(L'/') == CString::npos && *safe != L"." && *safe != L"..");
    }

    // Nothing appears beside the home, and the data folder holds at most the
    // product's own folder and the applications menu, which holds at most the
    // product's entry.
    FUZZ_CHECK(Names(root.string()) == rootBefore);
    std::set<std::string> data_ = Names(orv::UserDataFolder());
    if (data_.erase("applications")) {
        const std::set<std::string> menu = Names(orv::UserDataFolder() + "/applications");
        FUZZ_CHECK(safe && menu.size() <= 1u);
        if (!menu.empty()) FUZZ_CHECK(*menu.begin() == orv::WideToUtf8(*safe) + ".desktop");
    }
    FUZZ_CHECK(data_.size() <= (safe ? 1u : 0u));
    if (safe && !data_.empty()) FUZZ_CHECK(*data_.begin() == orv::WideToUtf8(*safe));

    // The program is in exactly one place: where it was, or moved.
    const CString target = safe ? orv::Utf8ToWide(orv::UserDataFolder()) + L"/" + *safe + L"/" + *safe : CString();
    const bool moved = safe && Fits(*safe) && orv::Wtoi(config->GetAttribute("noRename")) == 0;
    if (moved) {
        FUZZ_CHECK(!orv::PathExists(g_program));
        FUZZ_CHECK(orv::PathExists(orv::WideToUtf8(target)));
    } else {
        FUZZ_CHECK(orv::PathExists(g_program));
    }

    // The desktop entries.
    const std::string desktop = orv::UserDesktopFolder();
    std::size_t entries = 0;
    const bool icon = safe && orv::PathExists(orv::UserDataFolder() + "/" + orv::WideToUtf8(*safe) + "/" +
                                              orv::WideToUtf8(*safe) + ".png");
    CString programEntry;
    if (safe && Fits(*safe + L".desktop", 11) && orv::Wtoi(config->GetAttribute("noLink")) == 0) {
        ++entries;
        programEntry = *safe + L".desktop";
        // Left where it was (noRename), the program is started there.
        const CString started = orv::Wtoi(config->GetAttribute("noRename")) == 0 ? target : orv::Utf8ToWide(g_program);
        CheckProgramEntry(desktop + "/" + orv::WideToUtf8(programEntry), product, started, icon);
        CheckProgramEntry(orv::UserDataFolder() + "/applications/" + orv::WideToUtf8(programEntry), product, started,
                          icon);
    }
    // A link entry of the same file name as the program's is not written.
    const CString link = config->GetGwLink();
    const auto safeLink = SafeFileName(link);
    if (safeLink && Fits(*safeLink + L".desktop", 11) && orv::Wtoi(config->GetAttribute("noGWLink")) == 0 &&
        *safeLink + L".desktop" != programEntry) {
        ++entries;
        CheckLinkEntry(desktop + "/" + orv::WideToUtf8(*safeLink + L".desktop"), link, config->GetGwUrl(), icon);
    }
    FUZZ_CHECK(Names(desktop).size() == entries);

    // The settings are saved under the key, and read back.
    ClientConfig::DestroyInstance();
    const auto text = orv::ReadWholeFile(orv::UserSettingsFile());
    FUZZ_CHECK(text.has_value());
    const auto tree = orv::SettingsTree::Parse(*text);
    FUZZ_CHECK(tree.has_value());
    const orv::RegValue* hotKey = tree->FindValue(L"SOFTWARE\\Lunvale\\" + product, L"HotKey");
    FUZZ_CHECK(hotKey != nullptr && hotKey->data == orv::RegStringBytes(L"0"));

    orv::ResetResourceOverrides();
    return 0;
}
