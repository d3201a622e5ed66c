/*
 * Computes MD5 in 64-byte blocks. Update gathers bytes in m_buffer and runs Transform on each full
 * block, which folds it into m_state; Final pads through Update itself and then writes m_state
 * out. m_bitCount serves both as the message length and as the fill level of m_buffer, so the two
 * must stay in step. Md5Hex does the whole sequence for one buffer.
 */
#include "common/Md5.h"

#include <cstdint>
#include <cstring>

namespace orv {

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr std::uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// n must stay within 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

} // namespace

CMd5::CMd5()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
}

void CMd5::Transform(const unsigned char block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) // little-endian words, whatever the host
        x[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;

    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        // Each group of 16 steps has its own mixing function and its own order of reading the
        // words: steps 16, 17 and 18 take words 1, 6 and 11.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Added to the old state rather than assigned, so a block's result depends on the blocks
    // before it; the sums wrap modulo 2^32.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMd5::Update(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Has to be worked out before m_bitCount grows: after 70 bytes, 6 are waiting in the buffer.
    std::size_t used = std::size_t((m_bitCount / 8) % 64);
    m_bitCount += std::uint64_t(length) * 8;
    while (length > 0) {
        const std::size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_buffer + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used == 64) {
            Transform(m_buffer);
            used = 0;
        }
    }
}

void CMd5::Final(unsigned char digest[16])
{
    // Saved first, because the padding passed to Update raises m_bitCount too.
    const std::uint64_t bits = m_bitCount;
    unsigned char tail[72] = {0x80};
    const std::size_t used = std::size_t((bits / 8) % 64);
    // Fills up to byte 56 of a block, leaving 8 for the length. With 3 bytes waiting pad is 53;
    // with 56 it is 64 and runs into another block, as the 0x80 byte must always fit.
    const std::size_t pad = used < 56 ? 56 - used : 120 - used;
    Update(tail, pad);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
    // Completes the block, so Update runs the last Transform before the digest is read.
    Update(length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(m_state[i] >> (8 * j));
}

} // namespace orv

int Md5Hex(const void* data, std::size_t length, char* out)
{
    if (!data || !out) return 1;
    orv::CMd5 md5;
    md5.Update(data, length);
    unsigned char digest[16];
    md5.Final(digest);
    static const char digits[] = "0123456789abcdef";
    std::memset(out, 0, 33);
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = digits[digest[i] >> 4];
        out[i * 2 + 1] = digits[digest[i] & 15];
    }
    return 0;
}
