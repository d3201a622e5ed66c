/*
 * Checks how ClientConfig reads its XML document, held as resource 400, and how its single shared
 * store is created, saved and destroyed. Some tests go through Instance() and the getters. Others
 * register a document of their own and read one attribute from a separate object. Resource
 * overrides, environment inputs and the shared store outlive a test, so the fixture resets them
 * around each one.
 */
#include <gtest/gtest.h>

#include <cwctype>

#include "config/ClientConfig.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "tests/support/TestHome.h"

using namespace orv::test;

namespace {

class ClientConfigTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ClientConfig::DestroyInstance();
        // Replaces any callback a test installed, since it may hold references to locals of a test
        // body that has already returned.
        ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(m_home.Root() + "/no-such-program"), {}});
        orv::ResetResourceOverrides();
    }
    void SetUp() override { ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(m_home.Root() + "/no-such-program"), {}}); }

    // Loads into a local object, so the shared store is neither created nor changed. Registering
    // again under the same number replaces the previous document, which lets one test call this
    // repeatedly.
    static CString Read(const std::string& document, const char* name)
    {
        orv::RegisterResource("XML", 400, document);
        ClientConfig config;
        config.LoadDocument();
        return config.GetAttribute(name);
    }

    // Destroyed after TearDown has run, so the store is saved while the test home still exists.
    ScopedTestHome m_home;
};

// Starts with the UTF-8 byte order mark, so documents built on it also check that the mark is
// skipped.
const std::string kDecl = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

} // namespace

TEST_F(ClientConfigTest, BuiltInDocumentCarriesTheClientsValuesInOrder)
{
    ClientConfig* config = ClientConfig::Instance();
    const char* const order[] = {"userClientAbout", "skinDir", "paymentUrl", "bbsUrl", "gwUrl", "kfUrl",
                                 "userInfoUrl", "userInfoApi", "homeUrl", "configParam", "loginCheck", "gameCheck",
                                 "runPlugin", "startUpUrl", "installUrl", "imClass", "quitTip", "infoPath", "pwKey",
                                 "tipClass", "gwLink"};
    const TiXmlElement* root = config->m_doc.FirstChildElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "CLIENTCONFIG");
    const TiXmlElement* element = root->FirstChildElement();
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Value(), "CONFIG");
    const TiXmlAttribute* attribute = element->FirstAttribute();
    for (const char* name : order) {
        ASSERT_NE(attribute, nullptr) << name;
        EXPECT_STREQ(attribute->Name(), name);
        attribute = attribute->Next();
    }
    // Nothing may follow the last listed name, so an attribute added to the built-in document must
    // be added to the list as well.
    EXPECT_EQ(attribute, nullptr);

    // The expected addresses use ORVESSA_DEMO_PORT, so the built-in document has to carry the same
    // port.
    const CString site = L"http://127.0.0.1:" + std::to_wstring(ORVESSA_DEMO_PORT);
    EXPECT_EQ(config->GetUserClientAbout(), L"Orvessa");
    EXPECT_EQ(config->GetHomeUrl(), site + L"/login/");
    EXPECT_EQ(config->GetGwUrl(), site + L"/");
    EXPECT_EQ(config->GetPaymentUrl(), site + L"/pay/");
    EXPECT_EQ(config->GetBbsUrl(), site + L"/forum/");
    EXPECT_EQ(config->GetKfUrl(), site + L"/support/");
    EXPECT_EQ(config->GetGameCheck(), L"user/play/");
    // A single blank is kept as the value and is not the same as empty.
    EXPECT_EQ(config->GetRunPlugin(), L" ");
    EXPECT_EQ(config->GetAttribute("startUpUrl"), L" ");
    EXPECT_EQ(config->GetAttribute("imClass"), L"KOVA_CLASS");
    EXPECT_EQ(config->GetQuitTip(), L"Thoát khỏi trò chơi");
    EXPECT_EQ(config->GetGwLink(), L"Trang chủ Orvessa");
    EXPECT_EQ(config->GetConfigParam(), L"");
    EXPECT_EQ(config->GetLoginCheck(), L"");
    EXPECT_EQ(config->GetUserInfoUrl(), L"");
    EXPECT_EQ(config->GetCache(), L"");
    // Not in the list above, so an absent attribute reads the same as configParam, which is
    // present but empty.
    EXPECT_EQ(config->GetAttribute("noRename"), L"");
    // Checked by its form alone: 21 characters, each a letter or digit.
    const CString key = config->GetPwKey();
    EXPECT_EQ(key.size(), 21u);
    for (wchar_t c : key) EXPECT_TRUE(std::iswalnum(wint_t(c))) << int(c);
    EXPECT_EQ(GetClientTitle(), L"Orvessa Ver 1.0.0.1");
}

