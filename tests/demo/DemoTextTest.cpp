/*
 * Pins down the text helpers that take in form data, write values into addresses, HTML and logs,
 * and fill templates. The tests share no state and compare literal inputs with exact results,
 * mostly at the edges: broken escapes, invalid UTF-8, numbers with stray characters and
 * placeholders without a value.
 */
#include <gtest/gtest.h>

#include "demo/DemoText.h"

using namespace orv::demo;

TEST(DemoText, FormDecoding)
{
    EXPECT_EQ(UrlDecode("a%20b+c", true), "a b c");
    // The second argument decides whether a plus sign means a blank; percent escapes are decoded
    // either way.
    EXPECT_EQ(UrlDecode("a%20b+c", false), "a b+c");
    EXPECT_EQ(UrlDecode("Nguy%E1%BB%85n", true), "Nguyễn");
    // Malformed escapes stay as written.
    EXPECT_EQ(UrlDecode("100%", true), "100%");
    // Neither a non-hex pair nor a single digit at the end counts as an escape.
    EXPECT_EQ(UrlDecode("%zz%4", true), "%zz%4");
    // The explicit length is needed because the expected string begins with a NUL byte, which
    // would otherwise end the literal.
    EXPECT_EQ(UrlDecode("%00x", true), std::string("\0x", 2));

    // Covers a repeated name, an empty piece between two ampersands and a name without a value.
    // The escaped & and = in x must be decoded after splitting, or they would act as separators.
    // FormValue gives "" both for flag and for a missing name.
    const FormFields fields = ParseForm("acc=Minh&pw=demo&&flag&acc=second&x=%26y%3Dz");
    EXPECT_EQ(FormValue(fields, "acc"), "Minh");  // the first one counts
    EXPECT_EQ(FormValue(fields, "pw"), "demo");
    EXPECT_EQ(FormValue(fields, "flag"), "");
    EXPECT_EQ(FormValue(fields, "x"), "&y=z");
    EXPECT_EQ(FormValue(fields, "missing"), "");
}

TEST(DemoText, EscapingForAddressesHtmlAndLogs)
{
    EXPECT_EQ(UrlEncode("Minh_1.2-3~"), "Minh_1.2-3~");
    EXPECT_EQ(UrlEncode("a&server=S2 x"), "a%26server%3DS2%20x");
    EXPECT_EQ(UrlEncode("ễ"), "%E1%BB%85");
    EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // A line feed must not start a new log line, and the backslash is escaped too, so text that
    // already contains \x0A cannot pass for an escaped byte.
    EXPECT_EQ(ForLog("ok\nGET /forged 200"), "ok\\x0AGET /forged 200");
    EXPECT_EQ(ForLog("a\\b"), "a\\x5Cb");
    EXPECT_EQ(ForLog(std::string(100, 'x'), 10), std::string(10, 'x') + "...");
}

TEST(DemoText, Utf8Validation)
{
    EXPECT_TRUE(IsValidUtf8("Nguyễn Văn A"));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x9A\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xE1\xBA"));          // cut short
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
    EXPECT_FALSE(IsValidUtf8("a\xFF"));
}

TEST(DemoText, StrictDecimals)
{
    EXPECT_EQ(ParseDecimal("1797800000"), 1797800000);
    EXPECT_EQ(ParseDecimal("-5"), -5);
    // The whole string has to be a number: no blanks, plus sign or trailing text. The last entry
    // has 19 nines, more than a signed 64-bit integer can hold.
    for (const char* bad : { "", "-", "+5", " 5", "5 ", "5x", "0x10", "9999999999999999999" })
        EXPECT_FALSE(ParseDecimal(bad)) << '"' << bad << '"';
}

TEST(DemoText, TemplatesAreFilledInOnePass)
{
    // The value of ACC looks like a placeholder itself. It has to come out as literal {{KEY}},
    // since a second pass would put the value of KEY into the page.
    const TemplateVars vars = { { "ACC", "{{KEY}}" }, { "KEY", "secret" } };
    EXPECT_EQ(RenderTemplate("Hi {{ACC}}, {{UNKNOWN}} {{ACC}}", vars), "Hi {{KEY}}, {{UNKNOWN}} {{KEY}}");
    EXPECT_EQ(RenderTemplate("open {{ACC", vars), "open {{ACC");
    EXPECT_EQ(RenderTemplate("", vars), "");
}
