/*
 * Checks how ClientConfig loads its user settings from HKEY_CURRENT_USER and saves the three
 * numbers again when the store is destroyed. UseProduct registers the document whose product name
 * selects the registry key, so it has to run before Start. Tests plant values with SetRaw or
 * SetText, open a store with Start and read the result with Stored. Many keep the store in an
 * inner block, so that the save happens at its closing brace. The values live in a settings file
 * below the config folder, which the last tests corrupt, block or interrupt.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>

#include "config/ClientConfig.h"
#include "framework/system/Files.h"
#include "framework/system/Registry.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "tests/support/TestHome.h"

using namespace orv;
using namespace orv::test;

namespace {

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;

class UserSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { ResetResourceOverrides(); }

    static void UseProduct(const std::string& name)
    {
        // The product name is the only attribute; it becomes the last part of the settings key.
        RegisterResource("XML", 400, "<CLIENTCONFIG><CONFIG userClientAbout=\"" + name + "\"/></CLIENTCONFIG>");
    }
    // A store as start-up leaves it: document parsed, settings loaded.
    static std::unique_ptr<ClientConfig> Start()
    {
        auto config = std::make_unique<ClientConfig>();
        config->LoadDocument();
        config->LoadUserSettings();
        return config;
    }
    // Creates the key if it is missing; the caller has to close it. The check is an EXPECT because
    // gtest's ASSERT macros only work in functions returning void.
    static HKEY Key(const wchar_t* product = L"Orvessa")
    {
        HKEY key = nullptr;
        const CString path = CString(L"SOFTWARE\\Lunvale\\") + product;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, kReadWrite, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // Stores the bytes without adding or checking a terminator, so tests can plant malformed
    // values.
    static void SetRaw(const wchar_t* name, DWORD type, std::vector<BYTE> bytes, const wchar_t* product = L"Orvessa")
    {
        HKEY key = Key(product);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void SetText(const wchar_t* name, const CString& text, const wchar_t* product = L"Orvessa")
    {
        SetRaw(name, REG_SZ, RegStringBytes(text), product);
    }
    // "REG_SZ:<text>", "type <n>" for other types, or "missing".
    static std::string Stored(const wchar_t* name, const wchar_t* product = L"Orvessa")
    {
        HKEY key = nullptr;
        const CString path = CString(L"SOFTWARE\\Lunvale\\") + product;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "no key";
        DWORD type = 0, size = 0;
        std::string result = "missing";
        // Asks for the size first, so that values of any length can be read in full.
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::vector<BYTE> data(size);
            RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
            // Text is stored as two-byte units, so an odd size or an empty value cannot be
            // well-formed and is reported by its type.
            if (type == REG_SZ && size >= 2 && size % 2 == 0) {
                std::u16string units(size / 2, u'\0');
                std::memcpy(units.data(), data.data(), size);
                // Drops the last unit as the terminator: "0" is stored in four bytes, or two
                // units, of which one is kept.
                result = "REG_SZ:" + WideToUtf8(FromUtf16(units.substr(0, units.size() - 1)));
            } else {
                result = "type " + std::to_string(type);
            }
        }
        RegCloseKey(key);
        return result;
    }

    // gtest builds a new fixture for each test, so settings saved by one test do not reach the
    // next.
    ScopedTestHome m_home;
};

} // namespace

TEST_F(UserSettingsTest, FirstRunCreatesTheThreeNumbersAsTextZero)
{
    UseProduct("Orvessa");
    {
        auto config = Start();
        EXPECT_EQ(config->m_strRegKey, L"SOFTWARE\\Lunvale\\Orvessa");
        EXPECT_EQ(config->m_nUseHotKey, 0);
        EXPECT_EQ(config->m_nAlwaysTop, 0);
        EXPECT_EQ(config->m_nHotKey, 0);
        // Checked while the store is still alive, which shows that loading itself writes the
        // missing numbers.
        EXPECT_EQ(Stored(L"UseHotKey"), "REG_SZ:0");
        EXPECT_EQ(Stored(L"AlwaysTop"), "REG_SZ:0");
        EXPECT_EQ(Stored(L"HotKey"), "REG_SZ:0");
        EXPECT_EQ(Stored(L"PID"), "missing");
        EXPECT_EQ(Stored(L"ADID"), "missing");
    }
    // Checked again after the store is gone: the save at destruction must not create PID either.
    EXPECT_EQ(Stored(L"PID"), "missing");
}

TEST_F(UserSettingsTest, StoredTextIsReadLikeAtoiAndSavedAsDecimal)
{
    UseProduct("Orvessa");
    SetText(L"AlwaysTop", L"1");
    SetText(L"UseHotKey", L" 12abc");
    SetText(L"HotKey", L"-5");
    {
        auto config = Start();
        // Leading blanks are skipped and reading stops at the first character that is not a digit,
        // so " 12abc" gives 12. A minus sign is understood.
        EXPECT_EQ(config->m_nAlwaysTop, 1);
        EXPECT_EQ(config->m_nUseHotKey, 12);
        EXPECT_EQ(config->m_nHotKey, -5);
        // Loading alone rewrites nothing that was readable.
        EXPECT_EQ(Stored(L"UseHotKey"), "REG_SZ: 12abc");
    }
    // The store has been destroyed by now, so the numbers are back in plain decimal form and "
    // 12abc" has become "12".
    EXPECT_EQ(Stored(L"AlwaysTop"), "REG_SZ:1");
    EXPECT_EQ(Stored(L"UseHotKey"), "REG_SZ:12");
    EXPECT_EQ(Stored(L"HotKey"), "REG_SZ:-5");

    // Text without digits is readable but counts as 0, and the save then replaces it.
    SetText(L"AlwaysTop", L"on");
    { auto config = Start(); EXPECT_EQ(config->m_nAlwaysTop, 0); }
    EXPECT_EQ(Stored(L"AlwaysTop"), "REG_SZ:0");
}

TEST_F(UserSettingsTest, ValuesOfTheWrongShapeCountAsMissing)
{
    UseProduct("Orvessa");
    const DWORD seven = 7;
    SetRaw(L"HotKey", REG_DWORD, {BYTE(seven), 0, 0, 0});
    // Two bytes make a single unit, the digit itself, with no room for a terminator.
    SetRaw(L"AlwaysTop", REG_SZ, {'1', 0});                           // no terminating NUL
    // The text starts with 9, so a number cut out of it would be 9. The 0 expected below shows
    // that the whole value was refused.
    SetText(L"UseHotKey", L"9" + CString(1023, L'x'));                 // 1024 characters
    SetText(L"PID", L"p" + CString(1023, L'x'));                       // 1024 characters
    // The expandable string type is accepted like REG_SZ, and 1 + 1022 characters is the longest
    // text allowed.
    SetRaw(L"ADID", REG_EXPAND_SZ, RegStringBytes(L"a" + CString(1022, L'd'))); // 1023: still fine
    {
        auto config = Start();
        EXPECT_EQ(config->m_nHotKey, 0);
        EXPECT_EQ(config->m_nAlwaysTop, 0);
        EXPECT_EQ(config->m_nUseHotKey, 0);
        EXPECT_EQ(config->m_strPid, L"");
        EXPECT_EQ(config->m_strAdid, L"a" + CString(1022, L'd'));
        // Missing numbers are replaced by text right away.
        EXPECT_EQ(Stored(L"HotKey"), "REG_SZ:0");
        EXPECT_EQ(Stored(L"AlwaysTop"), "REG_SZ:0");
        EXPECT_EQ(Stored(L"UseHotKey"), "REG_SZ:0");
    }
    // The other side of the limit: with one character less than above the number is read, and the
    // blanks after it do no harm.
    SetText(L"UseHotKey", L"8" + CString(1022, L' '));                 // 1023 characters
    auto config = Start();
    EXPECT_EQ(config->m_nUseHotKey, 8);
}

TEST_F(UserSettingsTest, PidAndAdidAreReadButNeverWritten)
{
    UseProduct("Orvessa");
    SetText(L"PID", L"partner-42");
    SetText(L"ADID", L"Quảng cáo");
    {
        auto config = Start();
        EXPECT_EQ(config->m_strPid, L"partner-42");
        EXPECT_EQ(config->m_strAdid, L"Quảng cáo");
        // Changes only the store's copy. The registry must still hold the old texts once the block
        // has ended.
        config->m_strPid = L"changed";
        config->m_strAdid = L"changed";
    }
    EXPECT_EQ(Stored(L"PID"), "REG_SZ:partner-42");
    EXPECT_EQ(Stored(L"ADID"), "REG_SZ:Quảng cáo");
}

TEST_F(UserSettingsTest, EachProductKeepsItsOwnKey)
{
    UseProduct("Alpha");
    {
        auto config = Start();
        // Saved under Alpha at the closing brace, before the next document names Beta.
        config->m_nAlwaysTop = 1;
    }
    UseProduct("Beta");
    {
        auto config = Start();
        EXPECT_EQ(config->m_strRegKey, L"SOFTWARE\\Lunvale\\Beta");
        EXPECT_EQ(config->m_nAlwaysTop, 0);
    }
    EXPECT_EQ(Stored(L"AlwaysTop", L"Alpha"), "REG_SZ:1");
    EXPECT_EQ(Stored(L"AlwaysTop", L"Beta"), "REG_SZ:0");
}

TEST_F(UserSettingsTest, WriteSettingStoresOneTextValue)
{
    UseProduct("Orvessa");
    auto config = Start();
    // The name need not be one of the known settings, and the value is stored at once, while the
    // store is still alive.
    EXPECT_TRUE(config->WriteSetting(L"Extra", L"Thoát"));
    EXPECT_EQ(Stored(L"Extra"), "REG_SZ:Thoát");
    // A store that never loaded its settings has no key and writes nowhere.
    ClientConfig unloaded;
    EXPECT_FALSE(unloaded.WriteSetting(L"Extra", L"x"));
}

TEST_F(UserSettingsTest, ACorruptSettingsFileGivesDefaultsAndIsKept)
{
    UseProduct("Orvessa");
    const std::string folder = m_home.ConfigHome() + "/orvessa";
    // The file breaks off inside the last string. The file is refused as a whole, so AlwaysTop
    // comes out as 0 and not as the 1 that can still be seen in it.
    const std::string junk = "orvessa-settings 1\nkey \"SOFTWARE\\\\Lunvale\\\\Orvessa\"\nsz \"AlwaysTop\" \"1";
    WriteTextFile(folder + "/settings", junk, 0600);
    {
        auto config = Start();
        EXPECT_EQ(config->m_nAlwaysTop, 0);
    }
    EXPECT_EQ(Stored(L"AlwaysTop"), "REG_SZ:0");
    // The damaged file must survive under a new name with its bytes unchanged, and exactly once:
    // the writes that follow must not set another file aside.
    int kept = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name).rfind("settings.corrupt-", 0) == 0) {
                ++kept;
                EXPECT_EQ(ReadTextFile(folder + "/" + e->d_name), junk);
            }
        ::closedir(dir);
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(UserSettingsTest, NoPlaceForSettingsLeavesTheDefaults)
{
    UseProduct("Orvessa");
    // The settings folder's place is taken by a file.
    WriteTextFile(m_home.ConfigHome() + "/orvessa", "not a folder");
    // Loading must get by without a place to store anything: it leaves defaults in the store, and
    // writing reports failure without touching the file in the way.
    auto config = Start();
    EXPECT_EQ(config->m_nAlwaysTop, 0);
    EXPECT_EQ(config->m_strPid, L"");
    EXPECT_FALSE(config->WriteSetting(L"AlwaysTop", L"1"));
    EXPECT_EQ(ReadTextFile(m_home.ConfigHome() + "/orvessa"), "not a folder");
}

TEST_F(UserSettingsTest, ASaveThatDiesHalfWayLosesOnlyTheValueBeingWritten)
{
    UseProduct("Orvessa");
    const std::string folder = m_home.ConfigHome() + "/orvessa";
    for (WriteFault fault : {WriteFault::DiskFull, WriteFault::KilledWriter}) {
        SCOPED_TRACE(int(fault));
        {
            // Leaves a known state of 1, 1 and 7 on disk, so that an old value can be told from a
            // new one below.
            auto config = Start();
            config->m_nAlwaysTop = 1;
            config->m_nUseHotKey = 1;
            config->m_nHotKey = 7;
        }
        {
            // The fault is set after Start, just before the block ends, so it strikes the save and
            // not the loading.
            auto config = Start();
            config->m_nAlwaysTop = 0;
            config->m_nUseHotKey = 0;
            config->m_nHotKey = 9;
            // The first of the three writes at shutdown stops half-way.
            InjectWriteFault(fault);
        }
        // AlwaysTop is written first, so its new 0 is lost and the old 1 remains. The fault hits
        // that one write only; the other two store 0 and 9.
        EXPECT_EQ(Stored(L"AlwaysTop"), "REG_SZ:1");
        EXPECT_EQ(Stored(L"UseHotKey"), "REG_SZ:0");
        EXPECT_EQ(Stored(L"HotKey"), "REG_SZ:9");
        // The file reads whole (nothing was set aside as corrupt), and the
        // writes after the dead one cleared what it left.
        auto again = Start();
        EXPECT_EQ(again->m_nAlwaysTop, 1);
        EXPECT_EQ(again->m_nHotKey, 9);
        // Names starting with a dot are passed over, so the list covers the visible files only. A
        // file set aside as corrupt would appear in it.
        std::vector<std::string> files;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.') files.push_back(e->d_name);
            ::closedir(dir);
        }
        EXPECT_EQ(files, std::vector<std::string> {"settings"});
    }
}
