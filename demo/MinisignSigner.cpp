#include "demo/MinisignSigner.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sodium.h>
#include <vector>

#include "demo/DemoText.h"

namespace orv::demo {

namespace {

// Layout of the decoded secret key: algorithm "Ed", key derivation (0 = none,
// the key is stored in the clear), checksum algorithm "B2", salt, limits,
// then key id, secret key and a BLAKE2b-256 checksum over algorithm, id and key.
constexpr std::size_t kSecretKeyBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
constexpr std::size_t kKeyIdAt = 2 + 2 + 2 + 32 + 8 + 8;

std::string Base64(const std::uint8_t* data, std::size_t size)
{
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}

MinisignSigner::~MinisignSigner()
{
    sodium_memzero(m_secretKey.data(), m_secretKey.size());
}

bool MinisignSigner::LoadSecretKeyFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read the secret key file " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool loaded = LoadSecretKey(text, error);
    sodium_memzero(text.data(), text.size());
    return loaded;
}

bool MinisignSigner::LoadSecretKey(std::string_view fileText, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (sodium_init() < 0)
        return fail("libsodium cannot start");
    const std::size_t lf = fileText.find('\n');
    if (lf == std::string_view::npos || fileText.substr(0, 19) != "untrusted comment: ")
        return fail("not a minisign secret key file");
    std::string_view encoded = Trim(fileText.substr(lf + 1));
    encoded = encoded.substr(0, encoded.find('\n'));

    std::vector<std::uint8_t> key(kSecretKeyBytes + 8);
    std::size_t size = 0;
    if (sodium_base642bin(key.data(), key.size(), encoded.data(), encoded.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        size != kSecretKeyBytes) {
        sodium_memzero(key.data(), key.size());
        return fail("malformed minisign secret key");
    }
    bool ok = true;
    const char* why = "";
    if (key[0] != 'E' || key[1] != 'd' || key[4] != 'B' || key[5] != '2') {
        ok = false;
        why = "unsupported minisign key algorithm";
    } else if (key[2] != 0 || key[3] != 0) {
        ok = false;
        why = "the secret key is password-protected (the demo needs a key made with -W)";
    } else {
        // minisign leaves the checksum zeroed in a key made without a password;
        // a checksum that is there must match. Either way the key must be whole:
        // its second half is the public key that its seed derives.
        const std::uint8_t* secret = key.data() + kKeyIdAt + 8;
        const std::uint8_t* stored = secret + 64;
        std::uint8_t checksum[32];
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, sizeof checksum);
        crypto_generichash_update(&state, key.data(), 2);
        crypto_generichash_update(&state, key.data() + kKeyIdAt, 8 + 64);
        crypto_generichash_final(&state, checksum, sizeof checksum);
        std::uint8_t publicKey[crypto_sign_PUBLICKEYBYTES];
        std::uint8_t derived[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(publicKey, derived, secret);
        sodium_memzero(derived, sizeof derived);
        if (!sodium_is_zero(stored, 32) && sodium_memcmp(checksum, stored, sizeof checksum) != 0) {
            ok = false;
            why = "the secret key's checksum does not match";
        } else if (sodium_memcmp(publicKey, secret + 32, sizeof publicKey) != 0) {
            ok = false;
            why = "the secret key is damaged";
        }
    }
    if (ok) {
        std::memcpy(m_keyId.data(), key.data() + kKeyIdAt, 8);
        std::memcpy(m_secretKey.data(), key.data() + kKeyIdAt + 8, 64);
        m_loaded = true;
    }
    sodium_memzero(key.data(), key.size());
    return ok ? true : fail(why);
}

std::string MinisignSigner::KeyId() const
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 7; i >= 0; --i) {
        out += kHex[m_keyId[i] >> 4];
        out += kHex[m_keyId[i] & 15];
    }
    // minisign writes the id as a plain number: a key whose top digit is 0
    // (one in sixteen) shows fifteen digits or fewer.
    const auto first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

std::string MinisignSigner::Sign(std::string_view message, std::string_view trustedComment) const
{
    if (!m_loaded || trustedComment.find_first_of("\r\n") != std::string_view::npos)
        return {};
    std::uint8_t hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);

    // "ED": the signature is over the file's hash (minisign's default since 0.8).
    std::uint8_t signature[2 + 8 + crypto_sign_BYTES];
    signature[0] = 'E';
    signature[1] = 'D';
    std::memcpy(signature + 2, m_keyId.data(), 8);
    crypto_sign_detached(signature + 10, nullptr, hash, sizeof hash, m_secretKey.data());

    std::vector<std::uint8_t> global(signature + 10, signature + sizeof signature);
    global.insert(global.end(), trustedComment.begin(), trustedComment.end());
    std::uint8_t globalSignature[crypto_sign_BYTES];
    crypto_sign_detached(globalSignature, nullptr, global.data(), global.size(), m_secretKey.data());

    return "untrusted comment: signature from minisign secret key\n" + Base64(signature, sizeof signature) +
           "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           Base64(globalSignature, sizeof globalSignature) + "\n";
}

}
