/*
 * Signs a small package with test keys and checks which SignatureCheck verdict the verifier gives
 * for good, altered, foreign and malformed input. The fixture writes the package to a temporary
 * home before a test runs, and the verifier reads it from that path, so a test steers the verdict
 * by rewriting the file or by passing other signature, key or version text. One test takes its key
 * and signatures from the minisign command instead of the helper signer. The last test covers the
 * version-word parser alone, with no file or key.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/system/PackageSignature.h"
#include "framework/core/Text.h"
#include "tests/support/MinisignSigner.h"
#include "tests/support/TempHome.h"

using namespace orv;
using orv::test::MinisignKey;
using orv::test::TempHome;

namespace {

class PackageSignatureTest : public ::testing::Test {
protected:
    void SetUp() override { TempHome::WriteFile(home.Path("pkg"), package); }

    SignatureCheck Check(const std::string& signature, const std::string& publicKey, const char* version = "1.0.0.2")
    {
        return VerifyPackageSignature(Utf8ToWide(home.Path("pkg")), signature, publicKey, version);
    }

    TempHome home;
    MinisignKey key;
    // 22 bytes of script and 5000 bytes of filler, 5022 in all. SetUp runs after the members are
    // built, so it can already write this text.
    std::string package = std::string("#!/bin/sh\necho update\n") + std::string(5000, '\x7f');
};

} // namespace

TEST_F(PackageSignatureTest, ValidSignaturesInBothFormats)
{
    // The last argument chooses between signing a hash of the package and signing its bytes
    // directly; both forms must be accepted.
    EXPECT_EQ(Check(key.Sign(package, "version:1.0.0.2", true), key.PublicKeyLine()), SignatureCheck::Valid);
    EXPECT_EQ(Check(key.Sign(package, "version:1.0.0.2", false), key.PublicKeyLine()), SignatureCheck::Valid);
    // The version may sit among other words of the trusted comment.
    EXPECT_EQ(Check(key.Sign(package, "timestamp:1700000000\tfile:pkg version:1.0.0.2"), key.PublicKeyLine()),
              SignatureCheck::Valid);
    // A whole .pub file is accepted as the key, and CRLF line ends.
    std::string crlf = key.Sign(package, "version:1.0.0.2");
    // Steps over the whole inserted pair. A newline at 5 becomes CR at 5 and LF at 6, and the
    // search goes on at 7; a step of one would find the same LF again and never end.
    for (std::size_t i = 0; (i = crlf.find('\n', i)) != std::string::npos; i += 2) crlf.replace(i, 1, "\r\n");
    EXPECT_EQ(Check(crlf, "untrusted comment: minisign public key\n" + key.PublicKeyLine() + "\n"),
              SignatureCheck::Valid);
}

TEST_F(PackageSignatureTest, TamperedPackageOrCommentFails)
{
    const std::string signature = key.Sign(package, "version:1.0.0.2");
    for (bool prehashed : {true, false}) {
        const std::string sig = key.Sign(package, "version:1.0.0.2", prehashed);
        TempHome::WriteFile(home.Path("pkg"), package + "x");
        EXPECT_EQ(Check(sig, key.PublicKeyLine()), SignatureCheck::BadSignature);
        // Puts the signed bytes back. The replay check after the loop needs them, or it would fail
        // because of the package and not the comment.
        TempHome::WriteFile(home.Path("pkg"), package);
    }
    // Rewriting the trusted comment breaks the global signature.
    std::string replayed = signature;
    replayed.replace(replayed.find("version:1.0.0.2"), 15, "version:1.0.0.3");
    EXPECT_EQ(Check(replayed, key.PublicKeyLine(), "1.0.0.3"), SignatureCheck::BadSignature);
}

TEST_F(PackageSignatureTest, OtherKeysAreRefused)
{
    MinisignKey other;
    // A foreign key is recognised by its id. The impostor below carries the expected id, so only
    // the signature itself can give it away.
    EXPECT_EQ(Check(other.Sign(package, "version:1.0.0.2"), key.PublicKeyLine()), SignatureCheck::OtherKey);
    EXPECT_EQ(Check(key.ImpostorWithSameId().Sign(package, "version:1.0.0.2"), key.PublicKeyLine()),
              SignatureCheck::BadSignature);
    const std::string good = key.Sign(package, "version:1.0.0.2");
    EXPECT_EQ(Check(good, ""), SignatureCheck::NoKey);
    EXPECT_EQ(Check(good, "not a key"), SignatureCheck::BadKey);
    // Four base64 characters are three bytes, so the rest still decodes but is too short and
    // starts in the wrong place.
    EXPECT_EQ(Check(good, key.PublicKeyLine().substr(4)), SignatureCheck::BadKey);
}

TEST_F(PackageSignatureTest, MalformedSignatureTexts)
{
    const std::string good = key.Sign(package, "version:1.0.0.2");
    // Returns the first drop lines with their newlines. Three lines leave out the closing global
    // signature.
    auto lines = [&](int drop) {
        std::string text = good;
        std::size_t at = 0;
        for (int i = 0; i < drop; ++i) at = text.find('\n', at) + 1;
        return text.substr(0, at);
    };
    std::string badAlgorithm = good;
    {
        // "Ed" -> "Xd" inside the second line's base64.
        const auto start = good.find('\n') + 1;
        // A minisign signature line decodes to 74 bytes: 2 for the algorithm, 8 for the key id and
        // 64 for the signature. The line keeps its length and stays valid base64, so the refusal
        // must come from the algorithm.
        std::vector<unsigned char> raw(74);
        std::size_t len = 0;
        const std::string line = good.substr(start, good.find('\n', start) - start);
        sodium_base642bin(raw.data(), raw.size(), line.data(), line.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL);
        raw[0] = 'X';
        badAlgorithm.replace(start, line.size(), orv::test::Base64(raw.data(), raw.size()));
    }
    std::string noTrustedPrefix = good;
    // The search text includes "version" because "trusted comment: " also occurs inside the
    // "untrusted comment: " line above it. The 17 characters replaced are that prefix with its
    // blank.
    noTrustedPrefix.replace(noTrustedPrefix.find("trusted comment: version"), 17, "comment: ");
    const std::string texts[] = {
        "", "garbage", lines(3), badAlgorithm, noTrustedPrefix,
        "untrusted comment: x\n!!!!\ntrusted comment: version:1.0.0.2\nAAAA\n",
        good.substr(good.find('\n') + 1), // no untrusted comment line
    };
    for (const auto& text : texts) EXPECT_EQ(Check(text, key.PublicKeyLine()), SignatureCheck::Malformed) << text;
}

TEST_F(PackageSignatureTest, SignedVersionMustBeTheAnnouncedOne)
{
    const struct {
        const char* comment;
        const char* announced;
        SignatureCheck expected;
    } cases[] = {
        {"version:1.0.0.2", "1.0.0.2", SignatureCheck::Valid},
        {"version:1.0.0.1", "1.0.0.2", SignatureCheck::OtherVersion},
        {"version:1.0.0.2", "", SignatureCheck::OtherVersion},
        {"timestamp:1 file:pkg", "1.0.0.2", SignatureCheck::OtherVersion},
        {"version:1.0.0.2 version:1.0.0.2", "1.0.0.2", SignatureCheck::OtherVersion},
        {"version:1.0.0.20", "1.0.0.2", SignatureCheck::OtherVersion},
        {"myversion:1.0.0.2", "1.0.0.2", SignatureCheck::OtherVersion},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(key.Sign(package, c.comment), key.PublicKeyLine(), c.announced), c.expected) << c.comment;
}

TEST_F(PackageSignatureTest, MissingPackageIsUnreadable)
{
    const std::string sig = key.Sign(package, "version:1.0.0.2");
    EXPECT_EQ(VerifyPackageSignature(Utf8ToWide(home.Path("none")), sig, key.PublicKeyLine(), "1.0.0.2"),
              SignatureCheck::Unreadable);
}

TEST_F(PackageSignatureTest, SignaturesOfTheMinisignTool)
{
    const std::string dir = home.Root();
    // -W makes a key without a password, so the command does not stop to ask for one.
    const std::string gen = "cd '" + dir + "' && minisign -G -W -p pub -s key >/dev/null 2>&1";
    ASSERT_EQ(std::system(gen.c_str()), 0) << "the minisign command is needed";
    const std::string pub = *TempHome::ReadFile(dir + "/pub");
    // The empty flag gives the tool's default format and -l its legacy one. Both rounds write
    // pkg.minisig, so it is read before the next signing.
    for (const char* flag : {"", "-l"}) {
        const std::string sign = "cd '" + dir + "' && minisign -S " + flag +
                                 " -s key -m pkg -t 'version:1.0.0.2' >/dev/null 2>&1";
        ASSERT_EQ(std::system(sign.c_str()), 0) << flag;
        const std::string sig = *TempHome::ReadFile(dir + "/pkg.minisig");
        EXPECT_EQ(Check(sig, pub), SignatureCheck::Valid) << flag;
        EXPECT_EQ(Check(sig, pub, "1.0.0.3"), SignatureCheck::OtherVersion) << flag;
        EXPECT_EQ(Check(sig, MinisignKey().PublicKeyLine()), SignatureCheck::OtherKey) << flag;
    }
}

TEST(TrustedCommentVersion, OneVersionWord)
{
    EXPECT_EQ(TrustedCommentVersion("version:1.0.0.2"), "1.0.0.2");
    EXPECT_EQ(TrustedCommentVersion("timestamp:5 version:2.1 file:x"), "2.1");
    // Two version words give the same empty result as none, so a caller cannot pick the wrong one.
    EXPECT_EQ(TrustedCommentVersion("version:1 version:2"), "");
    EXPECT_EQ(TrustedCommentVersion("timestamp:5"), "");
    EXPECT_EQ(TrustedCommentVersion(""), "");
}
