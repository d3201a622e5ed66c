/*
 * Builds the set of icon frames a tray host can choose from, out of embedded PNG resources or,
 * when none decodes, out of drawn discs. FromResource runs the known sizes through DecodePngToArgb
 * and hands the results to AddFrame, which keeps frames sorted by width so that BestFrame can stop
 * at the first one wide enough. LoadIconW keeps its icons in a process-wide list under a mutex;
 * the handle it returns is the CIcon's own address, by which DestroyIcon finds the icon again.
 */
#include "framework/draw/CIcon.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include <png.h>

#include "framework/system/Resources.h"

namespace orv {

namespace {

// The sizes an icon set may carry; the build embeds res/icon/<size>.png as "ICON<size>".
constexpr int kIconSizes[] = {16, 20, 22, 24, 32, 36, 40, 48, 64, 72, 96, 128, 192, 256, 512};
constexpr int kMaxIconSide = 1024;

struct LoadedIcons {
    std::mutex lock;
    std::vector<std::unique_ptr<CIcon>> icons;
};

LoadedIcons& GetLoadedIcons()
{
    static LoadedIcons loaded;
    return loaded;
}

// A blue disc with a light ring: recognisable in a panel, drawn with
// coverage-based edges so that small sizes stay smooth.
IconFrame DrawFallbackFrame(int size)
{
    IconFrame frame;
    frame.width = frame.height = size;
    frame.argb.resize(std::size_t(size) * size * 4);
    const double c = size / 2.0;
    // Half a pixel inside the frame, so the soft edge ends at the border: for size 16, coverage
    // falls from 1 at distance 7 from the centre to 0 at distance 8.
    const double outer = size / 2.0 - 0.5;
    const double ringOuter = outer * 0.62;
    const double ringInner = outer * 0.40;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const double disc = std::clamp(outer - d + 0.5, 0.0, 1.0);
            const double ring = std::clamp(ringOuter - d + 0.5, 0.0, 1.0) * std::clamp(d - ringInner + 0.5, 0.0, 1.0);
            const double r = 0x1E + (0xF2 - 0x1E) * ring;
            const double g = 0x6F + (0xF6 - 0x6F) * ring;
            const double b = 0xC8 + (0xFF - 0xC8) * ring;
            unsigned char* p = &frame.argb[(std::size_t(y) * size + x) * 4];
            // Coverage goes into alpha alone; the colours are not multiplied by it, because frames
            // hold straight alpha.
            p[0] = static_cast<unsigned char>(std::lround(255 * disc));
            p[1] = static_cast<unsigned char>(std::lround(r));
            p[2] = static_cast<unsigned char>(std::lround(g));
            p[3] = static_cast<unsigned char>(std::lround(b));
        }
    }
    return frame;
}

} // namespace

bool DecodePngToArgb(std::span<const unsigned char> png, IconFrame& frame)
{
    if (png.empty()) return false;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxIconSide || image.height > kMaxIconSide) {
        png_image_free(&image);
        return false;
    }
    // Set between the two libpng calls, this makes libpng convert whatever the file holds;
    // PNG_IMAGE_SIZE depends on it and must come after.
    image.format = PNG_FORMAT_ARGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The frame is written only once decoding has succeeded, so a failure leaves the caller's
    // frame as it was.
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.argb = std::move(pixels);
    return true;
}

std::unique_ptr<CIcon> CIcon::FromResource(int id)
{
    auto icon = std::make_unique<CIcon>();
    for (int size : kIconSizes) {
        const ResourceBytes bytes = FindResource("ICON" + std::to_string(size), id);
        IconFrame frame;
        if (bytes.data && DecodePngToArgb(bytes.Span(), frame)) icon->AddFrame(std::move(frame));
    }
    if (icon->m_frames.empty()) return Generated();
    return icon;
}

std::unique_ptr<CIcon> CIcon::Generated()
{
    auto icon = std::make_unique<CIcon>();
    for (int size : {16, 22, 24, 32, 48, 64, 128}) icon->AddFrame(DrawFallbackFrame(size));
    icon->m_bGenerated = true;
    return icon;
}

void CIcon::AddFrame(IconFrame frame)
{
    // Sorted by the decoded width, not the size in the resource name; a frame of equal width goes
    // after those already there.
    auto at = std::upper_bound(m_frames.begin(), m_frames.end(), frame.width,
                               [](int width, const IconFrame& f) { return width < f.width; });
    m_frames.insert(at, std::move(frame));
}

const IconFrame* CIcon::BestFrame(int size) const
{
    // With widths 16, 22, 24 and 32, a request for 23 gets 24, and one for 40 falls through to 32.
    for (const IconFrame& f : m_frames) {
        if (f.width >= size) return &f;
    }
    return m_frames.empty() ? nullptr : &m_frames.back();
}

} // namespace orv

HICON LoadIconW(UINT id)
{
    auto icon = orv::CIcon::FromResource(int(id));
    // Taken before the move below empties the pointer; the icon itself stays at this address when
    // the list grows.
    const HICON handle = icon->Handle();
    auto& loaded = orv::GetLoadedIcons();
    std::lock_guard<std::mutex> guard(loaded.lock);
    loaded.icons.push_back(std::move(icon));
    return handle;
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon) return FALSE;
    auto& loaded = orv::GetLoadedIcons();
    std::lock_guard<std::mutex> guard(loaded.lock);
    for (auto it = loaded.icons.begin(); it != loaded.icons.end(); ++it) {
        // The given handle is only compared, not dereferenced, so one that is not in the list just
        // ends in FALSE.
        if ((*it)->Handle() == icon) {
            loaded.icons.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
