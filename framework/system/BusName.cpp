#include "framework/system/BusName.h"

#include <cstdint>
#include <cstdio>

#include "framework/core/Text.h"

namespace orv {

namespace {

constexpr std::size_t kLongestBusName = 255;
constexpr const char* kPrefix = "com.Lunvale.";

// An element may not be empty or start with a digit: an empty part is "_"
// (no escape is that short), a leading digit is escaped.
std::string Escape(std::wstring_view part)
{
    std::string out;
    for (unsigned char c : WideToUtf8(part)) {
        const bool digit = c >= '0' && c <= '9';
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (digit && !out.empty())) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02x", c);
            out += hex;
        }
    }
    return out.empty() ? "_" : out;
}

// FNV-1a, 64 bits, twice with different seeds: a stable, short stand-in
// for names too long for the bus (not a secret, only distinct).
std::string Digest(const std::string& text)
{
    std::string out;
    for (std::uint64_t seed : {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull}) {
        std::uint64_t hash = seed;
        for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        out += hex;
    }
    return out;
}

} // namespace

std::string ClientBusName(std::wstring_view program, std::wstring_view player)
{
    const std::string programPart = Escape(program);
    const std::string playerPart = player.empty() ? std::string("Client") : "Player_" + Escape(player);
    std::string name = kPrefix + programPart + "." + playerPart;
    if (name.size() <= kLongestBusName) return name;
    return std::string(kPrefix) + "h" + Digest(programPart + "\n" + playerPart);
}

} // namespace orv
