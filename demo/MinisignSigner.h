#pragma once
// Signs the demo's update package in minisign's format (Ed25519 over the
// BLAKE2b-512 hash of the file, plus a signed trusted comment) from an
// unencrypted minisign secret key file, so the version can be chosen at start.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::demo {

class MinisignSigner {
public:
    MinisignSigner() = default;
    ~MinisignSigner();
    MinisignSigner(const MinisignSigner&) = delete;
    MinisignSigner& operator=(const MinisignSigner&) = delete;

    bool LoadSecretKeyFile(const std::string& path, std::string* error);
    // The text of a secret key file: an untrusted comment line, then the key in base64.
    bool LoadSecretKey(std::string_view fileText, std::string* error);
    bool IsLoaded() const { return m_loaded; }
    // Key id as minisign prints it: upper-case hex without leading zeros.
    std::string KeyId() const;

    // The .minisig file for the message; empty when no key is loaded or the
    // comment would not fit on its line.
    std::string Sign(std::string_view message, std::string_view trustedComment) const;

private:
    bool m_loaded { false };
    std::array<std::uint8_t, 8> m_keyId {};
    std::array<std::uint8_t, 64> m_secretKey {};
};

}
