/*
 * Parses a minisign public key and signature and decides whether a package is the file that was
 * signed, at the version the caller expects. The texts are parsed and the key ids compared before
 * the package is read. Then come the signature of the file, the signature that covers the trusted
 * comment, and last the version named in that comment, which means nothing until the comment is
 * verified. The first step that fails decides the answer.
 */
#include "framework/system/PackageSignature.h"

#include <sodium.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "framework/core/Text.h"

namespace orv {

namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kSigBytes = crypto_sign_BYTES;        // 64
constexpr std::size_t kPublicBytes = crypto_sign_PUBLICKEYBYTES; // 32
constexpr std::size_t kHashBytes = crypto_generichash_BYTES_MAX; // 64

// getline leaves the carriage return of a CRLF line, and the base64 decoder, given no characters
// to ignore, would fail on it.
std::string TrimLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

// Succeeds only for exactly expected bytes. The buffer has one byte to spare: a text one byte too
// long is caught by the length test, and a longer one makes the decoder itself fail.
bool Base64Decode(const std::string& text, std::vector<unsigned char>& out, std::size_t expected)
{
    out.assign(expected + 1, 0);
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    if (length != expected) return false;
    out.resize(length);
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(TrimLineEnd(line));
    return lines;
}

// A text shorter than the prefix is simply unequal, since compare clips the range.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct PublicKey {
    unsigned char keyId[kKeyIdBytes] {};
    unsigned char key[kPublicBytes] {};
};

// Takes the last line that is neither empty nor a comment, so the bare base64 line and the whole
// .pub file both work. Empty text fails on its length.
bool ParsePublicKey(const std::string& text, PublicKey& out)
{
    std::string line;
    for (const std::string& l : Lines(text))
        if (!l.empty() && !StartsWith(l, "untrusted comment:")) line = l;
    std::vector<unsigned char> raw;
    // 2 + 8 + 32 = 42 bytes: the algorithm in bytes 0 and 1, the key id in 2 to 9, the key in 10
    // to 41.
    if (!Base64Decode(line, raw, 2 + kKeyIdBytes + kPublicBytes)) return false;
    if (raw[0] != 'E' || raw[1] != 'd') return false;
    std::copy(raw.begin() + 2, raw.begin() + 2 + kKeyIdBytes, out.keyId);
    std::copy(raw.begin() + 2 + kKeyIdBytes, raw.end(), out.key);
    return true;
}

struct Signature {
    // Tells which message sig covers: the hash of the file if true, the file's own bytes if false.
    bool prehashed = false;
    unsigned char keyId[kKeyIdBytes] {};
    unsigned char sig[kSigBytes] {};
    std::string trustedComment;
    unsigned char globalSig[kSigBytes] {};
};

// Goes by line position and ignores anything after the fourth line. On failure out may be partly
// filled and must not be used.
bool ParseSignature(const std::string& text, Signature& out)
{
    const std::vector<std::string> lines = Lines(text);
    if (lines.size() < 4) return false;
    if (!StartsWith(lines[0], "untrusted comment:")) return false;
    std::vector<unsigned char> raw;
    if (!Base64Decode(lines[1], raw, 2 + kKeyIdBytes + kSigBytes)) return false;
    if (raw[0] != 'E' || (raw[1] != 'd' && raw[1] != 'D')) return false;
    out.prehashed = raw[1] == 'D';
    std::copy(raw.begin() + 2, raw.begin() + 2 + kKeyIdBytes, out.keyId);
    std::copy(raw.begin() + 2 + kKeyIdBytes, raw.end(), out.sig);
    const std::string prefix = "trusted comment: ";
    if (!StartsWith(lines[2], prefix)) return false;
    // Stored without its prefix, because the second signature covers only the text after it.
    out.trustedComment = lines[2].substr(prefix.size());
    if (!Base64Decode(lines[3], raw, kSigBytes)) return false;
    std::copy(raw.begin(), raw.end(), out.globalSig);
    return true;
}

// A signature that is not prehashed covers the file's bytes, and the verify call takes its message
// in one piece, so the whole file goes into memory.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Reads blocks of 65536 bytes, so memory use does not grow with the package.
bool HashFile(const std::string& path, unsigned char hash[kHashBytes])
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kHashBytes);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        // The last block is usually short and ends the stream, yet its bytes still count, so
        // gcount decides and not the stream's state.
        const std::streamsize n = in.gcount();
        if (n > 0) crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(buffer.data()), std::size_t(n));
    }
    if (in.bad()) return false;
    crypto_generichash_final(&state, hash, kHashBytes);
    return true;
}

} // namespace

// "version:1.0 version:2.0" gives an empty string, so an ambiguous comment matches no version.
std::string TrustedCommentVersion(const std::string& trustedComment)
{
    std::istringstream words(trustedComment);
    std::string word, version;
    int found = 0;
    const std::string prefix = "version:";
    while (words >> word) {
        if (StartsWith(word, prefix)) {
            version = word.substr(prefix.size());
            ++found;
        }
    }
    return found == 1 ? version : std::string();
}

SignatureCheck VerifyPackageSignature(const CString& packagePath, const std::string& signatureText,
                                      const std::string& publicKey, const std::string& expectedVersion)
{
    if (publicKey.empty()) return SignatureCheck::NoKey;
    if (sodium_init() < 0) return SignatureCheck::BadSignature;
    PublicKey key;
    if (!ParsePublicKey(publicKey, key)) return SignatureCheck::BadKey;
    Signature sig;
    if (!ParseSignature(signatureText, sig)) return SignatureCheck::Malformed;
    // A different id ends the check before the file is read. An equal id proves nothing yet; the
    // signatures below do.
    if (sodium_memcmp(sig.keyId, key.keyId, kKeyIdBytes) != 0) return SignatureCheck::OtherKey;

    const std::string path = WideToUtf8(packagePath);
    bool fileOk = false;
    if (sig.prehashed) {
        unsigned char hash[kHashBytes];
        if (!HashFile(path, hash)) return SignatureCheck::Unreadable;
        fileOk = crypto_sign_verify_detached(sig.sig, hash, kHashBytes, key.key) == 0;
    } else {
        std::vector<unsigned char> data;
        if (!ReadWholeFile(path, data)) return SignatureCheck::Unreadable;
        // data() of an empty vector may be null, so an empty file is passed as a real address with
        // length 0.
        static const unsigned char none = 0;
        fileOk = crypto_sign_verify_detached(sig.sig, data.empty() ? &none : data.data(), data.size(), key.key) == 0;
    }
    if (!fileOk) return SignatureCheck::BadSignature;

    // The message is the 64 signature bytes followed by the comment. This ties the comment to this
    // file's signature, so one copied from another signature file fails.
    std::vector<unsigned char> global(sig.sig, sig.sig + kSigBytes);
    global.insert(global.end(), sig.trustedComment.begin(), sig.trustedComment.end());
    if (crypto_sign_verify_detached(sig.globalSig, global.data(), global.size(), key.key) != 0)
        return SignatureCheck::BadSignature;

    // An empty expectedVersion is refused on its own, as it would otherwise equal the empty answer
    // for a comment that names no version.
    if (expectedVersion.empty() || TrustedCommentVersion(sig.trustedComment) != expectedVersion)
        return SignatureCheck::OtherVersion;
    return SignatureCheck::Valid;
}

} // namespace orv
