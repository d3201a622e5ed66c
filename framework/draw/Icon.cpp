/*
 * Collects the PNG bytes of an icon's sizes under one handle per resource id and gives them back
 * from that handle. LoadIconResource fills a map that lives until the program ends, and
 * GetIconImages searches it by address.
 */
#include "framework/draw/Icon.h"

#include <map>
#include <memory>
#include <string>

#include "framework/system/Resources.h"

namespace {

struct Icon {
    UINT id = 0;
    std::vector<orv::IconImage> images;
};

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

std::map<UINT, std::unique_ptr<Icon>>& Icons()
{
    static std::map<UINT, std::unique_ptr<Icon>> icons;
    return icons;
}

} // namespace

HICON LoadIcon(HINSTANCE, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name)) return nullptr;
    return orv::LoadIconResource(UINT(reinterpret_cast<std::uintptr_t>(name)));
}

namespace orv {

HICON LoadIconResource(UINT id)
{
    std::vector<IconImage> images;
    for (int size : kSizes) {
        ResourceBytes bytes = FindResource("ICON" + std::to_string(size), int(id));
        if (bytes.data && bytes.size) images.push_back({size, bytes.Span()});
    }
    // Leaves before the map is touched, so a load that finds nothing keeps an earlier icon intact.
    if (images.empty()) return nullptr;
    // Resources can be replaced by tests: the handle is refreshed each time.
    auto& slot = Icons()[id];
    // A reload reuses the same Icon, so handles already given out for this id stay valid and see
    // the new images.
    if (!slot) slot = std::make_unique<Icon>();
    slot->id = id;
    slot->images = std::move(images);
    return reinterpret_cast<HICON>(slot.get());
}

std::vector<IconImage> GetIconImages(HICON icon)
{
    for (auto& entry : Icons())
        if (reinterpret_cast<HICON>(entry.second.get()) == icon) return entry.second->images;
    return {};
}

} // namespace orv
