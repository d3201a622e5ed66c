#pragma once
// MD5 (RFC 1321) as 32 lowercase hexadecimal digits.
#include <cstddef>

// Writes the digest of length bytes at data into out, which must hold 33
// characters (zero-filled first, so it ends terminated). Returns 0, or 1
// when data (or out) is null (nothing written).
int Md5Hex(const void* data, std::size_t length, char* out);

namespace orv {

// Incremental form, for data that arrives in pieces.
class CMd5 {
public:
    CMd5();
    void Update(const void* data, std::size_t length);
    // The 16 digest bytes; the object is spent afterwards.
    void Final(unsigned char digest[16]);

private:
    void Transform(const unsigned char block[64]);

    unsigned int m_state[4] {};
    unsigned long long m_bitCount { 0 };
    unsigned char m_buffer[64] {};
};

} // namespace orv
