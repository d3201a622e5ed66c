/*
 * Checks the text form of a settings tree in both directions: Serialize writes a tree and Parse
 * must read back an equal one, or return nothing for text it does not accept. Fixed examples cover
 * awkward bytes, lookup without regard to case, hand-written layout and refused input. The last
 * test edits a valid text at random and requires that whatever still parses survives another
 * round. Everything happens on strings in memory.
 */
#include <gtest/gtest.h>

#include <random>

#include "framework/system/Registry.h"
#include "framework/system/SettingsTree.h"

using namespace orv;

namespace {

// RegStringBytes adds the terminating NUL, so the broken string shapes below are spelled out as
// bytes instead.
RegValue Sz(std::wstring_view text, DWORD type = REG_SZ) { return {type, RegStringBytes(text)}; }

} // namespace

TEST(SettingsTree, AwkwardNamesAndTextsSurviveTheFileForm)
{
    SettingsTree tree;
    // A key without values has to be written too, or it would be lost on reading back.
    tree.CreateKey(L"Empty\\Key");
    const std::wstring key = L"SOFTWARE\\Lunvale\\Trang chủ \"x\"";
    tree.SetValue(key, L"", Sz(L"default value"));
    tree.SetValue(key, L"quote\"back\\slash", Sz(L"line\nbreak\ttab\rcr"));
    tree.SetValue(key, L"  leading blanks", Sz(L"  text with \x01 control and \x7f del"));
    // The length is given because a plain literal would end at the NUL inside. With the terminator
    // this makes four units, 8 bytes.
    tree.SetValue(key, L"embedded", Sz(std::wstring(L"a\0b", 3)));
    tree.SetValue(key, L"Thoát khỏi", Sz(L"Thoát khỏi trò chơi 🎮", REG_EXPAND_SZ));
    // The largest value must be written as 4294967295, not as -1.
    tree.SetValue(key, L"dword", {REG_DWORD, {0xff, 0xff, 0xff, 0xff}});
    tree.SetValue(key, L"binary", {REG_BINARY, {0x00, 0x10, 0xab}});
    tree.SetValue(key, L"empty binary", {REG_BINARY, {}});
    // Shapes that are not plain values of their type are kept byte for byte.
    tree.SetValue(key, L"sz without NUL", {REG_SZ, {'a', 0, 'b', 0}});
    // Three bytes are not a whole number of 16-bit units.
    tree.SetValue(key, L"sz odd length", {REG_SZ, {'a', 0, 0}});
    // 0xD800 without its second half has no valid UTF-8 form, so it cannot be written as ordinary
    // quoted text.
    tree.SetValue(key, L"lone surrogate", {REG_SZ, {0x00, 0xD8, 0, 0}});
    // Written as a number this would come back with four bytes instead of two.
    tree.SetValue(key, L"short dword", {REG_DWORD, {1, 2}});
    tree.SetValue(key, L"other type", {7, {'x', 0, 0, 0}});

    const std::string text = tree.Serialize();
    EXPECT_EQ(text.rfind("orvessa-settings 1\n", 0), 0u);
    EXPECT_NE(text.find("expand_sz \"Thoát khỏi\" \"Thoát khỏi trò chơi 🎮\""), std::string::npos) << text;
    EXPECT_NE(text.find("dword \"dword\" 4294967295"), std::string::npos) << text;
    // Newline is the one control character allowed in the file. The cast matters where char is
    // signed: the UTF-8 byte 0xC3 would be -61 and fail the comparison.
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    auto back = SettingsTree::Parse(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_TRUE(*back == tree);
    EXPECT_TRUE(back->HasKey(L"empty\\KEY"));
    ASSERT_NE(back->FindValue(key, L"EMBEDDED"), nullptr);
    EXPECT_EQ(back->FindValue(key, L"embedded")->data, RegStringBytes(std::wstring(L"a\0b", 3)));
}

TEST(SettingsTree, KeyPathsAndNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    SettingsTree tree;
    EXPECT_TRUE(tree.CreateKey(L"SOFTWARE\\Lunvale\\Orvessa"));
    // Doubled and trailing separators are ignored, so this names the existing key and nothing is
    // created.
    EXPECT_FALSE(tree.CreateKey(L"software\\\\LUNVALE\\orvessa\\"));
    EXPECT_TRUE(tree.HasKey(L"Software\\lunvale"));
    // The empty path is the root, which needs no creating.
    EXPECT_TRUE(tree.HasKey(L""));
    EXPECT_FALSE(tree.HasKey(L"Software\\Lunvale\\Other"));
    tree.SetValue(L"software\\lunvale\\orvessa", L"UseHotKey", Sz(L"1"));
    tree.SetValue(L"SOFTWARE\\LUNVALE\\ORVESSA", L"USEHOTKEY", Sz(L"2"));
    // Case is ignored beyond ASCII too: the lookup below uses the lower-case đ.
    tree.SetValue(L"SOFTWARE\\LUNVALE\\ORVESSA", L"Đường", Sz(L"x"));
    ASSERT_NE(tree.FindValue(L"Software\\Lunvale\\Orvessa", L"usehotkey"), nullptr);
    EXPECT_EQ(*tree.FindValue(L"Software\\Lunvale\\Orvessa", L"usehotkey"), Sz(L"2"));
    EXPECT_NE(tree.FindValue(L"Software\\Lunvale\\Orvessa", L"đường"), nullptr);
    const std::string text = tree.Serialize();
    EXPECT_NE(text.find("key \"SOFTWARE\\\\Lunvale\\\\Orvessa\""), std::string::npos) << text;
    EXPECT_NE(text.find("sz \"UseHotKey\" \"2\""), std::string::npos) << text;
}

TEST(SettingsTree, AcceptsCommentsBlankLinesAndCarriageReturns)
{
    // Comments and blank lines may come before the header, a comment may be indented, and fields
    // may be parted by several blanks or a tab.
    const auto tree = SettingsTree::Parse("# written by hand\r\n\r\norvessa-settings 1\r\n\r\n"
                                          "key \"A\"\r\n  # note\r\nsz  \"v\"\t\"1\"\r\ndword \"d\" 0\r\n");
    ASSERT_TRUE(tree.has_value());
    ASSERT_NE(tree->FindValue(L"a", L"V"), nullptr);
    EXPECT_EQ(*tree->FindValue(L"a", L"V"), Sz(L"1"));
    EXPECT_EQ(tree->FindValue(L"a", L"d")->data, (std::vector<BYTE> {0, 0, 0, 0}));
    // Empty text counts as an empty tree, while text with only a comment is refused for its
    // missing header in the next test.
    EXPECT_TRUE(SettingsTree::Parse("").has_value());
    EXPECT_TRUE(SettingsTree::Parse("\n\n").has_value());
}

TEST(SettingsTree, RejectsWhatItDoesNotUnderstand)
{
    // One bad line refuses the whole text, even after good ones. Numbers must be plain decimal
    // within 32 bits: 4294967296 is one too large, and 01 has a leading zero. Binary data needs
    // pairs of hex digits, so "abc" fails on its odd length.
    const char* const bad[] = {
        "key \"A\"\n",                                    // no header
        "# only a comment\n",                             // no header
        "orvessa-settings 2\nkey \"A\"\n",                // a newer version
        "orvessa-settings 1 \n",                          // header with extra text
        "orvessa-settings 1\nsz \"v\" \"1\"\n",           // value before any key
        "orvessa-settings 1\nkey \"A\"\nmulti_sz \"v\" \"1\"\n",
        "orvessa-settings 1\nkey A\n",                    // unquoted path
        "orvessa-settings 1\nkey \"A\" \"B\"\n",          // extra field
        "orvessa-settings 1\nkey \"A\nsz \"v\" \"1\"\n",  // unterminated quote
        "orvessa-settings 1\nkey \"A\"\nsz \"v\" \"\\q\"\n",
        "orvessa-settings 1\nkey \"A\"\nsz \"v\" \"\\x4\"\n",
        "orvessa-settings 1\nkey \"A\"\nsz \"v\" \"a\tb\"\n", // raw control character
        "orvessa-settings 1\nkey \"A\"\nsz \"v\" \"\xC3\x28\"\n", // invalid UTF-8
        "orvessa-settings 1\nkey \"A\"\nsz \"v\"\"1\"\n",
        "orvessa-settings 1\nkey \"A\"\nsz \"v\"\n",
        "orvessa-settings 1\nkey \"A\"\ndword \"d\" 4294967296\n",
        "orvessa-settings 1\nkey \"A\"\ndword \"d\" -1\n",
        "orvessa-settings 1\nkey \"A\"\ndword \"d\" 01\n",
        "orvessa-settings 1\nkey \"A\"\ndword \"d\" \"1\"\n",
        "orvessa-settings 1\nkey \"A\"\nbinary \"b\" \"0g\"\n",
        "orvessa-settings 1\nkey \"A\"\nbinary \"b\" \"abc\"\n",
        "orvessa-settings 1\nkey \"A\"\nraw x \"b\" \"00\"\n",
        "orvessa-settings 1\nkey \"A\"\n\"sz\" \"v\" \"1\"\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SettingsTree::Parse(text).has_value());
    }
}

// Mutated files never crash the reader, and whatever it accepts writes back
// to a file that reads as the same tree.
TEST(SettingsTree, MutatedFilesReadConsistently)
{
    // The seed holds plain and escaped text, a number and a value of another type, so edits reach
    // different kinds of line.
    SettingsTree seed;
    seed.SetValue(L"SOFTWARE\\Lunvale\\Orvessa", L"UseHotKey", Sz(L"0"));
    seed.SetValue(L"SOFTWARE\\Lunvale\\Orvessa", L"PID", Sz(L"a \"b\" \\ c\n"));
    seed.SetValue(L"X", L"d", {REG_DWORD, {1, 0, 0, 0}});
    seed.SetValue(L"X", L"r", {9, {1, 2, 3}});
    const std::string base = seed.Serialize();
    // A fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 random(20260101);
    // Mixes syntax characters, letters and digits of the format, a control byte, and bytes that
    // form valid or broken UTF-8.
    const char alphabet[] = "\"\\ \n\tx0azsdkey#\x01\xC3\xA1\xFF";
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        const int edits = 1 + int(random() % 4);
        // The check for empty text protects the remainder by its size below from dividing by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
            // The 1 taken off leaves out the literal's terminating NUL.
            case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: text.erase(at, 1 + random() % 3); break;
            default: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
            }
        }
        auto tree = SettingsTree::Parse(text);
        if (!tree) continue;
        ++accepted;
        // Compared with the parsed tree and not the seed, because an edit may well have changed a
        // value.
        auto again = SettingsTree::Parse(tree->Serialize());
        ASSERT_TRUE(again.has_value()) << text;
        ASSERT_TRUE(*again == *tree) << text;
    }
    // If every edited text were refused, the checks in the loop would never run and the test would
    // prove nothing.
    EXPECT_GT(accepted, 0);
}
