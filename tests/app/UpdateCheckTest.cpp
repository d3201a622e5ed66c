#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/UpdateCheck.h"
#include "framework/core/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MinisignSigner.h"
#include "tests/support/TempHome.h"

using namespace orv;
using orv::test::HttpTestServer;
using orv::test::MinisignKey;
using orv::test::TempHome;
namespace fs = std::filesystem;

namespace {

const CString kClientVersion = L"1.0.0.1";

// Collects what run passes to its callback. The callback refers to the local vector, so run must
// make its calls before it returns and must not keep the callback for later.
std::vector<UpdatePackage> QueuedBy(const std::function<void(const QueuePackage&)>& run)
{
    std::vector<UpdatePackage> queued;
    run([&](const UpdatePackage& p) { queued.push_back(p); });
    return queued;
}

} // namespace

TEST(UpdateCheck, VersionsCompareAsDigitsWithoutDots)
{
    struct Case { const wchar_t* text; int number; bool newer; };
    const Case cases[] = {
        {L"1.0.0.2", 1002, true},  {L"1.0.1.0", 1010, true}, {L"1.0.0.1", 1001, false},
        {L"2.0", 20, false},       {L"", 0, false},          {L"abc", 0, false},
        {L" 1.0.0.9x", 1009, true}, {L"-1.0.0.5", -1005, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
        EXPECT_EQ(IsNewerVersion(c.text, kClientVersion), c.newer) << c.text;
    }
}

// The time follows a question mark as a plain decimal, even when negative. An empty address stays
// empty instead of turning into a bare query.
TEST(UpdateCheck, VersionFileAddressCarriesTheTime)
{
    EXPECT_EQ(UpdateCheckAddress(L"http://h/version.xml", 1700000000), L"http://h/version.xml?1700000000");
    EXPECT_EQ(UpdateCheckAddress(L"http://h/v", -12), L"http://h/v?-12");
    EXPECT_EQ(UpdateCheckAddress(L"", 1700000000), L"");
}

class VersionFileTest : public ::testing::Test {
protected:
    // The counter goes up before it is used, so the first file is version-1.xml and later calls
    // within a test never overwrite an earlier one.
    CString Write(const std::string& xml)
    {
        const std::string path = home.Path("version-" + std::to_string(++m_count) + ".xml");
        TempHome::WriteFile(path, xml);
        return Utf8ToWide(path);
    }
    TempHome home;

private:
    int m_count = 0;
};

TEST_F(VersionFileTest, OnlyTheFirstElementsFirstClientCounts)
{
    // A null url means that nothing may be queued. The xml is a plain C string, so the PNG case
    // reaches the file only up to its NUL byte.
    struct Case { const char* xml; const wchar_t* url; };
    const Case cases[] = {
        {R"(<UPDATE><CLIENT version="1.0.0.2" url="http://h/p.run"/></UPDATE>)", L"http://h/p.run"},
        {R"(<?xml version="1.0"?><!-- note --><ANY x="1"><OTHER/><CLIENT version="1.0.1.0" url="http://h/q"/></ANY>)",
         L"http://h/q"},
        {R"(<U><CLIENT version="1.0.0.1" url="http://h/same"/></U>)", nullptr},
        {R"(<U><CLIENT version="2.0" url="http://h/two"/></U>)", nullptr},
        {R"(<U><CLIENT version="1.0.0.1" url="http://h/a"/><CLIENT version="9.0.0.0" url="http://h/b"/></U>)", nullptr},
        {R"(<U><X><CLIENT version="1.0.0.2" url="http://h/deep"/></X></U>)", nullptr},
        {R"(<U/><V><CLIENT version="1.0.0.2" url="http://h/second"/></V>)", nullptr},
        {R"(<U><CLIENT version="1.0.0.2" url=""/></U>)", nullptr},
        {R"(<U><CLIENT version="1.0.0.2"/></U>)", nullptr},
        {R"(<U><CLIENT url="http://h/nover"/></U>)", nullptr},
        {R"(<U><client version="1.0.0.2" url="http://h/case"/></U>)", nullptr},
        {"this is not XML at all", nullptr},
        {"", nullptr},
        {"<U><CLIENT version=\"1.0.0.2\" url=\"http://h/p\"", nullptr},
        {"\x89PNG\r\n\x1a\n\x00\x01", nullptr},
    };
    for (const auto& c : cases) {
        const CString path = Write(c.xml);
        const auto queued = QueuedBy([&](const QueuePackage& q) { ParseVersionFile(path, kClientVersion, q); });
        // The size is asserted before the first element is read, since indexing an empty vector
        // would be undefined.
        if (c.url) {
            ASSERT_EQ(queued.size(), 1u) << c.xml;
            EXPECT_EQ(queued[0].url, c.url);
        } else {
            EXPECT_TRUE(queued.empty()) << c.xml;
        }
    }
    const auto none = QueuedBy([&](const QueuePackage& q) { ParseVersionFile(L"/nonexistent/v.xml", kClientVersion, q); });
    EXPECT_TRUE(none.empty());
}

// Reading alone does not compare versions. It succeeds as soon as a CLIENT is found, even one with
// no attributes, and entities are decoded, so &amp; arrives as a plain ampersand.
TEST_F(VersionFileTest, ReadGivesVersionAndAddress)
{
    UpdatePackage p;
    ASSERT_TRUE(ReadVersionFile(Write(R"(<U><CLIENT version="1.0.0.2" url="http://h/p?a=1&amp;b=2"/></U>)"), p));
    EXPECT_EQ(p.version, L"1.0.0.2");
    EXPECT_EQ(p.url, L"http://h/p?a=1&b=2");
    // p still holds the first result, so the empty texts below show that missing attributes clear
    // old values.
    ASSERT_TRUE(ReadVersionFile(Write(R"(<U><CLIENT/></U>)"), p));
    EXPECT_EQ(p.version, L"");
    EXPECT_EQ(p.url, L"");
}

class DownloadedVersionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home.Path("prog"));
        fs::create_directories(home.Path("fallback"));
        TempHome::WriteFile(downloaded, R"(<UPDATE><CLIENT version="1.0.0.2" url="http://h/p.run"/></UPDATE>)");
    }

    // Mind the argument order: the fallback folder comes last in the real call, after the
    // callback.
    std::vector<UpdatePackage> Handle(const std::string& program, const std::string& fallback)
    {
        return QueuedBy([&](const QueuePackage& q) {
            HandleDownloadedVersionFile(Utf8ToWide(downloaded), Utf8ToWide(program), kClientVersion, q,
                                        Utf8ToWide(fallback));
        });
    }

    // No copy of the version file is left in folder, whatever it was named.
    static bool NoCopyIn(const std::string& folder)
    {
        // With an error code passed in, a folder that cannot be opened yields an empty range
        // instead of an exception, so a missing folder counts as holding no copy.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".xml") return false;
        return true;
    }

    TempHome home;
    // Built from home, so it must stay declared after it: members are initialized in declaration
    // order.
    std::string downloaded = home.Path("downloaded.xml");
};

TEST_F(DownloadedVersionFileTest, CopyIsParsedAndBothFilesGo)
{
    const auto queued = Handle(home.Path("prog"), home.Path("fallback"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].version, L"1.0.0.2");
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_TRUE(NoCopyIn(home.Path("prog")));
    EXPECT_TRUE(NoCopyIn(home.Path("fallback")));
}

TEST_F(DownloadedVersionFileTest, AnotherClientsCopyInTheSameFolderIsLeftAlone)
{
    // A client of another account runs from the same folder and is reading
    // its own copy right now: it must neither be replaced nor deleted.
    const std::string other = R"(<U><CLIENT version="1.0.0.3" url="http://h/other.run"/></U>)";
    TempHome::WriteFile(home.Path("prog/config.xml"), other);
    const auto queued = Handle(home.Path("prog"), home.Path("fallback"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].version, L"1.0.0.2");
    // The content is compared because NoCopyIn would report config.xml itself as a leftover.
    EXPECT_EQ(TempHome::ReadFile(home.Path("prog/config.xml")), other);
}

TEST_F(DownloadedVersionFileTest, UnwritableProgramFolderUsesTheFallback)
{
    // A folder that cannot hold config.xml (it does not exist; a read-only
    // one behaves the same for a normal user).
    const auto queued = Handle(home.Path("no-such-folder"), home.Path("fallback"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_TRUE(NoCopyIn(home.Path("fallback")));
}

// With no folder to copy into nothing is parsed, yet the download is still removed so that it does
// not pile up.
TEST_F(DownloadedVersionFileTest, NowhereToCopyStillDeletesTheDownload)
{
    const auto queued = Handle(home.Path("no-such-folder"), home.Path("no-fallback"));
    EXPECT_TRUE(queued.empty());
    EXPECT_FALSE(fs::exists(downloaded));
}

TEST_F(DownloadedVersionFileTest, AStaleOrLinkedConfigXmlIsNeverParsedOrFollowed)
{
    // config.xml in the program folder is a link to a file of the user's:
    // it is neither written through nor read as the version file.
    const std::string victim = home.Path("victim.xml");
    TempHome::WriteFile(victim, R"(<U><CLIENT version="9.9.9.9" url="http://evil/p"/></U>)");
    fs::create_symlink(victim, home.Path("prog/config.xml"));
    const auto queued = Handle(home.Path("prog"), home.Path("fallback"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].url, L"http://h/p.run");
    // Unchanged content shows that the copy was not written through the link either.
    EXPECT_EQ(TempHome::ReadFile(victim), R"(<U><CLIENT version="9.9.9.9" url="http://evil/p"/></U>)");
}

// Three ways to have nothing usable: text that is not XML, a download that is already gone, and an
// empty path with an empty fallback. None queues a package, and the unreadable text is still
// cleaned up.
TEST_F(DownloadedVersionFileTest, MissingDownloadsAndBadContentEndQuietly)
{
    TempHome::WriteFile(downloaded, "<<< not xml");
    EXPECT_TRUE(Handle(home.Path("prog"), home.Path("fallback")).empty());
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_TRUE(NoCopyIn(home.Path("prog")));

    EXPECT_TRUE(Handle(home.Path("prog"), home.Path("fallback")).empty()); // already gone
    const auto none = QueuedBy([&](const QueuePackage& q) {
        HandleDownloadedVersionFile(L"", Utf8ToWide(home.Path("prog")), kClientVersion, q, L"");
    });
    EXPECT_TRUE(none.empty());
}

// Holds a package on disk, the announcement that goes with it and a key to sign with. The package
// is a shell script that writes a marker file, so whether it really ran can be seen from outside.
class PackageLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TempHome::WriteFile(packagePath, package);
        announced.version = L"1.0.0.2";
        announced.url = Utf8ToWide(server.Url("/files/update.run"));
    }

    // Builds a PackageLaunch whose fetch returns the given signature and whose launch only notes
    // the path. Both lambdas keep a pointer to the fixture, while signature and launchWorks are
    // copied. A launch is noted even when it is told to fail.
    PackageLaunch Injected(const std::string& signature, bool launchWorks = true)
    {
        PackageLaunch how;
        how.publicKey = key.PublicKeyLine();
        how.fetchSignature = [this, signature](const CString& url) {
            fetched.push_back(url);
            return signature;
        };
        how.launch = [this, launchWorks](const CString& path) {
            launched.push_back(path);
            return launchWorks;
        };
        return how;
    }

    // Gives the exact outcome, where VerifyAndLaunchPackage tells only whether the package was
    // started.
    PackageOutcome Run(const PackageLaunch& how)
    {
        return CheckAndLaunchPackage(Utf8ToWide(packagePath), announced, how);
    }

    TempHome home;
    HttpTestServer server;
    MinisignKey key;
    // The order of these members matters: packagePath and marker need home, and package needs
    // marker.
    std::string packagePath = home.Path("update.run");
    std::string marker = home.Path("started");
    std::string package = "#!/bin/sh\necho started > '" + marker + "'\n";
    UpdatePackage announced;
    std::vector<CString> fetched;
    std::vector<CString> launched;
};

// The signature is fetched from the package address with .minisig added, and the signed text must
// name the announced version.
TEST_F(PackageLaunchTest, VerifiedPackageIsStarted)
{
    const PackageLaunch how = Injected(key.Sign(package, "version:1.0.0.2"));
    EXPECT_TRUE(VerifyAndLaunchPackage(Utf8ToWide(packagePath), announced, how));
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0], announced.url + L".minisig");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], Utf8ToWide(packagePath));
}

// Only an empty signature counts as NoSignature. Changed bytes, a foreign key, a key with a
// matching id, a signature for another version, an empty public key and malformed text all end as
// NotVerified.
TEST_F(PackageLaunchTest, PackagesThatDoNotVerifyAreNeverStarted)
{
    MinisignKey other;
    struct Case { std::string name; std::string signature; std::string publicKey; PackageOutcome outcome; };
    const Case cases[] = {
        {"unsigned", "", key.PublicKeyLine(), PackageOutcome::NoSignature},
        {"tampered", key.Sign(package + "rm -rf x\n", "version:1.0.0.2"), key.PublicKeyLine(),
         PackageOutcome::NotVerified},
        {"other key", other.Sign(package, "version:1.0.0.2"), key.PublicKeyLine(), PackageOutcome::NotVerified},
        {"impostor", key.ImpostorWithSameId().Sign(package, "version:1.0.0.2"), key.PublicKeyLine(),
         PackageOutcome::NotVerified},
        {"older version replayed", key.Sign(package, "version:1.0.0.1"), key.PublicKeyLine(),
         PackageOutcome::NotVerified},
        {"no key in the build", key.Sign(package, "version:1.0.0.2"), "", PackageOutcome::NotVerified},
        {"garbage", "untrusted comment: x\nnope\n", key.PublicKeyLine(), PackageOutcome::NotVerified},
    };
    for (const auto& c : cases) {
        PackageLaunch how = Injected(c.signature);
        // Injected has put in the fixture's key. This replaces it, which matters for the case with
        // an empty key.
        how.publicKey = c.publicKey;
        EXPECT_EQ(Run(how), c.outcome) << c.name;
        EXPECT_FALSE(VerifyAndLaunchPackage(Utf8ToWide(packagePath), announced, how)) << c.name;
    }
    // The list gathers over all cases and both calls in each, so one check at the end covers them.
    EXPECT_TRUE(launched.empty());
}

// An empty path, version or address is turned down before the signature is asked for, which is why
// fetched stays empty too.
TEST_F(PackageLaunchTest, NoPackageNoVersionNoStart)
{
    const PackageLaunch how = Injected(key.Sign(package, "version:1.0.0.2"));
    EXPECT_EQ(CheckAndLaunchPackage(L"", announced, how), PackageOutcome::NoPackage);
    EXPECT_EQ(CheckAndLaunchPackage(Utf8ToWide(packagePath), UpdatePackage{L"", announced.url}, how),
              PackageOutcome::NoPackage);
    EXPECT_EQ(CheckAndLaunchPackage(Utf8ToWide(packagePath), UpdatePackage{announced.version, L""}, how),
              PackageOutcome::NoPackage);
    EXPECT_TRUE(fetched.empty());
    EXPECT_TRUE(launched.empty());
}

// The signature is good here, so the outcome can come only from the launch function returning
// false.
TEST_F(PackageLaunchTest, LaunchThatFailsKeepsTheClientRunning)
{
    const PackageLaunch how = Injected(key.Sign(package, "version:1.0.0.2"), false);
    EXPECT_EQ(Run(how), PackageOutcome::LaunchFailed);
    EXPECT_FALSE(VerifyAndLaunchPackage(Utf8ToWide(packagePath), announced, how));
}

// Neither function is set, so the signature comes over HTTP from the test server and the script is
// started for real.
TEST_F(PackageLaunchTest, RealSignatureFetchAndStart)
{
    server.Serve("/files/update.run.minisig", key.Sign(package, "version:1.0.0.2"));
    PackageLaunch how;
    how.publicKey = key.PublicKeyLine();
    ASSERT_EQ(Run(how), PackageOutcome::Launched);
    struct stat st {};
    ASSERT_EQ(::stat(packagePath.c_str(), &st), 0);
    // The mask leaves the permission bits: after the launch the owner alone may read, write and
    // run the package.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The package ran: it leaves its marker.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop above allows up to 100 waits of 50 ms, about five seconds, for the script to leave
    // its marker. The newline is added by echo.
    EXPECT_EQ(TempHome::ReadFile(marker), "started\n");
}

TEST_F(PackageLaunchTest, RealStartOfSomethingThatCannotRun)
{
    const std::string notAProgram = "\x01\x02\x03 not a program of any kind";
    TempHome::WriteFile(packagePath, notAProgram);
    // The signature covers the new bytes, not the script, so verification passes and the failure
    // comes from the start itself.
    server.Serve("/files/update.run.minisig", key.Sign(notAProgram, "version:1.0.0.2"));
    PackageLaunch how;
    how.publicKey = key.PublicKeyLine();
    EXPECT_EQ(Run(how), PackageOutcome::LaunchFailed);
}

// A 404 counts as no signature even though its body is a valid one, and so does a 50 MiB answer.
TEST_F(PackageLaunchTest, SignatureThatCannotBeFetched)
{
    server.Serve("/files/update.run.minisig", key.Sign(package, "version:1.0.0.2"), 404);
    server.ServeGenerated("/huge/update.run.minisig", 50u * 1024 * 1024);
    PackageLaunch how;
    how.publicKey = key.PublicKeyLine();
    EXPECT_EQ(Run(how), PackageOutcome::NoSignature);
    // Only the announced address changes; the signature is then looked for under /huge with the
    // same settings.
    announced.url = Utf8ToWide(server.Url("/huge/update.run"));
    EXPECT_EQ(Run(how), PackageOutcome::NoSignature);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(VersionFileTest, TheFileEndsAtItsFirstNulEvenInsideACharacter)
{
    // What follows the NUL is never read, however the text before it ends.
    UpdatePackage p;
    // The NUL is added as a std::string because inside a plain literal it would cut the text
    // short. It falls after the first byte of a three-byte UTF-8 character, leaving both the
    // character and the element unfinished.
    EXPECT_FALSE(ReadVersionFile(Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><U><CLIENT version=\"9\xE7" +
                                       std::string(1, '\0') + "ZZ\" url=\"http://h/p\"/></U>"),
                                 p));
    EXPECT_EQ(p.url, L"");
    // A byte order mark comes first, and the text ends three bytes into a four-byte character,
    // with the element still open.
    EXPECT_FALSE(ReadVersionFile(Write("\xEF\xBB\xBF<U><CLIENT version=\"1.0.0.2\" url=\"http://h/p\xF4\x8F\xBF"), p));
    // Line ends as the file loader has them: CR LF and a lone CR are LF.
    ASSERT_TRUE(ReadVersionFile(Write("<U>\r\n<CLIENT\rversion=\"1.0.0.2\"\r\nurl=\"http://h/p\"/>\r</U>"), p));
    // The attributes are parted by a lone CR and a CR LF, so this holds only if both count as
    // white space.
    EXPECT_EQ(p.url, L"http://h/p");
}
