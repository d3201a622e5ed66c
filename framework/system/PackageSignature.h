#pragma once
// Detached minisign signatures of update packages, checked with libsodium
// against the publisher's public key.
//
// Signature file (what `minisign -S` writes):
//   untrusted comment: <anything>
//   base64("Ed" | key id (8) | Ed25519 signature of the file (64))
//      or ("ED" | key id | signature of the file's BLAKE2b-512 hash)
//   trusted comment: <text>
//   base64(Ed25519 signature of the 64 signature bytes followed by <text>)
// Public key: base64("Ed" | key id (8) | Ed25519 public key (32)), the second
// line of a minisign .pub file (the whole file is accepted too).
//
// The trusted comment names the package's version as one blank-separated
// word "version:<version>", e.g. `minisign -S -t "version:1.0.0.2" ...`, so
// that a signature of an older package does not pass for a newer one.
#include <string>

#include "framework/core/Types.h"

namespace orv {

enum class SignatureCheck {
    Valid,
    NoKey,           // the build carries no public key: nothing verifies
    BadKey,          // the public key text is not a minisign Ed25519 key
    Malformed,       // the signature text is not a minisign signature
    OtherKey,        // signed with another key
    BadSignature,    // the file or the trusted comment does not match its signature
    OtherVersion,    // the trusted comment names no version, or another one
    Unreadable,      // the file cannot be read
};

SignatureCheck VerifyPackageSignature(const CString& packagePath, const std::string& signatureText,
                                      const std::string& publicKey, const std::string& expectedVersion);

// The version named in a trusted comment; empty when there is none, or more
// than one.
std::string TrustedCommentVersion(const std::string& trustedComment);

} // namespace orv
