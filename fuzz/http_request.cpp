// The demo site's reading of a request's fields from the network (libsoup
// parses the head): the query and form fields and the texts made from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "demo/DemoText.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The bytes as a query, and the texts the site builds from its fields.
    for (const auto& [name, value] : orv::demo::ParseForm(input)) {
        const std::string encoded = orv::demo::UrlEncode(value);
        FUZZ_CHECK(orv::demo::UrlDecode(encoded, true) == value);
        FUZZ_CHECK(encoded.find_first_of("&=+?#/ ") == std::string::npos);
        const std::string html = orv::demo::HtmlEscape(value);
        FUZZ_CHECK(html.find_first_of("<>\"'") == std::string::npos);
        for (unsigned char c : orv::demo::ForLog(name)) FUZZ_CHECK(c >= 0x20 && c != 0x7f);
        FUZZ_CHECK(orv::demo::UrlDecode(orv::demo::UrlEncode(name), false) == name);
    }
    const auto number = orv::demo::ParseDecimal(input.substr(0, 24));
    if (number) FUZZ_CHECK(std::to_string(*number).size() <= 24);
    return 0;
}
