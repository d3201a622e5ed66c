/*
 * Checks MinisignSigner against libsodium itself: a signature made with the demo secret key has to
 * verify with the matching public key. The helpers split key and signature files into lines and
 * convert their Base64 parts, so the tests can look at single bytes or build damaged keys. The
 * remaining tests cover keys that must be refused and trusted comments that must not spill onto
 * another line. The key paths come from macros set by the build.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sodium.h>
#include <string>
#include <vector>

#include "demo/MinisignSigner.h"

using orv::demo::MinisignSigner;

namespace {

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A final line feed adds no empty line, so "a\nb\n" gives two entries. Without one, lf is npos,
// and the oversized count makes substr take the rest.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        lines.push_back(text.substr(pos, lf - pos));
        if (lf == std::string::npos)
            break;
        pos = lf + 1;
    }
    return lines;
}

std::vector<unsigned char> Base64(const std::string& text)
{
    // Decoded data is shorter than its Base64 text, so the text's length is room enough; size then
    // holds the real count. With a null end pointer, libsodium also fails on trailing characters
    // it cannot decode, and the result is empty.
    std::vector<unsigned char> out(text.size());
    std::size_t size = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(size);
    return out;
}

std::string ToBase64(const std::vector<unsigned char>& bytes)
{
    // The encoded length includes the terminating NUL, which the resize below removes again.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

// The demo secret key with one byte of its decoded form changed.
std::string AlteredKey(std::size_t index, unsigned char value)
{
    const auto lines = Lines(ReadFile(ORVESSA_DEMO_TEST_SECRET_KEY));
    auto key = Base64(lines.at(1));
    key.at(index) = value;
    return lines.at(0) + "\n" + ToBase64(key) + "\n";
}

}

TEST(DemoMinisignSigner, SignaturesCheckAgainstTheDemoPublicKey)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
    ASSERT_GE(sodium_init(), 0);
    MinisignSigner signer;
    std::string error;
    ASSERT_TRUE(signer.LoadSecretKeyFile(ORVESSA_DEMO_TEST_SECRET_KEY, &error)) << error;

    const auto publicLines = Lines(ReadFile(ORVESSA_DEMO_TEST_PUBLIC_KEY));
    const auto publicKey = Base64(publicLines.at(1));
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, which
    // therefore starts at offset 10.
    ASSERT_EQ(publicKey.size(), 42u);
    EXPECT_EQ(publicLines.at(0), "untrusted comment: minisign public key " + signer.KeyId());

    const std::string message = "#!/bin/sh\necho hi\n";
    const auto lines = Lines(signer.Sign(message, "version:1.0.0.2"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("untrusted comment: ", 0), 0u);
    EXPECT_EQ(lines[2], "trusted comment: version:1.0.0.2");
    const auto signature = Base64(lines[1]);
    const auto global = Base64(lines[3]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature. The second
    // signature is bare, hence 64.
    ASSERT_EQ(signature.size(), 74u);
    ASSERT_EQ(global.size(), 64u);
    EXPECT_EQ(signature[0], 'E');
    EXPECT_EQ(signature[1], 'D');
    EXPECT_TRUE(std::equal(signature.begin() + 2, signature.begin() + 10, publicKey.begin() + 2));  // key id

    // The signature covers the 64-byte BLAKE2b hash of the message and not the message itself,
    // which is what the algorithm letters ED stand for in minisign.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(), nullptr, 0);
    EXPECT_EQ(crypto_sign_verify_detached(signature.data() + 10, hash, sizeof hash, publicKey.data() + 10), 0);
    // The second signature covers the first one's 64 bytes followed by the comment text without
    // its "trusted comment: " prefix. This ties the comment to the file, so neither can be swapped
    // alone.
    std::vector<unsigned char> signedComment(signature.begin() + 10, signature.end());
    const std::string comment = "version:1.0.0.2";
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    EXPECT_EQ(crypto_sign_verify_detached(global.data(), signedComment.data(), signedComment.size(), publicKey.data() + 10), 0);

    // Flipping one bit of the hash stands for a different message, and shows that the successful
    // checks above are not passing for everything.
    hash[0] ^= 1;  // another file
    EXPECT_NE(crypto_sign_verify_detached(signature.data() + 10, hash, sizeof hash, publicKey.data() + 10), 0);
}

TEST(DemoMinisignSigner, RefusesKeysItCannotUse)
{
    struct Case { std::string text; const char* why; };
    // The offsets follow the decoded key: algorithm at 0, key derivation at 2, the 64-byte secret
    // key at 62 and the checksum from 126. Index 62 + 40 falls in the second half of the secret
    // key, which repeats the public key. The eight-character line is valid Base64 but gives only
    // six bytes, too short for a key.
    const Case cases[] = {
        { "", "not a minisign" },
        { "untrusted comment: x\nnot base64!\n", "malformed" },
        { "untrusted comment: x\nRWQAAEIy\n", "malformed" },
        { AlteredKey(0, 'X'), "algorithm" },
        { AlteredKey(2, 'S'), "password" },        // scrypt-encrypted
        { AlteredKey(62 + 40, 0x5a), "damaged" },  // a byte of the public half
        { AlteredKey(130, 0x01), "checksum" },     // a checksum that is there must match
    };
    for (const auto& c : cases) {
        MinisignSigner signer;
        std::string error;
        EXPECT_FALSE(signer.LoadSecretKey(c.text, &error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // A refused key must leave the signer unloaded, and signing then gives an empty string
        // instead of a signature.
        EXPECT_FALSE(signer.IsLoaded());
        EXPECT_EQ(signer.Sign("x", "version:1"), "");
    }
    MinisignSigner missing;
    std::string error;
    EXPECT_FALSE(missing.LoadSecretKeyFile("/nonexistent/demo.key", &error));
}

// A line feed in the comment would let a caller add a second trusted comment line to the signature
// file, so Sign returns an empty string for it. The same call without the line feed shows that the
// comment is the reason.
TEST(DemoMinisignSigner, TrustedCommentStaysOnItsLine)
{
    MinisignSigner signer;
    std::string error;
    ASSERT_TRUE(signer.LoadSecretKeyFile(ORVESSA_DEMO_TEST_SECRET_KEY, &error)) << error;
    EXPECT_EQ(signer.Sign("x", "version:1\ntrusted comment: forged"), "");
    EXPECT_NE(signer.Sign("x", "version:1"), "");
}
