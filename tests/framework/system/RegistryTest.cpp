/*
 * Drives the registry calls against settings files in a temporary home and checks both what the
 * calls return and what is left on disk. Values under the current user go into one private file,
 * where a save must be complete or leave the old content, and where two processes may write at
 * once. Values under the classes root come from a system folder and are read-only. The tests write
 * through one handle and often read through another or straight from the file, so a value held
 * only in memory would not pass.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/system/Files.h"
#include "framework/system/Registry.h"
#include "tests/support/TestHome.h"

using namespace orv;
using namespace orv::test;

namespace {

// Both rights are needed because the tests read values back through the handle that wrote them.
constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;

class RegistryTest : public ::testing::Test {
protected:
    // The fault is set by a free function and could outlive the fixture. Clearing it here also
    // covers a test that a failed ASSERT ends early.
    void TearDown() override { InjectWriteFault(WriteFault::None); }

    // Creates the key or opens it if it exists. ASSERT cannot be used in a function that returns a
    // value, so a failure is recorded and the caller may get nullptr. The caller closes the
    // handle.
    static HKEY Create(const wchar_t* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The stored bytes include the terminating NUL, two bytes per UTF-16 unit: "12345" becomes 12
    // bytes.
    static LSTATUS SetText(HKEY key, const wchar_t* name, std::wstring_view text, DWORD type = REG_SZ)
    {
        auto bytes = RegStringBytes(text);
        return RegSetValueExW(key, name, 0, type, bytes.data(), DWORD(bytes.size()));
    }
    // The value's type and raw bytes, or nullopt when it cannot be read.
    static std::optional<RegValue> Get(HKEY key, const wchar_t* name)
    {
        DWORD type = 0, size = 0;
        // A query without a buffer yields the type and size; the second call then fills a vector
        // of just that size.
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        RegValue value {type, std::vector<BYTE>(size)};
        if (RegQueryValueExW(key, name, nullptr, &type, value.data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
        return value;
    }
    // Names that start with a dot are left out, so hidden files do not change the counts. The
    // names are sorted because readdir promises no order and some tests pick an entry by index. A
    // folder that cannot be opened gives an empty list.
    static std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first because the two paths below are built from it, and members are initialised in
    // order of declaration.
    ScopedTestHome m_home;
    std::string m_folder { m_home.ConfigHome() + "/orvessa" };
    std::string m_file { m_folder + "/settings" };
};

} // namespace

TEST_F(RegistryTest, ValuesKeepTypeAndBytesInTheUsersFile)
{
    // Later checks read m_file directly, so it must be the file the registry calls really use.
    EXPECT_EQ(UserSettingsFile(), m_file);
    HKEY key = Create(L"SOFTWARE\\Lunvale\\Orvessa");
    ASSERT_NE(key, nullptr);
    const DWORD number = 0xDEADBEEF;
    const BYTE blob[] = {0, 1, 2, 0xFF};
    // "ab" in UTF-16 with no NUL after it. It must come back as these four bytes, not padded to
    // six.
    const BYTE unterminated[] = {'a', 0, 'b', 0};
    ASSERT_EQ(SetText(key, L"Text", L"Thoát khỏi trò chơi"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, L"Expand", L"$HOME/x", REG_EXPAND_SZ), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Unterminated", 0, REG_SZ, unterminated, sizeof unterminated), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, nullptr, L"default"), ERROR_SUCCESS);
    RegCloseKey(key);

    // A fresh handle reads what the file holds.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Lunvale\\Orvessa", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, L"Text"), (RegValue {REG_SZ, RegStringBytes(L"Thoát khỏi trò chơi")}));
    // 19 characters and a NUL at two bytes each make 40. wchar_t takes four bytes on Linux, so
    // this also shows that text is kept as UTF-16.
    EXPECT_EQ(Get(key, L"Text")->data.size(), 2u * (19 + 1));
    EXPECT_EQ(Get(key, L"Expand"), (RegValue {REG_EXPAND_SZ, RegStringBytes(L"$HOME/x")}));
    // The number is stored low byte first.
    EXPECT_EQ(Get(key, L"Number"), (RegValue {REG_DWORD, {0xEF, 0xBE, 0xAD, 0xDE}}));
    EXPECT_EQ(Get(key, L"Blob"), (RegValue {REG_BINARY, {0, 1, 2, 0xFF}}));
    EXPECT_EQ(Get(key, L"Unterminated"), (RegValue {REG_SZ, {'a', 0, 'b', 0}}));
    // Written with a null name and read with an empty one: both mean the key's default value.
    EXPECT_EQ(Get(key, L""), (RegValue {REG_SZ, RegStringBytes(L"default")}));
    EXPECT_EQ(Get(key, L"Missing"), std::nullopt);
    RegCloseKey(key);

    const std::string text = ReadTextFile(m_file);
    EXPECT_NE(text.find("sz \"Text\" \"Thoát khỏi trò chơi\""), std::string::npos) << text;
    // 3735928559 is 0xDEADBEEF in decimal, written unsigned.
    EXPECT_NE(text.find("dword \"Number\" 3735928559"), std::string::npos) << text;
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCase)
{
    HKEY key = Create(L"SOFTWARE\\Lunvale\\Orvessa");
    ASSERT_EQ(SetText(key, L"UseHotKey", L"1"), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\LUNVALE\\orvessa", 0, kReadWrite, &key), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, L"USEHOTKEY"), (RegValue {REG_SZ, RegStringBytes(L"1")}));
    ASSERT_EQ(SetText(key, L"usehotkey", L"2"), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, L"UseHotKey"), (RegValue {REG_SZ, RegStringBytes(L"2")}));
    RegCloseKey(key);
    const std::string text = ReadTextFile(m_file);
    // The update through another spelling changes the value but keeps the name as first written.
    // The check below shows that no second entry was added.
    EXPECT_NE(text.find("sz \"UseHotKey\" \"2\""), std::string::npos) << text;
    EXPECT_EQ(text.find("usehotkey"), std::string::npos) << text;
}

TEST_F(RegistryTest, OpenCreateAndQuerySizes)
{
    HKEY key = nullptr;
    // A failed open must leave no key behind, or the create below would not report a new one.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"A\\B", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"A\\B", 0, nullptr, 0, kReadWrite, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY parent = nullptr;
    // Creating A\B has made its parent A as well.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"A", 0, KEY_READ, &parent), ERROR_SUCCESS);
    HKEY again = nullptr;
    // The path is taken relative to the parent handle, so "b" reaches A\B. This handle has read
    // access only, which the write check further down relies on.
    ASSERT_EQ(RegCreateKeyExW(parent, L"b", 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    ASSERT_EQ(SetText(key, L"v", L"12345"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(again, L"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 12u);
    // 10 bytes, two short of the 12 that five characters and a NUL need. The call must fail and
    // still report the size required.
    char16_t small[5];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(again, L"v", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    char16_t exact[6];
    // The size is both input and output, so it is set to the buffer's length before the call.
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExW(again, L"v", nullptr, &type, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(exact), u"12345");

    // A key opened for reading only cannot be written through.
    EXPECT_EQ(SetText(again, L"v", L"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    // A closed handle must be recognised and answered with an error, by a second close as well as
    // by a write.
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetText(again, L"v", L"x"), ERROR_INVALID_HANDLE);
    RegCloseKey(parent);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ClassesRootIsReadFromTheSystemFolderAndNeverWritten)
{
    // Backslashes are doubled again in the file form, so four here stand for one in the key path.
    // The empty name is the default value.
    const std::string fixture = "orvessa-settings 1\nkey \"CLSID\\\\{x}\\\\InprocServer32\"\nsz \"\" \"/opt/plugin.so\"\n";
    // The first XDG config folder that has the file wins.
    const std::string later = m_home.Root() + "/etc-later";
    // Holds a key the other file lacks, so opening "Other" below would succeed if the folders were
    // merged. The search list starts with a missing folder, which has to be skipped.
    WriteTextFile(later + "/orvessa/classes", "orvessa-settings 1\nkey \"Other\"\n");
    WriteTextFile(m_home.SystemConfig() + "/orvessa/classes", fixture);
    ::setenv("XDG_CONFIG_DIRS", (m_home.Root() + "/missing:" + m_home.SystemConfig() + ":" + later).c_str(), 1);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"clsid\\{X}\\InprocServer32", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, nullptr), (RegValue {REG_SZ, RegStringBytes(L"/opt/plugin.so")}));
    EXPECT_EQ(SetText(key, nullptr, L"/tmp/evil.so"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Asking for write access is refused at the open already, before anything is written.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, kReadWrite, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadTextFile(m_home.SystemConfig() + "/orvessa/classes"), fixture);
    // The refused writes must not have been redirected into the user's own file either.
    EXPECT_FALSE(PathExists(m_file));
}

TEST_F(RegistryTest, FileIsPrivateToTheUserWhateverTheUmask)
{
    // With a zero umask a new file gets just the mode the code asks for, so a request for 0666
    // would show. The umask belongs to the whole process and is put back before the checks.
    const mode_t old = ::umask(0);
    HKEY key = Create(L"K");
    ASSERT_EQ(SetText(key, L"v", L"1"), ERROR_SUCCESS);
    RegCloseKey(key);
    ::umask(old);
    EXPECT_EQ(FileMode(m_file), 0600);
    EXPECT_EQ(FileMode(m_folder), 0700);
    EXPECT_EQ(FileMode(m_home.ConfigHome()), 0700);
    EXPECT_EQ(FilesIn(m_folder), std::vector<std::string> {"settings"});
}

TEST_F(RegistryTest, AnInterruptedSaveLeavesThePreviousFile)
{
    for (WriteFault fault : {WriteFault::DiskFull, WriteFault::KilledWriter}) {
        SCOPED_TRACE(int(fault));
        HKEY key = Create(L"SOFTWARE\\Lunvale\\Orvessa");
        // The first round leaves "3" here, so the value is set again before the file is recorded.
        ASSERT_EQ(SetText(key, L"AlwaysTop", L"1"), ERROR_SUCCESS);
        ASSERT_EQ(SetText(key, L"HotKey", L"0 and some text to make the file longer"), ERROR_SUCCESS);
        const std::string before = ReadTextFile(m_file);

        InjectWriteFault(fault);
        EXPECT_NE(SetText(key, L"AlwaysTop", L"2"), ERROR_SUCCESS);
        EXPECT_EQ(ReadTextFile(m_file), before);
        // The open handle must also show the old value: what is in memory may not run ahead of the
        // file.
        EXPECT_EQ(Get(key, L"AlwaysTop"), (RegValue {REG_SZ, RegStringBytes(L"1")}));
        // A killed writer leaves its half-written temporary file; nothing else does.
        const auto files = FilesIn(m_folder);
        EXPECT_EQ(files.size(), fault == WriteFault::KilledWriter ? 2u : 1u);

        // The next save works and clears what the killed writer left.
        ASSERT_EQ(SetText(key, L"AlwaysTop", L"3"), ERROR_SUCCESS);
        EXPECT_EQ(Get(key, L"AlwaysTop"), (RegValue {REG_SZ, RegStringBytes(L"3")}));
        EXPECT_EQ(FilesIn(m_folder), std::vector<std::string> {"settings"});
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, AnUnreadableFileIsKeptAsideAndReadingStartsEmpty)
{
    struct Case {
        const char* what;
        std::string content;
    };
    // The second text is sound apart from its version, and the third lacks only its end. Both
    // would show the key if reading kept what it could understand.
    const Case cases[] = {
        {"garbage", "this is not a settings file\n\x01\x02"},
        {"newer version", "orvessa-settings 2\nkey \"SOFTWARE\\\\Lunvale\\\\Orvessa\"\nsz \"AlwaysTop\" \"1\"\n"},
        {"cut in the middle", "orvessa-settings 1\nkey \"SOFTWARE\\\\Lunvale\\\\Orvessa\"\nsz \"AlwaysTop\" \"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTextFile(m_file, c.content, 0600);
        HKEY key = nullptr;
        // Merely opening a key moves the bad file away, and the caller sees a missing key rather
        // than a read error.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Lunvale\\Orvessa", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
        auto files = FilesIn(m_folder);
        // One file means the original was renamed, not copied.
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files[0].rfind("settings.corrupt-", 0), 0u) << files[0];
        EXPECT_EQ(ReadTextFile(m_folder + "/" + files[0]), c.content);

        // Saving afterwards writes a new file and leaves the kept copy alone.
        key = Create(L"SOFTWARE\\Lunvale\\Orvessa");
        ASSERT_EQ(SetText(key, L"AlwaysTop", L"0"), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(ReadTextFile(m_folder + "/" + files[0]), c.content);
        // The kept copy and the new settings file. The copy is then deleted so that the next round
        // can again expect a single file.
        EXPECT_EQ(FilesIn(m_folder).size(), 2u);
        ::unlink((m_folder + "/" + files[0]).c_str());
    }
}

TEST_F(RegistryTest, ASettingsPathThatCannotBeReadIsKeptAside)
{
    // Something that is not a readable file where the settings belong.
    ASSERT_TRUE(MakeDirectories(m_file, 0700));
    WriteTextFile(m_file + "/inside", "kept");
    HKEY key = Create(L"K");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetText(key, L"v", L"1"), ERROR_SUCCESS);
    RegCloseKey(key);
    auto files = FilesIn(m_folder);
    ASSERT_EQ(files.size(), 2u);
    // "settings" sorts before longer names that begin with it, so index 1 is the directory that
    // was moved aside.
    EXPECT_EQ(ReadTextFile(m_folder + "/" + files[1] + "/inside"), "kept");
    EXPECT_NE(ReadTextFile(m_file).find("sz \"v\" \"1\""), std::string::npos);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEachOthersValues)
{
    // The key exists before the fork, so the two processes race only over its values.
    HKEY key = Create(L"Shared");
    RegCloseKey(key);
    constexpr int kEach = 40;
    auto writeMany = [](const wchar_t* prefix) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Shared", 0, kReadWrite, &k) != ERROR_SUCCESS) return false;
        bool ok = true;
        // The write stands left of the && so that it is still tried after an earlier one has
        // failed.
        for (int i = 0; i < kEach; ++i)
            ok = SetText(k, (prefix + std::to_wstring(i)).c_str(), L"x") == ERROR_SUCCESS && ok;
        RegCloseKey(k);
        return ok;
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the destructors and exit handlers copied from the parent, which still needs its
    // test home. The exit code carries the child's result, since the parent cannot see failures
    // recorded in the child.
    if (child == 0) ::_exit(writeMany(L"child") ? 0 : 1);
    EXPECT_TRUE(writeMany(L"parent"));
    int status = 0;
    // Waiting first makes sure that the child's writes are finished before the values are counted.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    // All 80 values must be there. A process that saved an older picture of the file would wipe
    // out some of the other's.
    for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(Get(key, (L"child" + std::to_wstring(i)).c_str())) << i;
        EXPECT_TRUE(Get(key, (L"parent" + std::to_wstring(i)).c_str())) << i;
    }
    RegCloseKey(key);
}
