#pragma once
// The application icon in every size the build carries, as tray hosts take
// it: straight-alpha pixels, bytes A, R, G, B (network byte order ARGB32).
#include <memory>
#include <span>
#include <vector>

#include "framework/core/Types.h"

struct HICON__;
using HICON = HICON__*;

namespace orv {

struct IconFrame {
    int width { 0 };
    int height { 0 };
    std::vector<unsigned char> argb; // width * height * 4 bytes, rows top to bottom
};

class CIcon {
public:
    // Resources "ICON<size>" with the given id, one PNG per size. When none of
    // them decodes, a generated icon stands in so that the tray still shows one.
    static std::unique_ptr<CIcon> FromResource(int id);
    static std::unique_ptr<CIcon> Generated();

    const std::vector<IconFrame>& Frames() const { return m_frames; }
    // The smallest frame at least `size` pixels wide, else the largest one;
    // null only for an icon without frames.
    const IconFrame* BestFrame(int size) const;
    bool IsGenerated() const { return m_bGenerated; }

    HICON Handle() const { return reinterpret_cast<HICON>(const_cast<CIcon*>(this)); }
    static const CIcon* FromHandle(HICON icon) { return reinterpret_cast<const CIcon*>(icon); }

private:
    void AddFrame(IconFrame frame);

    std::vector<IconFrame> m_frames; // ascending width
    bool m_bGenerated { false };
};

// PNG to straight-alpha ARGB bytes; false for anything that is not a PNG of
// sane size (at most 1024 pixels a side).
bool DecodePngToArgb(std::span<const unsigned char> png, IconFrame& frame);

} // namespace orv

// The icon resource `id` (128 is the application's). Each call makes a new
// icon; DestroyIcon frees it, and whatever is left is freed at exit.
HICON LoadIconW(UINT id);
BOOL DestroyIcon(HICON icon);
