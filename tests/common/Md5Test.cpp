/*
 * Compares Md5Hex with known digests for short texts, for lengths around the padding edges and for
 * null data, then feeds CMd5 in pieces to show that the split does not change the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/Md5.h"

TEST(Md5Hex, Rfc1321TestSuite)
{
    struct Case { const char* input; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        char out[33];
        // Filled with a non-zero byte so that the comparison fails if Md5Hex does not write the
        // closing NUL after its 32 digits.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(Md5Hex(c.input, std::strlen(c.input), out), 0);
        EXPECT_STREQ(out, c.digest) << '"' << c.input << '"';
    }
}

TEST(Md5Hex, PaddingBoundaries)
{
    // Lengths around the 56- and 64-byte edges of the padding, checked
    // against md5sum of the same runs of 'a'.
    struct Case { std::size_t length; const char* digest; };
    // Padding adds one byte and an 8-byte length. 55 + 1 + 8 is exactly one 64-byte block, while
    // 56 bytes already need a second.
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
        {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const auto& c : cases) {
        const std::string input(c.length, 'a');
        char out[33];
        ASSERT_EQ(Md5Hex(input.data(), input.size(), out), 0);
        EXPECT_STREQ(out, c.digest) << c.length;
    }
}

TEST(Md5Hex, NullDataWritesNothing)
{
    char out[33] = "unchanged";
    // Null data with a length above zero returns 1 and must leave the caller's buffer as it was.
    EXPECT_EQ(Md5Hex(nullptr, 3, out), 1);
    EXPECT_STREQ(out, "unchanged");
}

TEST(Md5Hex, IncrementalMatchesWhole)
{
    const std::string text = "The quick brown fox jumps over the lazy dog, then once more for a longer message.";
    orv::CMd5 md5;
    // The text has 81 bytes, so the last piece has 4. The piece starting at 63 crosses the 64-byte
    // block edge.
    for (std::size_t i = 0; i < text.size(); i += 7) md5.Update(text.data() + i, std::min<std::size_t>(7, text.size() - i));
    unsigned char digest[16];
    md5.Final(digest);
    char hex[33] = {};
    // Each call writes two digits and a NUL that the next call overwrites. The last NUL lands in
    // hex[32].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
    char whole[33];
    Md5Hex(text.data(), text.size(), whole);
    EXPECT_STREQ(hex, whole);
}
