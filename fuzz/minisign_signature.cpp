// The signature file of an update package (and the publisher key) as the
// update check reads them. A fixed key pair signs a fixed package, so that
// the seeds hold genuine signatures in both minisign formats; whatever the
// fuzzer makes of them, only the genuine trusted comment may pass.
//
// ORVESSA_FUZZ_WRITE_SEEDS=<folder> writes the genuine signatures there and exits.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/PackageSignature.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

const std::string kPackage = "#!/bin/sh\necho orvessa update\n";
const std::string kComment = "timestamp:1700000000\tfile:orvessa-update.sh version:1.0.0.2";
const std::string kVersion = "1.0.0.2";

unsigned char g_public[crypto_sign_PUBLICKEYBYTES];
unsigned char g_secret[crypto_sign_SECRETKEYBYTES];
const unsigned char kKeyId[8] = {0x4f, 0x52, 0x56, 0x46, 0x55, 0x5a, 0x5a, 0x31};
std::string g_packagePath;
std::string g_publicKey;
std::string g_genuine;

std::string Base64(const unsigned char* data, std::size_t size)
{
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string Sign(bool prehashed)
{
    unsigned char sig[crypto_sign_BYTES];
    const auto* message = reinterpret_cast<const unsigned char*>(kPackage.data());
    if (prehashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, message, kPackage.size(), nullptr, 0);
        crypto_sign_detached(sig, nullptr, hash, sizeof hash, g_secret);
    } else {
        crypto_sign_detached(sig, nullptr, message, kPackage.size(), g_secret);
    }
    unsigned char line[2 + 8 + crypto_sign_BYTES] = {'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
    std::copy(kKeyId, kKeyId + 8, line + 2);
    std::copy(sig, sig + crypto_sign_BYTES, line + 10);
    std::string global(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
    global += kComment;
    unsigned char globalSig[crypto_sign_BYTES];
    crypto_sign_detached(globalSig, nullptr, reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                         g_secret);
    return "untrusted comment: signature from the fuzz key\n" + Base64(line, sizeof line) + "\ntrusted comment: " +
           kComment + "\n" + Base64(globalSig, sizeof globalSig) + "\n";
}

// The lines as the reader takes them: split at "\n", trailing CR and blanks dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& home = orv::fuzz::PrivateHome();
    if (sodium_init() < 0) std::abort();
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (std::size_t i = 0; i < sizeof seed; ++i) seed[i] = static_cast<unsigned char>(0x6f + i);
    crypto_sign_seed_keypair(g_public, g_secret, seed);
    unsigned char raw[2 + 8 + crypto_sign_PUBLICKEYBYTES] = {'E', 'd'};
    std::copy(kKeyId, kKeyId + 8, raw + 2);
    std::copy(g_public, g_public + crypto_sign_PUBLICKEYBYTES, raw + 10);
    g_publicKey = Base64(raw, sizeof raw);

    g_packagePath = home + "/orvessa-update.sh";
    std::ofstream(g_packagePath, std::ios::binary) << kPackage;
    g_genuine = Sign(true);

    if (const char* folder = std::getenv("ORVESSA_FUZZ_WRITE_SEEDS")) {
        std::ofstream(std::string(folder) + "/prehashed.minisig", std::ios::binary) << Sign(true);
        std::ofstream(std::string(folder) + "/legacy.minisig", std::ios::binary) << Sign(false);
        std::ofstream(std::string(folder) + "/public-key.pub", std::ios::binary)
            << "untrusted comment: minisign public key of the fuzz target\n" << g_publicKey << "\n";
        std::exit(0);
    }
    // Both genuine forms verify, or the target tests nothing.
    const CString path = orv::Utf8ToWide(g_packagePath);
    if (orv::VerifyPackageSignature(path, Sign(true), g_publicKey, kVersion) != orv::SignatureCheck::Valid ||
        orv::VerifyPackageSignature(path, Sign(false), g_publicKey, kVersion) != orv::SignatureCheck::Valid)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = orv::fuzz::AsString(data, size);
    const CString path = orv::Utf8ToWide(g_packagePath);

    // The input as the signature file.
    const orv::SignatureCheck check = orv::VerifyPackageSignature(path, text, g_publicKey, kVersion);
    if (check == orv::SignatureCheck::Valid) {
        // The trusted comment is covered by the signature: it cannot change.
        const auto lines = Lines(text);
        FUZZ_CHECK(lines.size() >= 4);
        FUZZ_CHECK(lines[2] == "trusted comment: " + kComment);
        FUZZ_CHECK(orv::TrustedCommentVersion(kComment) == kVersion);
    }
    // The same file never passes for another version.
    FUZZ_CHECK(orv::VerifyPackageSignature(path, text, g_publicKey, "1.0.0.3") != orv::SignatureCheck::Valid);
    FUZZ_CHECK(orv::VerifyPackageSignature(path, text, g_publicKey, "") != orv::SignatureCheck::Valid);
    FUZZ_CHECK(orv::VerifyPackageSignature(path, text, "", kVersion) == orv::SignatureCheck::NoKey);

    // The input as the publisher key, against a genuine signature: only a key
    // with the genuine id can pass, and then only the genuine key.
    const orv::SignatureCheck asKey = orv::VerifyPackageSignature(path, g_genuine, text, kVersion);
    if (text.empty()) FUZZ_CHECK(asKey == orv::SignatureCheck::NoKey);
    if (asKey == orv::SignatureCheck::Valid) FUZZ_CHECK(text.find(g_publicKey.substr(0, 12)) != std::string::npos);

    // The version word of a trusted comment.
    for (const std::string& line : Lines(text)) {
        const std::string version = orv::TrustedCommentVersion(line);
        if (!version.empty()) FUZZ_CHECK(line.find("version:" + version) != std::string::npos);
    }
    return 0;
}
