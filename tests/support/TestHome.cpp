/*
 * Points HOME and the XDG variables at a fresh temporary folder, for the whole test process and
 * again for any scope that wants its own. ProcessTestHome holds one ScopedTestHome from before the
 * first test until after the last, and a nested one saves and restores that outer environment. The
 * free functions write, read and inspect files for the tests.
 */
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/ClientConfig.h"
#include "framework/system/Files.h"
#include "framework/core/Text.h"

namespace orv::test {

namespace {

const char* const kVariables[6] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS",
                                   "XDG_DATA_DIRS"};

std::string MakeTempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvessa-test-XXXXXX";
    // mkdtemp fills in the X's in place. Going on without a folder would leave tests in the real
    // home, so the process ends.
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// Lets everything be removed, even after a test took permissions away.
void MakeRemovable(const std::string& root)
{
    std::error_code ec;
    // The root comes first because the iterator below does not visit it.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because permissions() follows them and could change a folder outside
        // the root. A folder gets its rights back before the next increment descends into it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
}

class ProcessTestHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // GIO's proxy resolver (of every HTTP transfer) needs the system's
        // settings schemas: GLib finds them once, before XDG_DATA_DIRS points
        // into the test home. Settings stay in memory, never in the real home.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        g_settings_schema_source_get_default();
        m_home = new ScopedTestHome();
        ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(m_home->Root() + "/no-such-program"), {}});
    }
    void TearDown() override
    {
        // The configuration goes while its home and variables still exist.
        ClientConfig::DestroyInstance();
        delete m_home;
        m_home = nullptr;
    }

private:
    ScopedTestHome* m_home { nullptr };
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const g_processHome =
    ::testing::AddGlobalTestEnvironment(new ProcessTestHome);

} // namespace

ScopedTestHome::ScopedTestHome() : m_root(MakeTempRoot())
{
    for (int i = 0; i < 6; ++i) {
        const char* value = std::getenv(kVariables[i]);
        // Copies the value, since the setenv calls below may invalidate getenv's pointer, and
        // keeps unset apart from empty.
        m_saved[i] = {kVariables[i], value != nullptr, value ? value : ""};
    }
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (Home() + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", SystemConfig().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (m_root + "/usr-share").c_str(), 1);
    orv::MakeDirectories(Home(), 0700);
}

ScopedTestHome::~ScopedTestHome()
{
    for (const auto& saved : m_saved) {
        if (saved.set)
            ::setenv(saved.name, saved.value.c_str(), 1);
        else
            ::unsetenv(saved.name);
    }
    MakeRemovable(m_root);
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void WriteTextFile(const std::string& path, const std::string& text, unsigned mode)
{
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(orv::MakeDirectories(orv::ParentFolder(path), 0755)) << path;
    ASSERT_TRUE(orv::ReplaceFileAtomically(path, text, mode)) << path;
}

std::string ReadTextFile(const std::string& path)
{
    auto text = orv::ReadWholeFile(path);
    // A file that cannot be read looks the same as an empty one.
    return text ? *text : std::string();
}

int FileMode(const std::string& path)
{
    struct stat st {};
    // lstat describes a link itself, not its target.
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

} // namespace orv::test