TEST_F(ClientConfigTest, ValuesAreFoundByPositionAndNameAsWritten)
{
    struct Case {
        const char* what;
        // A std::string because one case holds a NUL. Its length is given as 26, for 17 characters
        // of markup, the NUL, 7 characters after it and the literal's own closing NUL. Without the
        // length, the string would end at the first NUL and the case would test nothing.
        std::string document;
        const char* name;
        CString expected;
    };
    // The value comes from the first child element of the root, whatever either is called: in
    // <A><B homeUrl="h"/><CONFIG homeUrl="no"/></A> it is h. If that element lacks the attribute,
    // later ones are not searched. Values keep their blanks, but CR LF and a lone CR each become
    // one line feed, and a byte that is not valid UTF-8 becomes U+FFFD. Text that cannot be parsed
    // reads as empty.
    const Case cases[] = {
        {"absent attribute", "<CLIENTCONFIG><CONFIG homeUrl=\"h\"/></CLIENTCONFIG>", "bbsUrl", L""},
        {"one blank stays", "<CLIENTCONFIG><CONFIG runPlugin=\" \"/></CLIENTCONFIG>", "runPlugin", L" "},
        {"untrimmed", "<CLIENTCONFIG><CONFIG kfUrl=\"  x \"/></CLIENTCONFIG>", "kfUrl", L"  x "},
        {"other element names", "<A><B homeUrl=\"h\"/><CONFIG homeUrl=\"no\"/></A>", "homeUrl", L"h"},
        {"first child only", "<A><B/><CONFIG homeUrl=\"no\"/></A>", "homeUrl", L""},
        {"root attributes do not count", "<A homeUrl=\"no\"/>", "homeUrl", L""},
        {"comment and instruction first", kDecl + "<!-- built in --><?pi x?>\n<A>text<B homeUrl=\"h\"/></A>", "homeUrl", L"h"},
        {"names are case-sensitive", "<A><B HomeUrl=\"h\"/></A>", "homeUrl", L""},
        {"Vietnamese", kDecl + "<A><B quitTip=\"Thoát khỏi trò chơi\"/></A>", "quitTip", L"Thoát khỏi trò chơi"},
        {"character reference", kDecl + "<A><B t=\"&#x1EA1;&amp;\"/></A>", "t", L"ạ&"},
        {"invalid UTF-8", kDecl + "<A><B t=\"a\xFF" "b\"/></A>", "t", L"a\uFFFDb"},
        {"CR LF and lone CR", "<A>\r\n<B t=\"1\r\n2\r3\"/>\r</A>", "t", L"1\n2\n3"},
        {"text ends at a NUL", std::string("<A><B t=\"1\"/></A>\0<broken", 26), "t", L"1"},
        {"empty value", "<A><B t=\"\"/></A>", "t", L""},
        {"not a document", "plain text", "t", L""},
        {"cut short", "<A><B t=\"1\"", "t", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.document, c.name), c.expected);
    }
}

TEST_F(ClientConfigTest, AMissingOrEmptyDocumentReadsEmpty)
{
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "missing" : "empty");
        if (hidden)
            orv::HideResource("XML", 400);
        else
            orv::RegisterResource("XML", 400, std::string());
        ClientConfig* config = ClientConfig::Instance();
        EXPECT_EQ(config->GetUserClientAbout(), L"");
        EXPECT_EQ(config->GetHomeUrl(), L"");
        EXPECT_EQ(config->GetPwKey(), L"");
        // The version is appended even to an empty name, which leaves the leading blank.
        EXPECT_EQ(GetClientTitle(), L" Ver 1.0.0.1");
        // The settings still have a key of their own, under the empty product name.
        EXPECT_EQ(config->m_strRegKey, L"SOFTWARE\\Lunvale\\");
        // Without this the second pass would get the store already loaded in the first and never
        // read the empty document.
        ClientConfig::DestroyInstance();
    }
}

TEST_F(ClientConfigTest, InstanceDuringLoadIsTheSameStoreAndDoesNotLoadAgain)
{
    int calls = 0;
    ClientConfig* seen = nullptr;
    CString keyDuringLoad;
    ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(m_home.Root() + "/no-such-program"), [&] {
                                            ++calls;
                                            // Runs while the outer Instance() call is still
                                            // loading. The store must already be reachable by
                                            // then, or this call would start another load.
                                            seen = ClientConfig::Instance();
                                            keyDuringLoad = seen->m_strRegKey;
                                            return 2;
                                        }});
    // The engine version is asked for once, while the features are written.
    ClientConfig* config = ClientConfig::Instance();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, config);
    // The key is built from the product name in the document, so the document has to be read
    // before the engine version is asked for.
    EXPECT_EQ(keyDuringLoad, L"SOFTWARE\\Lunvale\\Orvessa");
    EXPECT_EQ(ClientConfig::Instance(), config);
    // A later Instance() call returns the finished store and does not run the callback again.
    EXPECT_EQ(calls, 1);
}

TEST_F(ClientConfigTest, DestroyingTheStoreSavesItsSettingsAndAllowsANewOne)
{
    ClientConfig* config = ClientConfig::Instance();
    config->m_nAlwaysTop = 1;
    ClientConfig::DestroyInstance();
    ClientConfig* again = ClientConfig::Instance();
    // Read by a new store, so the value can only have come from what the first one saved.
    EXPECT_EQ(again->m_nAlwaysTop, 1);
}

TEST_F(ClientConfigTest, TheDocumentEndsAtItsFirstNulEvenInsideACharacter)
{
    // A UTF-8 lead byte just before the NUL: the parser must not step over
    // the NUL into what follows it (nor, without it, past the buffer).
    const std::string document = kDecl + "<CLIENTCONFIG><CONFIG homeUrl=\"http://h/\xE7" + std::string(1, '\0') +
                                 "ZZ\" gameCheck=\"beyond\"/></CLIENTCONFIG>";
    // The byte E7 announces a three-byte character. A parser that trusted it would skip the NUL
    // and the first Z, then go on to find gameCheck.
    EXPECT_EQ(Read(document, "gameCheck"), L"");
    // The NUL falls inside this value, so the check is only that nothing from behind it got in,
    // not what the cut value reads as.
    EXPECT_EQ(Read(document, "homeUrl").find(L'Z'), CString::npos);
    // A document that simply stops inside a character reads as far as it is whole.
    EXPECT_EQ(Read(kDecl + "<CLIENTCONFIG><CONFIG gwUrl=\"http://h/\"/><X a=\"\xF0\x9F", "gwUrl"), L"http://h/");
}
