/*
 * Runs ClientConfig::PrepareEnvironment against a temporary home and checks what it leaves behind:
 * the moved program, desktop and menu entries, per-program feature values, the plug-in path and
 * the engine's acceleration switch. Tests first arrange files or registry keys, then call the
 * fixture's Prepare, which registers a configuration document, loads it and the user settings, and
 * starts the preparation. Results are read back from disk, from HKEY_CURRENT_USER or from the
 * returned store. Resource overrides, the launcher marker and the engine features live outside the
 * fixture object, so they have to be put back after use. The plain DesktopEntry tests check the
 * entry text functions without a home.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "config/ClientConfig.h"
#include "config/DesktopEntries.h"
#include "config/Environment.h"
#include "framework/system/Files.h"
#include "framework/system/Registry.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/web/WebEngine.h"
#include "framework/shell/Shell.h"
#include "framework/sim/SimShell.h"
#include "tests/support/TestHome.h"

using namespace orv;
using namespace orv::test;

namespace {

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;
// The text doubles as an identity mark: a test tells the moved program from an older file at the
// target by comparing contents.
const std::string kProgram = "#!/bin/sh\necho the client\n";
// PNG signature plus filler. The bytes are only compared with the icon file that gets written, so
// they need not decode as an image.
const std::string kIcon = "\x89PNG\r\n\x1a\n pretend icon";
const std::string kGwUrl = "http://127.0.0.1:18473/";
// Ends in a backslash so that a feature name can be appended directly.
const CString kFeatureRoot = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";

class PrepareEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first test expects exactly these bytes back as Orvessa.png in the product folder.
        RegisterResource("ICON128", 128, kIcon);
        WriteTextFile(m_exe, kProgram, 0755);
        // From here on sim::TrustedLaunchers() lists the launchers that get marked, in the order
        // of marking.
        sim::InstallLauncherMarkRecorder();
    }
    void TearDown() override
    {
        // Both were set through free functions and would otherwise carry over into the next test.
        ResetResourceOverrides();
        SetLauncherMarker({});
    }

    // A store with this document's values, prepared as start-up does it.
    std::unique_ptr<ClientConfig> Prepare(const std::string& extra = "", const std::string& exe = "",
                                          int engineMajor = 2, const std::string& name = "Orvessa",
                                          const std::string& gwLink = "Trang chủ Orvessa")
    {
        // The arguments are spliced in unescaped, so they must already be valid XML attribute
        // text. `extra` is a run of whole attributes such as noRename="1". The text starts with a
        // UTF-8 byte order mark, so loading has to cope with one.
        RegisterResource("XML", 400,
                         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CLIENTCONFIG><CONFIG userClientAbout=\"" +
                             name + "\" gwUrl=\"" + kGwUrl + "\" gwLink=\"" + gwLink + "\" " + extra +
                             "/></CLIENTCONFIG>");
        // The order matters: the settings key is derived from the product name in the document,
        // and the preparation works on what both loads left in the store.
        auto config = std::make_unique<ClientConfig>();
        config->LoadDocument();
        config->LoadUserSettings();
        // An empty `exe` stands for the program in Downloads. The engine's major version is passed
        // as a callback, so a test can choose one without a real engine.
        config->PrepareEnvironment({Utf8ToWide(exe.empty() ? m_exe : exe), [engineMajor] { return engineMajor; }});
        // A caller that ignores the result destroys the store at once, so whatever its destruction
        // saves is on disk before the caller's next line.
        return config;
    }

    // Leaves the key without values, unless it already had some. A failing ASSERT returns from
    // this helper only; the calling test carries on.
    static void CreateFeatureKey(const wchar_t* feature)
    {
        HKEY key = nullptr;
        const CString path = kFeatureRoot + feature;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, kReadWrite, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Creates the key if needed and stores the bytes as given. REG_DWORD data is little-endian, so
    // {5, 0, 0, 0} reads back as 5.
    static void SetFeature(const wchar_t* feature, const wchar_t* name, DWORD type, std::vector<BYTE> data)
    {
        HKEY key = nullptr;
        const CString path = kFeatureRoot + feature;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, kReadWrite, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // "dword <n>", "type <t>", "missing" or "no key".
    static std::string Feature(const wchar_t* feature, const wchar_t* name)
    {
        HKEY key = nullptr;
        const CString path = kFeatureRoot + feature;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "no key";
        // The buffer holds exactly one DWORD. A value that is found but cannot be read as a
        // REG_DWORD is reported by its type below.
        DWORD type = 0, value = 0, size = sizeof value;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // Tested before the general failure so that an existing key without this value can be told
        // from a value of another type.
        if (status == ERROR_FILE_NOT_FOUND) return "missing";
        if (status != ERROR_SUCCESS || type != REG_DWORD) return "type " + std::to_string(type);
        return "dword " + std::to_string(value);
    }
    static std::vector<std::string> FilesIn(const std::string& folder)
    {
        // A folder that cannot be opened gives an empty list, so callers cannot tell a missing
        // folder from an empty one.
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            ::closedir(dir);
        }
        // readdir promises no order; sorting lets tests compare against fixed lists. The order is
        // by bytes, so '.' comes before letters.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in order of declaration.
    ScopedTestHome m_home;
    std::string m_downloads { m_home.Home() + "/Downloads" };
    // The feature tests look up values under this file name.
    std::string m_exe { m_downloads + "/client_alice.bin" };
    // This path and those below assume the default product name and site title of Prepare. A test
    // passing other names has to build its own paths.
    std::string m_product { m_home.DataHome() + "/Orvessa" };
    std::string m_target { m_product + "/Orvessa" };
    std::string m_programEntry { m_home.Desktop() + "/Orvessa.desktop" };
    std::string m_menu { m_home.DataHome() + "/applications" };
    std::string m_menuEntry { m_menu + "/Orvessa.desktop" };
    std::string m_siteEntry { m_home.Desktop() + "/Trang chủ Orvessa.desktop" };
};

} // namespace

// Covers the whole result of a first start with default values: file contents, modes and the exact
// set of files.
TEST_F(PrepareEnvironmentTest, FirstStartMovesTheProgramAndPutsBothEntriesOnTheDesktop)
{
    Prepare();
    EXPECT_FALSE(PathExists(m_exe));
    EXPECT_EQ(ReadTextFile(m_target), kProgram);
    EXPECT_EQ(FileMode(m_target), 0755);
    EXPECT_EQ(FileMode(m_product), 0700);
    EXPECT_EQ(ReadTextFile(m_product + "/Orvessa.png"), kIcon);

    // TryExec holds the plain path while Exec holds it in quotes. Comparing the whole text also
    // fixes the order of the lines.
    const std::string programEntry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Orvessa\n"
                                     "TryExec=" + m_target + "\nExec=\"" + m_target + "\"\n"
                                     "Icon=" + m_product + "/Orvessa.png\nPath=" + m_product + "\n"
                                     "Terminal=false\nStartupWMClass=Lunvale.Orvessa.1\n";
    EXPECT_EQ(ReadTextFile(m_programEntry), programEntry);
    // The same entry in the applications menu, where launchers and docks find it.
    EXPECT_EQ(ReadTextFile(m_menuEntry), programEntry);
    EXPECT_EQ(FilesIn(m_menu), std::vector<std::string> {"Orvessa.desktop"});
    // Only the desktop's launchers are marked trusted.
    EXPECT_EQ(sim::TrustedLaunchers(), (std::vector<std::string> {m_programEntry, m_siteEntry}));
    // The site entry is of type Link: it has a URL and no Exec, and it shares the program's icon
    // file.
    EXPECT_EQ(ReadTextFile(m_siteEntry), "[Desktop Entry]\nType=Link\nVersion=1.0\nName=Trang chủ Orvessa\n"
                                         "URL=" + kGwUrl + "\nIcon=" + m_product + "/Orvessa.png\n");
    EXPECT_EQ(FileMode(m_programEntry), 0755);
    EXPECT_EQ(FileMode(m_siteEntry), 0755);
    EXPECT_EQ(FilesIn(m_home.Desktop()), (std::vector<std::string> {"Orvessa.desktop", "Trang chủ Orvessa.desktop"}));
}

TEST_F(PrepareEnvironmentTest, AStartFromTheRelocatedFileMovesNothing)
{
    Prepare("", "", 2);
    // The loop below needs the relocated program in place, so a failure here ends the test.
    ASSERT_EQ(ReadTextFile(m_target), kProgram);
    // The same path, and the same path in other letter case, count as "already there".
    for (const std::string& exe : {m_target, m_home.DataHome() + "/ORVESSA/orvessa"}) {
        SCOPED_TRACE(exe);
        // On a case-sensitive file system this is a second file. Its different text would show up
        // in m_target if the start had moved it there.
        if (exe != m_target) WriteTextFile(exe, "other case", 0755);
        Prepare("", exe);
        EXPECT_EQ(ReadTextFile(m_target), kProgram);
        EXPECT_EQ(FileMode(m_target), 0755);
        if (exe != m_target) {
            EXPECT_EQ(ReadTextFile(exe), "other case");
        }
    }
}

TEST_F(PrepareEnvironmentTest, AStartFromElsewhereReplacesTheRelocatedFile)
{
    // An older program already sits at the target. Afterwards the target must hold the new text
    // and the file in Downloads must be gone, so this is a move and not a copy.
    WriteTextFile(m_target, "old version", 0755);
    Prepare();
    EXPECT_EQ(ReadTextFile(m_target), kProgram);
    EXPECT_FALSE(PathExists(m_exe));
}

TEST_F(PrepareEnvironmentTest, NoRenameKeepsTheProgramAndTheEntryStartsItWhereItIs)
{
    // With the switch on, the program stays in Downloads, and the entry's Exec has to name that
    // path instead of the product folder.
    Prepare("noRename=\"1\"");
    EXPECT_EQ(ReadTextFile(m_exe), kProgram);
    EXPECT_FALSE(PathExists(m_target));
    EXPECT_NE(ReadTextFile(m_programEntry).find("Exec=\"" + m_exe + "\"\n"), std::string::npos);
    // Any number but 0 switches it off, as _wtoi reads it.
    ::unlink(m_programEntry.c_str());
    // The blank is skipped and reading stops at the x, which leaves 0, so the program is moved
    // after all. The entry from the first run was deleted so that the one read next is newly
    // written.
    Prepare("noRename=\" 0x\"");
    EXPECT_EQ(ReadTextFile(m_target), kProgram);
    EXPECT_NE(ReadTextFile(m_programEntry).find("Exec=\"" + m_target + "\"\n"), std::string::npos);
}

TEST_F(PrepareEnvironmentTest, ExistingEntriesAreLeftAloneAndSwitchesSuppressNewOnes)
{
    // The mode differs from the 0755 of a generated entry, so a rewrite would show in the mode as
    // well as in the text.
    WriteTextFile(m_programEntry, "my own entry", 0644);
    ASSERT_EQ(::symlink("/nowhere", m_siteEntry.c_str()), 0); // even a dangling link counts
    Prepare();
    EXPECT_EQ(ReadTextFile(m_programEntry), "my own entry");
    EXPECT_EQ(FileMode(m_programEntry), 0644);
    // readlink adds no terminating NUL. The zeroed buffer and the size less one provide it.
    char target[64] = {};
    ASSERT_GT(::readlink(m_siteEntry.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/nowhere");

    // The menu entry the player edited is left alone too.
    WriteTextFile(m_menuEntry, "my own menu entry", 0644);
    // The first run moved the program out of Downloads, so later runs start from the relocated
    // path.
    Prepare("", m_target);
    EXPECT_EQ(ReadTextFile(m_menuEntry), "my own menu entry");
    // The recorder has been collecting since SetUp, so this covers both runs: entries left alone
    // are not marked either.
    EXPECT_TRUE(sim::TrustedLaunchers().empty());

    ::unlink(m_programEntry.c_str());
    ::unlink(m_siteEntry.c_str());
    ::unlink(m_menuEntry.c_str());
    // The entries were deleted before this run, so only the switches can keep them away. The value
    // 2 shows that noGWLink does not insist on 1.
    Prepare("noLink=\"1\" noGWLink=\"2\"", m_target);
    EXPECT_TRUE(FilesIn(m_home.Desktop()).empty());
    EXPECT_TRUE(FilesIn(m_menu).empty());
    // noLink alone brings the site entry back but still keeps the program out of the applications
    // menu, so it governs both program entries.
    Prepare("noLink=\"1\"", m_target);
    EXPECT_EQ(FilesIn(m_home.Desktop()), std::vector<std::string> {"Trang chủ Orvessa.desktop"});
    EXPECT_TRUE(FilesIn(m_menu).empty());
}

TEST_F(PrepareEnvironmentTest, AnEntryWhoseProgramIsGoneIsWrittenAnew)
{
    // The blank in the folder name matters: quoted, the path is read whole; bare, it would end at
    // "moved". Neither path exists.
    const std::string gone = m_home.Root() + "/moved away/Orvessa";
    const std::string there = m_home.Root() + "/still here";
    WriteTextFile(there, kProgram, 0755);
    struct Case {
        const char* what;
        std::string entry;
        bool rewritten;
    };
    // Only an Application entry in the [Desktop Entry] group that names an absent program by its
    // path is rewritten; what cannot be judged is kept. TryExec decides before Exec, as the two
    // cases with both lines show. In the escape case the file holds \\$ and %%, which unescape to
    // $ and %, so the program is "a$b 100%/x" under the root.
    const Case cases[] = {
        {"Exec quoted, program gone", "[Desktop Entry]\nType=Application\nExec=\"" + gone + "\"\n", true},
        {"Exec with escapes, program gone",
         "[Desktop Entry]\nType=Application\nExec=\"" + m_home.Root() + "/a\\\\$b 100%%/x\" --flag\n", true},
        {"bare Exec with a field code", "[Desktop Entry]\nType=Application\nExec=" + gone + " %u\n", true},
        {"TryExec gone", "[Desktop Entry]\nType=Application\nTryExec=" + gone + "\nExec=\"" + there + "\"\n", true},
        {"TryExec there", "[Desktop Entry]\nType=Application\nTryExec=" + there + "\nExec=\"" + gone + "\"\n", false},
        {"program there", "[Desktop Entry]\nType=Application\nExec=\"" + there + "\"\n", false},
        {"program from PATH", "[Desktop Entry]\nType=Application\nExec=orvessa-nowhere\n", false},
        {"a field code as program", "[Desktop Entry]\nType=Application\nExec=%k\n", false},
        {"unterminated quote", "[Desktop Entry]\nType=Application\nExec=\"" + gone + "\n", false},
        {"a link entry", "[Desktop Entry]\nType=Link\nURL=http://x/\nExec=\"" + gone + "\"\n", false},
        {"Exec in another group", "[Desktop Action x]\nType=Application\nExec=\"" + gone + "\"\n", false},
        {"not an entry", "just text " + gone + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 0600 makes a rewrite visible, because a new entry gets 0755.
        for (const std::string& entry : {m_programEntry, m_menuEntry}) WriteTextFile(entry, c.entry, 0600);
        // An existing site entry is not created again and so not marked, which leaves the program
        // entry as the only one the recorder can list.
        WriteTextFile(m_siteEntry, "the site", 0755);
        // Installed anew for each case, so the list checked below starts empty.
        sim::InstallLauncherMarkRecorder();
        // This test puts no file at m_target. The path alone counts as "already there", so nothing
        // is moved and the entries must name it.
        Prepare("", m_target);
        for (const std::string& entry : {m_programEntry, m_menuEntry}) {
            const std::string text = ReadTextFile(entry);
            // The newline in front ties the match to the start of a line, so the end of a TryExec
            // key cannot satisfy it.
            if (c.rewritten) {
                EXPECT_NE(text.find("\nExec=\"" + m_target + "\"\n"), std::string::npos) << entry;
                EXPECT_EQ(FileMode(entry), 0755);
            } else {
                EXPECT_EQ(text, c.entry) << entry;
            }
        }
        // Both files are rewritten, but only the one on the desktop is marked; the menu entry is
        // not.
        EXPECT_EQ(sim::TrustedLaunchers(), c.rewritten ? std::vector<std::string> {m_programEntry}
                                                       : std::vector<std::string> {});
    }

    // A link in place of the entry, even a dangling one, is the player's.
    ::unlink(m_menuEntry.c_str());
    // The target of the link does not exist, as in the rewritten cases above, yet the link must
    // survive with its target unchanged.
    ASSERT_EQ(::symlink(gone.c_str(), m_menuEntry.c_str()), 0);
    Prepare("", m_target);
    char link[256] = {};
    ASSERT_GT(::readlink(m_menuEntry.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), gone);
}

TEST(DesktopEntry, TheProgramOfAnEntryIsReadAsTheFormatWritesIt)
{
    // What the client writes reads back as the same path, whatever its characters.
    for (const CString path : {L"/home/u/Orvessa/Orvessa", L"/a b/$HOME/`x`/\"q\"/100%/back\\slash", L"/ lead"}) {
        // Joins writer and reader: DesktopExecArgument quotes and escapes, and ProgramEntryTarget
        // has to undo both. A change to one side needs the matching change in the other.
        const std::string entry = "[Desktop Entry]\nType=Application\nExec=" + DesktopExecArgument(path) + "\n";
        EXPECT_EQ(ProgramEntryTarget(entry), path) << WideToUtf8(path);
    }
    // A quoted but empty program and a missing Exec line both give no value rather than an empty
    // path.
    EXPECT_EQ(ProgramEntryTarget("[Desktop Entry]\nType=Application\nExec=\"\"\n"), std::nullopt);
    EXPECT_EQ(ProgramEntryTarget("[Desktop Entry]\nType=Application\n"), std::nullopt);
}

TEST_F(PrepareEnvironmentTest, EntriesGoToTheUsersDesktopFolder)
{
    // The file names another folder as the desktop. $HOME has to be expanded, the comment line and
    // the download folder passed over, and the non-ASCII name kept.
    WriteTextFile(m_home.ConfigHome() + "/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Tải về\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Màn hình nền\"\n");
    Prepare();
    EXPECT_TRUE(PathExists(m_home.Home() + "/Màn hình nền/Orvessa.desktop"));
    EXPECT_TRUE(PathExists(m_home.Home() + "/Màn hình nền/Trang chủ Orvessa.desktop"));
    // The default folder must not even be created when the file names another.
    EXPECT_FALSE(PathExists(m_home.Desktop()));
}

TEST_F(PrepareEnvironmentTest, NamesFromTheDocumentStayInTheirFolders)
{
    struct Case {
        const char* what;
        std::string name, gwLink;
        std::vector<std::string> desktop; // what the desktop holds afterwards
        std::string target;               // where the program went ("" = not moved)
    };
    // Each slash becomes an underscore: "a/../../b" turns into "a_.._.._b", used both as the
    // folder and as the file in it. A product named "." or ".." or nothing cannot be a folder
    // name, so the program stays and gets no entry, while a usable site title still does.
    const Case cases[] = {
        {"slashes", "a/../../b", "../../site", {".._.._site.desktop", "a_.._.._b.desktop"}, "a_.._.._b/a_.._.._b"},
        {"dot-dot product", "..", "Site", {"Site.desktop"}, ""},
        {"dot product", ".", "Site", {"Site.desktop"}, ""},
        {"empty names", "", "", {}, ""},
        {"slash only", "/", "/", {"_.desktop", "_.desktop"}, "_/_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, because an earlier case may have moved it away.
        WriteTextFile(m_exe, kProgram, 0755);
        Prepare("", "", 2, c.name, c.gwLink);
        auto desktop = FilesIn(m_home.Desktop());
        auto expected = c.desktop;
        // In the slash-only case both titles become "_.desktop", so the two expected entries are
        // one file. std::unique drops only neighbours, which is enough for a sorted list.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(desktop, expected);
        if (c.target.empty()) {
            EXPECT_EQ(ReadTextFile(m_exe), kProgram);
        } else {
            EXPECT_EQ(ReadTextFile(m_home.DataHome() + "/" + c.target), kProgram);
        }
        // Nothing appears beside the data folder or the desktop.
        for (const auto& entry : FilesIn(m_home.Home()))
            EXPECT_TRUE(entry == "Downloads" || entry == "Desktop" || entry == ".local" || entry == ".config") << entry;
        // A name that climbed out with ".." would leave something next to the home folder.
        for (const auto& entry : FilesIn(m_home.Root()))
            EXPECT_EQ(entry, "home");
        // Entries that exist are left alone, so leftovers would spoil the next case.
        std::filesystem::remove_all(m_home.Desktop());
        std::filesystem::remove_all(m_home.DataHome());
    }
}

TEST_F(PrepareEnvironmentTest, FeatureValuesGoOnlyUnderExistingKeys)
{
    // These two keys are empty and get new values. The next three hold a value for this program:
    // the DWORD is kept even though it is 0, while the text and the binary value are replaced by a
    // DWORD. The last key holds only another program's value, which must survive beside the new
    // one.
    CreateFeatureKey(L"FEATURE_BROWSER_EMULATION");
    CreateFeatureKey(L"FEATURE_GPU_RENDERING");
    SetFeature(L"FEATURE_MAXCONNECTIONSPERSERVER", L"client_alice.bin", REG_DWORD, {0, 0, 0, 0});
    SetFeature(L"FEATURE_OBJECT_CACHING", L"client_alice.bin", REG_SZ, RegStringBytes(L"1"));
    SetFeature(L"FEATURE_BEHAVIORS", L"client_alice.bin", REG_BINARY, {1, 0, 0, 0});
    SetFeature(L"FEATURE_LOCALMACHINE_LOCKDOWN", L"other.bin", REG_DWORD, {5, 0, 0, 0});
    Prepare();

    // Prepare's default major version is 2, which has no value of its own, so 9999 is stored. The
    // value name is the file name the program was started under, although this same run moved it
    // to m_target.
    EXPECT_EQ(Feature(L"FEATURE_BROWSER_EMULATION", L"client_alice.bin"), "dword 9999");
    EXPECT_EQ(Feature(L"FEATURE_GPU_RENDERING", L"client_alice.bin"), "dword 1");
    EXPECT_EQ(Feature(L"FEATURE_MAXCONNECTIONSPERSERVER", L"client_alice.bin"), "dword 0");
    EXPECT_EQ(Feature(L"FEATURE_OBJECT_CACHING", L"client_alice.bin"), "dword 1");
    EXPECT_EQ(Feature(L"FEATURE_BEHAVIORS", L"client_alice.bin"), "dword 1");
    EXPECT_EQ(Feature(L"FEATURE_LOCALMACHINE_LOCKDOWN", L"client_alice.bin"), "dword 0");
    EXPECT_EQ(Feature(L"FEATURE_LOCALMACHINE_LOCKDOWN", L"other.bin"), "dword 5");
    // Features without a key are left out; the preparation must not create the key.
    EXPECT_EQ(Feature(L"FEATURE_ALIGNED_TIMERS", L"client_alice.bin"), "no key");
    EXPECT_EQ(Feature(L"FEATURE_SCRIPTURL_MITIGATION", L"client_alice.bin"), "no key");

    // The emulation value follows the engine's major version; once there it stays.
    for (auto [major, value] : {std::pair {8, 8888u}, {10, 10001u}, {11, 11000u}, {9, 9999u}, {0, 9999u}, {2, 9999u}})
        EXPECT_EQ(GetBrowserEmulationValue(major), value) << major;
    // Started from the relocated file, the program is now called "Orvessa" and gets its own value
    // for version 11. The one stored under the old name does not change.
    Prepare("", m_target, 11);
    EXPECT_EQ(Feature(L"FEATURE_BROWSER_EMULATION", L"Orvessa"), "dword 11000");
    EXPECT_EQ(Feature(L"FEATURE_BROWSER_EMULATION", L"client_alice.bin"), "dword 9999");
}

TEST_F(PrepareEnvironmentTest, ThePlugInPathComesFromTheSystemClassesTree)
{
    const std::string classes = m_home.SystemConfig() + "/orvessa/classes";
    // Backslashes are doubled in the file too, so each run of four here is two in the file and one
    // in the key's path.
    const std::string key = "key \"CLSID\\\\{b2e8d85e-c0c5-48df-8dbc-1359b339ae32}\\\\InprocServer32\"\n";
    struct Case {
        const char* what;
        std::string value;
        CString expected;
    };
    // The path is the key's default value, written with an empty name. Both string types are
    // accepted. The limit lies between the two long cases: 1023 characters are taken whole, while
    // 1024 give an empty path and not a shortened one.
    const Case cases[] = {
        {"registered", "sz \"\" \"/opt/plugin/np.so\"\n", L"/opt/plugin/np.so"},
        {"expandable", "expand_sz \"\" \"/opt/x.so\"\n", L"/opt/x.so"},
        {"not a string", "dword \"\" 1\n", L""},
        {"too long", "sz \"\" \"" + std::string(1024, 'p') + "\"\n", L""},
        {"longest allowed", "sz \"\" \"" + std::string(1023, 'p') + "\"\n", CString(1023, L'p')},
        {"no default value", "sz \"Other\" \"/x\"\n", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is replaced before each call, so Prepare has to read it afresh every time.
        WriteTextFile(classes, "orvessa-settings 1\n" + key + c.value);
        EXPECT_EQ(Prepare("", m_target)->m_strPluginServerPath, c.expected);
    }
    ::unlink(classes.c_str());
    EXPECT_EQ(Prepare("", m_target)->m_strPluginServerPath, L"");
}

TEST_F(PrepareEnvironmentTest, RelocationNeverLosesTheProgram)
{
    // Rename impossible and copy impossible: the program stays.
    RelocateProgram(Utf8ToWide(m_exe), Utf8ToWide(m_home.Root() + "/missing/folder/Orvessa"));
    // The parent folder of the target does not exist, so neither way can work. The source may only
    // be deleted once a complete copy stands.
    EXPECT_EQ(ReadTextFile(m_exe), kProgram);

    // Another file system: copied with its mode, then the old file goes.
    struct stat a {}, b {};
    const std::string other = "/dev/shm";
    // A rename cannot cross file systems, so differing device numbers force the copy. Without a
    // second one the test is reported as skipped, though the check above has already run.
    if (::stat(other.c_str(), &b) != 0 || ::stat(m_home.Root().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system for the copy path";
    // mkdtemp writes the final name into this array, so it must be writable and cannot be a
    // literal.
    char folder[] = "/dev/shm/orvessa-move-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/Orvessa";
    ::chmod(m_exe.c_str(), 0750);
    RelocateProgram(Utf8ToWide(m_exe), Utf8ToWide(target));
    EXPECT_EQ(ReadTextFile(target), kProgram);
    // 0750 was set just before and differs from the 0755 given in SetUp, so it can only have come
    // from the source file.
    EXPECT_EQ(FileMode(target), 0750);
    EXPECT_FALSE(PathExists(m_exe));
    // This folder lies outside the test home, so it has to be removed here.
    std::filesystem::remove_all(folder);
}

TEST(DesktopEntry, ValuesAreEscapedForTheEntryFormat)
{
    EXPECT_EQ(DesktopEntryString(L"Trang chủ Orvessa"), "Trang chủ Orvessa");
    // The leading blank becomes \s, the backslash is doubled, and newline, tab and carriage return
    // become \n, \t and \r. The control character at the end is dropped.
    EXPECT_EQ(DesktopEntryString(L" a\\b\nc\td\re\x01"), "\\sa\\\\b\\nc\\td\\re");
    // Control characters that are dropped leave the blank after them first.
    EXPECT_EQ(DesktopEntryString(L"\x12\x12 Orvessa  "), "\\sOrvessa  ");
    EXPECT_EQ(DesktopExecArgument(L"/home/u/Orvessa/Orvessa"), "\"/home/u/Orvessa/Orvessa\"");
    // Two layers apply in turn. Quoting puts a backslash before $, `, " and the backslash itself;
    // the string format then doubles each backslash. So $ becomes \\$ and one backslash becomes
    // four. The percent sign is doubled so that it does not read as a field code.
    EXPECT_EQ(DesktopExecArgument(L"/a b/$HOME/`x`/\"q\"/100%/back\\slash"),
              "\"/a b/\\\\$HOME/\\\\`x\\\\`/\\\\\"q\\\\\"/100%%/back\\\\\\\\slash\"");
}

TEST_F(PrepareEnvironmentTest, ThePlugInInstallersMarkerCountsWhenNothingIsRegistered)
{
    const std::string user = m_home.ConfigHome() + "/orvessa/plugin";
    const std::string system = m_home.SystemConfig() + "/orvessa/plugin";
    struct Case {
        const char* what;
        const char* userMarker;   // nullptr: no file
        const char* systemMarker;
        CString expected;
    };
    // The first line of the user's file is the path, and it must be absolute. Once that file
    // exists it decides alone: a relative path or an empty file gives no plug-in and does not fall
    // back to the system's file. The final newline is optional, and blanks within the path are
    // kept.
    const Case cases[] = {
        {"none", nullptr, nullptr, L""},
        {"user", "/home/p/.local/lib/np.so\n", nullptr, L"/home/p/.local/lib/np.so"},
        {"system", nullptr, "/opt/plug in/np.so", L"/opt/plug in/np.so"},
        {"the user's wins", "/u/np.so\nmore\n", "/s/np.so\n", L"/u/np.so"},
        {"relative", "np.so\n", "/s/np.so\n", L""},
        {"empty", "", "/s/np.so\n", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(user.c_str());
        ::unlink(system.c_str());
        // A null marker leaves the file absent, which is a different case from an empty file.
        if (c.userMarker) WriteTextFile(user, c.userMarker);
        if (c.systemMarker) WriteTextFile(system, c.systemMarker);
        EXPECT_EQ(Prepare("", m_target)->m_strPluginServerPath, c.expected);
    }
    // A registered plug-in comes first.
    WriteTextFile(m_home.SystemConfig() + "/orvessa/classes",
                  "orvessa-settings 1\nkey \"CLSID\\\\{b2e8d85e-c0c5-48df-8dbc-1359b339ae32}\\\\InprocServer32\"\n"
                  "sz \"\" \"/opt/plugin/np.so\"\n");
    // The marker files of the last case are still there, so the registered path is chosen over
    // them.
    EXPECT_EQ(Prepare("", m_target)->m_strPluginServerPath, L"/opt/plugin/np.so");
}

TEST_F(PrepareEnvironmentTest, TheStoredGpuRenderingValueDecidesTheEnginesHardwareAcceleration)
{
    // In this order: the key exists from the second case on. Each case is
    // another program (the values are per program file name).
    struct Case {
        const char* what;
        std::function<void(const wchar_t* program)> store;
        bool accelerated;
    };
    // A stored DWORD of 0 is the one thing that switches acceleration off. 2 counts as on, and the
    // text "0" is not a DWORD, so it is replaced by 1 and counts as on as well.
    const Case cases[] = {
        {"no key", [](const wchar_t*) {}, true},
        {"key without a value: 1 is written", [](const wchar_t*) { CreateFeatureKey(L"FEATURE_GPU_RENDERING"); }, true},
        {"0 stored", [](const wchar_t* p) { SetFeature(L"FEATURE_GPU_RENDERING", p, REG_DWORD, {0, 0, 0, 0}); }, false},
        {"2 stored", [](const wchar_t* p) { SetFeature(L"FEATURE_GPU_RENDERING", p, REG_DWORD, {2, 0, 0, 0}); }, true},
        {"0 for another program",
         [](const wchar_t*) { SetFeature(L"FEATURE_GPU_RENDERING", L"other.bin", REG_DWORD, {0, 0, 0, 0}); }, true},
        {"not a number: replaced by 1",
         [](const wchar_t* p) { SetFeature(L"FEATURE_GPU_RENDERING", p, REG_SZ, RegStringBytes(L"0")); }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, client_p1.bin and so on, keeps a value stored by an earlier
        // case from deciding a later one.
        const std::string name = "client_p" + std::to_string(++n) + ".bin";
        const CString program = Utf8ToWide(name);
        c.store(program.c_str());
        // Starts from the opposite of the expected result, so the check passes only if Prepare
        // really sets the switch.
        SetWebEngineFeatures({!c.accelerated});
        const std::string exe = m_downloads + "/" + name;
        WriteTextFile(exe, kProgram, 0755);
        // Without a move each program stays at its own path, and no case touches the relocated
        // file.
        Prepare("noRename=\"1\"", exe);
        EXPECT_EQ(GetWebEngineFeatures().hardwareAcceleration, c.accelerated);
    }
    // The features are global, and the fixture's TearDown does not reset them.
    SetWebEngineFeatures({});
}
