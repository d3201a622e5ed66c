/*
 * These cases fix the rules of the text helpers: conversion between UTF-8 and wide strings,
 * reading of leading integers, and case folding.
 */
#include <gtest/gtest.h>

#include "framework/core/Text.h"

using namespace orv;

TEST(Text, Utf8RoundTripOfVietnamese)
{
    const std::string utf8 = "Khởi tạo tài nguyên thất bại.";
    const std::wstring wide = Utf8ToWide(utf8);
    EXPECT_EQ(wide, L"Khởi tạo tài nguyên thất bại.");
    EXPECT_EQ(WideToUtf8(wide), utf8);
}

TEST(Text, InvalidUtf8BecomesReplacementCharacters)
{
    // The literal is split because a hex escape takes in every hex digit after it, and b is one.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFD" L"b");
    EXPECT_EQ(Utf8ToWide("\xE1\xBA"), L"\uFFFD");      // truncated sequence
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\uFFFD");      // overlong form
}

TEST(Text, NumberReadersFollowTheRuntimeRules)
{
    // The scanned flag separates "no number" from a real zero, since Atoi gives 0 for both. The
    // last text is 2^32 + 1, which wraps to 1.
    struct Case { const char* text; int atoi; bool scanned; };
    const Case cases[] = {
        {"12", 12, true},      {" 12abc", 12, true}, {"\t-7", -7, true}, {"+3", 3, true},
        {"abc", 0, false},     {"", 0, false},       {"-", 0, false},    {" +x", 0, false},
        {"4294967297", 1, true}, // wraps as a 32-bit int
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Atoi(c.text), c.atoi);
        EXPECT_EQ(Wtoi(Utf8ToWide(c.text)), c.atoi);
        EXPECT_EQ(ScanInt(c.text).has_value(), c.scanned);
        if (c.scanned) {
            EXPECT_EQ(*ScanInt(c.text), c.atoi);
        }
    }
}

TEST(Text, CaseFoldingTouchesAsciiLettersOnly)
{
    // Đ has a lower-case form but must stay as it is.
    EXPECT_EQ(LowerAscii(L"APP://MiniMize|Đ"), L"app://minimize|Đ");
    EXPECT_TRUE(EqualsNoCase(L"Close", L"close"));
    EXPECT_FALSE(EqualsNoCase(L"Close", L"closed"));
}
