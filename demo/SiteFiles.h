#pragma once
// The files of demo/site, embedded at build time (EmbedSite.cmake) so the
// server needs nothing on disk. Looked up by exact file name only.
#include <cstddef>
#include <optional>
#include <string_view>

namespace orv::demo {

struct SiteFile {
    const char* m_name;
    const unsigned char* m_data;
    std::size_t m_size;
};

extern const SiteFile kSiteFiles[];
extern const std::size_t kSiteFileCount;

std::optional<std::string_view> FindSiteFile(std::string_view name);

}
