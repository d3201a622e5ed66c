/*
 * Makes throwaway Ed25519 keys and writes their public key line and signature file text as
 * minisign does, so that tests can sign data without the real tool. The constructor draws a key
 * pair and a random key id; PublicKeyLine and Sign put that id into their output, which is how a
 * verifier matches the two. Base64 encodes each binary block.
 */
#pragma once
// Test key pairs and signatures in the minisign formats, made with libsodium.
#include <sodium.h>

#include <string>

namespace orv::test {

inline std::string Base64(const unsigned char* data, std::size_t size)
{
    // The macro counts the terminator: 42 bytes need 56 characters, so it gives 57.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminator
    return out;
}

class MinisignKey {
public:
    MinisignKey()
    {
        if (sodium_init() < 0) return;
        crypto_sign_keypair(m_public, m_secret);
        randombytes_buf(m_keyId, sizeof m_keyId);
    }

    // A key that claims this key's id but signs with another secret.
    MinisignKey ImpostorWithSameId() const
    {
        MinisignKey other;
        std::copy(m_keyId, m_keyId + 8, other.m_keyId);
        return other;
    }

    std::string PublicKeyLine() const
    {
        // Two algorithm letters, 8 id bytes and 32 key bytes make 42.
        unsigned char raw[42] = {'E', 'd'};
        std::copy(m_keyId, m_keyId + 8, raw + 2);
        std::copy(m_public, m_public + 32, raw + 10);
        return Base64(raw, sizeof raw);
    }

    std::string Sign(const std::string& data, const std::string& trustedComment, bool prehashed = true) const
    {
        unsigned char sig[64];
        if (prehashed) {
            unsigned char hash[64];
            crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                               nullptr, 0);
            crypto_sign_detached(sig, nullptr, hash, sizeof hash, m_secret);
        } else {
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                 m_secret);
        }
        // 'D' marks a signature over the 64-byte BLAKE2b hash, 'd' one over the data itself. The
        // layout is 2 + 8 + 64 = 74 bytes.
        unsigned char line[74] = {'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
        std::copy(m_keyId, m_keyId + 8, line + 2);
        std::copy(sig, sig + 64, line + 10);
        // The second signature covers the first one plus the trusted comment, so changing either
        // breaks it.
        std::string global(reinterpret_cast<const char*>(sig), 64);
        global += trustedComment;
        unsigned char globalSig[64];
        crypto_sign_detached(globalSig, nullptr, reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                             m_secret);
        return "untrusted comment: signature from the test key\n" + Base64(line, sizeof line) +
               "\ntrusted comment: " + trustedComment + "\n" + Base64(globalSig, sizeof globalSig) + "\n";
    }

private:
    unsigned char m_public[32] {};
    unsigned char m_secret[64] {};
    unsigned char m_keyId[8] {};
};

} // namespace orv::test
