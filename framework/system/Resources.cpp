/*
 * Looks resources up by type and id, first in a mutex-guarded map of overrides and then in the
 * built-in table. The register, hide and reset calls change only that map, so clearing it brings
 * the built-in entries back.
 */
#include "framework/system/Resources.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/system/EmbeddedResource.h"

namespace orv {

namespace {

struct Overrides {
    std::mutex lock;
    // nullopt marks a hidden built-in resource.
    std::map<std::pair<std::string, int>, std::optional<std::vector<unsigned char>>> entries;
};

Overrides& GetOverrides()
{
    static Overrides overrides;
    return overrides;
}

} // namespace

ResourceBytes FindResource(const std::string& type, int id)
{
    {
        auto& o = GetOverrides();
        std::lock_guard<std::mutex> guard(o.lock);
        auto it = o.entries.find({type, id});
        if (it != o.entries.end()) {
            // A hidden entry ends the search here; falling through would find the built-in one.
            if (!it->second) return {};
            // The result points into the stored bytes without copying them, so it is usable only
            // until this entry is replaced, hidden or reset.
            return {it->second->data(), it->second->size()};
        }
    }
    for (unsigned i = 0; i < kEmbeddedResourceCount; ++i) {
        const auto& r = kEmbeddedResources[i];
        if (r.id == id && type == r.type) return {r.data, r.size};
    }
    return {};
}

void RegisterResource(const std::string& type, int id, std::vector<unsigned char> bytes)
{
    auto& o = GetOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.entries[{type, id}] = std::move(bytes);
}

void RegisterResource(const std::string& type, int id, const std::string& text)
{
    RegisterResource(type, id, std::vector<unsigned char>(text.begin(), text.end()));
}

void HideResource(const std::string& type, int id)
{
    auto& o = GetOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.entries[{type, id}] = std::nullopt;
}

void ResetResourceOverrides()
{
    auto& o = GetOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.entries.clear();
}

} // namespace orv
