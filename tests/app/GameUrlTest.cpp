/*
 * Checks how a request address is built from a template, an account name, a reload flag, a time
 * and a key, and how the answer to that request becomes the final address. The first tests hand
 * BuildGameUrl a fixed time and a fetcher that only records, so exact output can be compared
 * without a network. The FetchUrlTextTest cases then run the real fetch against servers started by
 * the test. The expected digests are literals, so they hold only for the exact name, time and key
 * they stand beside.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "app/GameUrl.h"
#include "framework/core/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TlsTestServer.h"

using namespace orv;
using orv::test::HttpTestServer;
using orv::test::TempHome;

namespace {

// Three tests contain the digest for "alice" made with this time and kKey, so changing either
// constant means working out those literals again.
constexpr int kTime = 1700000000;
const CString kKey = L"Dm0Orvessa7Key2026xYz";
// The parameters are joined by "+", which BuildGameUrl turns into "&"; that is why later checks
// look for text such as "reload=0&".
const CString kTemplate = L"http://game.example/userinfo?name=%s+reload=%d+time=%d+sign=%s";

// A fetcher that records what it was asked for.
struct RecordingFetch {
    std::vector<CString> asked;
    CString answer = L"http://game.example/play?token=1";
    // The returned function holds a pointer to this object, so the object must stay alive and in
    // place for as long as the fetcher may be called.
    UrlFetcher Get()
    {
        return [this](const CString& address) {
            asked.push_back(address);
            return answer;
        };
    }
};

TimeSource FixedTime(int t)
{
    return [t] { return t; };
}

} // namespace

TEST(GameUrl, SignatureIsMd5OfNameTimeAndKey)
{
    struct Case { const wchar_t* name; int time; const wchar_t* key; const char* text; const wchar_t* sig; };
    // The signed text is plain concatenation with no separators, and a negative time keeps its
    // sign: "bob", -5 and "key" give "bob-5key".
    const Case cases[] = {
        {L"alice", kTime, kKey.c_str(), "alice1700000000Dm0Orvessa7Key2026xYz", L"4c9c32a3d7449bd8b11c0d26b72c546e"},
        {L"bob", -5, L"key", "bob-5key", L"fb85035426e4b22332d2bb1226a60d9c"},
        // The 8-bit form is UTF-8.
        {L"Nguyễn", 171234, L"k", "Nguy\xe1\xbb\x85n171234k", L"a29c608c79a3d90ecb9ea9664eb10ae7"},
    };
    for (const auto& c : cases) {
        // Comparing the text before the digest tells a wrong concatenation apart from a wrong hash
        // or encoding.
        EXPECT_EQ(GameUrlSignedText(c.name, c.time, c.key), c.text);
        EXPECT_EQ(GameUrlSignature(c.name, c.time, c.key), c.sig);
    }
}

TEST(GameUrl, TemplateTakesTheFourArgumentsInOrder)
{
    struct Case { const wchar_t* templ; const wchar_t* address; };
    // Arguments are bound by position, and a template may stop early: with two conversions only
    // the name and the reload flag are used. "%%" takes no argument and leaves one "%", so
    // "p=100%%+n=%s" becomes "p=100%&n=alice".
    const Case cases[] = {
        {L"http://h/u?n=%s+r=%d+t=%d+s=%s", L"http://h/u?n=alice&r=1&t=1700000000&s=4c9c32a3d7449bd8b11c0d26b72c546e"},
        {L"http://h/u?n=%s", L"http://h/u?n=alice"},
        {L"http://h/u?n=%s+r=%d", L"http://h/u?n=alice&r=1"},
        {L"http://h/u?n=%s+r=%d+t=%d", L"http://h/u?n=alice&r=1&t=1700000000"},
        {L"http://h/u?p=100%%+n=%s", L"http://h/u?p=100%&n=alice"},
        {L"http://h/fixed", L"http://h/fixed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameRequestAddress(c.templ, L"alice", TRUE, kTime, kKey), c.address) << c.templ;
}

TEST(GameUrl, AnyOtherConversionGivesNoAddressAndNoRequest)
{
    // The accepted order is %s, %d, %d, %s. So "%s+s=%s" fails at its second conversion, a fifth
    // conversion fails even after four good ones, and so does a lone "%" at the end.
    const wchar_t* templates[] = {
        L"http://h/?a=%x", L"http://h/?n=%ls", L"http://h/?n=%n", L"http://h/?n=%5s", L"http://h/?n=%-s",
        L"http://h/?n=%S", L"http://h/?r=%d+n=%s", L"http://h/?n=%s+s=%s", L"http://h/?n=%s+r=%d+t=%d+s=%s+x=%s",
        L"http://h/?n=%s+r=%d+t=%d+s=%d", L"http://h/?n=%s%", L"http://h/?n=%s+%p", L"%",
    };
    for (const wchar_t* templ : templates) {
        RecordingFetch fetch;
        EXPECT_EQ(BuildGameUrl(L"alice", L"", FALSE, templ, kKey, FixedTime(kTime), fetch.Get()), L"") << templ;
        EXPECT_TRUE(fetch.asked.empty()) << templ;
    }
}

// The inserted "%n%s%d" must be skipped over, so the next conversion read is the template's own
// %d, which takes the 0. The "+" is still there because this function leaves the replacement to a
// later step.
TEST(GameUrl, ArgumentsAreInsertedVerbatim)
{
    // A name that looks like a template is never read as one.
    EXPECT_EQ(FormatUserInfoUrl(L"n=%s+r=%d", L"%n%s%d", 0, kTime, L"sig"), L"n=%n%s%d+r=0");
}

TEST(GameUrl, PlusBecomesAmpersandInTheAddressOnly)
{
    RecordingFetch fetch;
    // The replacement runs over the finished address, so the "+" inside the name changes too:
    // "a+b" arrives as "a&b", while the signature still covers "a+b".
    BuildGameUrl(L"a+b", L"", FALSE, L"http://h/u?n=%s+r=%d+t=%d+s=%s", L"K", FixedTime(kTime), fetch.Get());
    ASSERT_EQ(fetch.asked.size(), 1u);
    // Signed over "a+b1700000000K", before the replacement.
    EXPECT_EQ(fetch.asked[0], L"http://h/u?n=a&b&r=0&t=1700000000&s=b591f1b8dce9a9a1d2c097a3a77d4889");
}

TEST(GameUrl, ReloadFlagAndTime)
{
    RecordingFetch fetch;
    BuildGameUrl(L"alice", L"", FALSE, kTemplate, kKey, FixedTime(kTime), fetch.Get());
    BuildGameUrl(L"alice", L"", TRUE, kTemplate, kKey, FixedTime(kTime), fetch.Get());
    BuildGameUrl(L"alice", L"", TRUE, kTemplate, kKey, FixedTime(kTime), fetch.Get());
    BuildGameUrl(L"alice", L"", TRUE, kTemplate, kKey, FixedTime(kTime + 1), fetch.Get());
    ASSERT_EQ(fetch.asked.size(), 4u);
    EXPECT_NE(fetch.asked[0].find(L"reload=0&"), CString::npos);
    EXPECT_NE(fetch.asked[1].find(L"reload=1&"), CString::npos);
    EXPECT_EQ(fetch.asked[1], fetch.asked[2]); // same second, same address
    EXPECT_NE(fetch.asked[2], fetch.asked[3]);
    // Moving the time by one second has to change both the time field and the signature made from
    // it.
    EXPECT_NE(fetch.asked[3].find(L"time=1700000001&sign=" + GameUrlSignature(L"alice", kTime + 1, kKey)),
              CString::npos);
}

TEST(GameUrl, WithoutAnAccountTheCommandLineAddressIsUsedAsItIs)
{
    RecordingFetch fetch;
    EXPECT_EQ(BuildGameUrl(L"", L"http://h/play?a=1+b=2", FALSE, kTemplate, kKey, FixedTime(kTime), fetch.Get()),
              L"http://h/play?a=1+b=2");
    EXPECT_EQ(BuildGameUrl(L"", L"", TRUE, kTemplate, kKey, FixedTime(kTime), fetch.Get()), L"");
    // The built-in template is empty: no address.
    EXPECT_EQ(BuildGameUrl(L"alice", L"http://h/x", FALSE, L"", kKey, FixedTime(kTime), fetch.Get()), L"");
    // One recorder serves all three calls above, so this shows that none of them made a request.
    EXPECT_TRUE(fetch.asked.empty());
}

TEST(GameUrl, TimeIsTheLow32BitsOfNow)
{
    const auto now = static_cast<long long>(std::time(nullptr));
    const int t = CurrentTime32();
    // Going through unsigned maps a negative int back to its 32-bit value, so the comparison still
    // works once the time no longer fits a signed int. The margin of 2 allows for the clock
    // ticking between the two reads.
    EXPECT_LE(std::llabs(static_cast<long long>(static_cast<unsigned>(t)) - (now & 0xFFFFFFFFll)), 2);
}

// GoogleTest builds a new fixture for each test, so each one counts requests on its own server.
// Members are destroyed in reverse order, so home outlives server.
class FetchUrlTextTest : public ::testing::Test {
protected:
    TempHome home;
    HttpTestServer server;
};

TEST_F(FetchUrlTextTest, SignedRequestReachesTheServerAndItsAnswerIsTheAddress)
{
    server.Serve("/userinfo", "http://game.example/play?session=42\r\n");
    const CString templ = Utf8ToWide(server.Url("/userinfo?name=%s+reload=%d+time=%d+sign=%s"));
    // With no fetcher passed, the default one is used and a real HTTP request goes out.
    const CString url = BuildGameUrl(L"alice", L"", TRUE, templ, kKey, FixedTime(kTime));
    EXPECT_EQ(url, L"http://game.example/play?session=42\r\n"); // used exactly as received
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(server.Targets()[0],
              "/userinfo?name=alice&reload=1&time=1700000000&sign=4c9c32a3d7449bd8b11c0d26b72c546e");

    // A Vietnamese account name goes out as its UTF-8 bytes (percent-encoded on
    // the wire, as a request line must be), signed over the same bytes.
    BuildGameUrl(L"Nguyễn", L"", FALSE, templ, L"k", FixedTime(171234));
    ASSERT_EQ(server.Targets().size(), 2u);
    EXPECT_EQ(server.Targets()[1],
              "/userinfo?name=Nguy%E1%BB%85n&reload=0&time=171234&sign=a29c608c79a3d90ecb9ea9664eb10ae7");
}

TEST_F(FetchUrlTextTest, BadAnswersGiveAClearResult)
{
    server.Serve("/500", "http://game.example/error", 500);
    server.ServeGenerated("/huge", 100u * 1024 * 1024);
    server.CloseMidBody("/cut", "http://game.example/pl", 12);
    server.Serve("/vi", "http://game.example/?n=Ngh\xe1\xbb\x87");

    EXPECT_EQ(FetchUrlText(Utf8ToWide(server.Url("/500"))), L"http://game.example/error"); // any body counts
    EXPECT_EQ(FetchUrlText(Utf8ToWide(server.Url("/huge"))), L"");
    EXPECT_EQ(FetchUrlText(Utf8ToWide(server.Url("/cut"))), L"http://game."); // what had arrived
    EXPECT_EQ(FetchUrlText(Utf8ToWide(server.Url("/vi"))), L"http://game.example/?n=Nghệ");
    for (const wchar_t* bad : {L"", L"ftp://127.0.0.1/x", L"not an address", L"file:///etc/hostname"})
        EXPECT_EQ(FetchUrlText(bad), L"") << bad;
    // Four requests for four served paths: the failed fetches were not repeated, and the bad
    // addresses added nothing here.
    EXPECT_EQ(server.Targets().size(), 4u);
}

TEST_F(FetchUrlTextTest, SilentServerRunsIntoTheTimeLimit)
{
    server.Stall("/silent");
    // A steady clock keeps the measured span right if the system time is changed during the wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchUrlText(Utf8ToWide(server.Url("/silent"))), L"");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(14));
    EXPECT_LT(took, std::chrono::seconds(25));
}

TEST_F(FetchUrlTextTest, HttpsWithoutAValidCertificateGivesNothing)
{
    orv::test::TlsTestServer tls(home.Root());
    // Without this check a server that never started would also give an empty text, and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(tls.Running()) << "openssl s_server did not start";
    EXPECT_EQ(FetchUrlText(Utf8ToWide(tls.Url("/"))), L"");
}
