#pragma once
// MD5 (RFC 1321) for the demo site's check of the signed game address.
// Kept in the demo's own namespace so it never collides with the client's.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::demo {

std::array<std::uint8_t, 16> Md5(std::string_view data);
// 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view data);

}
