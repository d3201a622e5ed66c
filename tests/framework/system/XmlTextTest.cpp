#include <gtest/gtest.h>

#include <string>

#include "framework/system/XmlText.h"
#include "tests/support/TempHome.h"

using orv::test::TempHome;

namespace {

std::string Printed(const TiXmlDocument& doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

} // namespace

TEST(XmlText, NothingBeyondTheTextIsEverParsed)
{
    // The text stops right after a lead byte that announces three bytes; the
    // buffer it is a view of goes on. TinyXML alone would step over the end
    // and parse "ZZ" and the attribute b as well.
    const std::string buffer = kUtf8Decl + "<a v=\"x\xE7" + "ZZ\" b=\"beyond\"/>";
    const std::string_view text(buffer.data(), buffer.find("ZZ"));
    TiXmlDocument doc;
    orv::ParseXmlText(doc, text, TIXML_DEFAULT_ENCODING);
    EXPECT_TRUE(doc.Error());
    EXPECT_EQ(Printed(doc).find("beyond"), std::string::npos);

    // The same with a NUL inside the text: it ends there.
    const std::string withNul = kUtf8Decl + "<a v=\"x\xE7" + std::string(1, '\0') + "ZZ\" b=\"beyond\"/>";
    TiXmlDocument second;
    orv::ParseXmlText(second, withNul, TIXML_DEFAULT_ENCODING);
    EXPECT_TRUE(second.Error());
    EXPECT_EQ(Printed(second).find("beyond"), std::string::npos);

    // Whole text parses as it always did.
    TiXmlDocument whole;
    orv::ParseXmlText(whole, kUtf8Decl + "<a v=\"x\xC3\xA9\"/>", TIXML_DEFAULT_ENCODING);
    ASSERT_FALSE(whole.Error());
    EXPECT_STREQ(whole.RootElement()->Attribute("v"), "x\xC3\xA9");
}

TEST(XmlText, FilesLoadAsTheLibrarysOwnLoaderLoadsThem)
{
    TempHome home;
    const std::string cases[] = {
        "<U><CLIENT version=\"1.0.0.2\" url=\"http://h/p?a=1&amp;b=2\"/></U>",
        "\xEF\xBB\xBF" + kUtf8Decl + "\r\n<U>\r\n  <CLIENT version=\"1\"\r\n url=\"a\rb\"/>\r\n</U>\r\n",
        "<?xml version=\"1.0\"?>\r<!-- note -->\r<U x=\"\xE1\xBB\xA7\">text\r\n\r\nmore</U>",
        "<U><CLIENT", // broken
    };
    int n = 0;
    for (const std::string& text : cases) {
        const std::string path = home.Path("f" + std::to_string(++n) + ".xml");
        TempHome::WriteFile(path, text);
        TiXmlDocument expected, loaded;
        const bool expectedOk = expected.LoadFile(path.c_str());
        EXPECT_EQ(orv::LoadXmlFile(loaded, path), expectedOk) << text;
        EXPECT_EQ(Printed(loaded), Printed(expected)) << text;
    }
    TiXmlDocument doc;
    TempHome::WriteFile(home.Path("empty.xml"), "");
    EXPECT_FALSE(orv::LoadXmlFile(doc, home.Path("empty.xml")));
    EXPECT_FALSE(orv::LoadXmlFile(doc, home.Path("missing.xml")));
}
