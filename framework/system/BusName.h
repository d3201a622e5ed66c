#pragma once
// The session-bus name that stands for one running client.
#include <string>
#include <string_view>

namespace orv {

// "com.Lunvale.<program>.Client" without a player, else
// "com.Lunvale.<program>.Player_<player>": each part kept to the letters and
// digits the bus allows, anything else (and "_", and a leading digit)
// written as "_" and two hex digits per UTF-8 byte, so that distinct names
// stay distinct; an empty program is "_". A name longer
// than the bus's 255 characters ends in a digest of its parts instead.
std::string ClientBusName(std::wstring_view program, std::wstring_view player);

} // namespace orv
