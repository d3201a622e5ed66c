/*
 * Scans the embedded file table for a name and returns a view of the matching bytes, uncopied.
 */
#include "demo/SiteFiles.h"

namespace orv::demo {

std::optional<std::string_view> FindSiteFile(std::string_view name)
{
    for (std::size_t i = 0; i < kSiteFileCount; ++i)
        if (name == kSiteFiles[i].m_name)
            return std::string_view(reinterpret_cast<const char*>(kSiteFiles[i].m_data), kSiteFiles[i].m_size);
    return std::nullopt;
}

}
