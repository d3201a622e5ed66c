#pragma once
#include <cstddef>

namespace orv {

// One entry of the table the build step generates from res/.
struct EmbeddedResource {
    const char* type;
    int id;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const unsigned kEmbeddedResourceCount;

} // namespace orv
