#pragma once
// A 32-bit bitmap of premultiplied blue-green-red-alpha pixels (cairo ARGB32
// in memory order on little-endian machines), the back buffer windows compose
// into. A new bitmap is fully transparent.
//
// A bitmap made for a screen at scale 2 holds twice as many pixels each way
// and carries that as its cairo device scale: whatever draws into it works in
// the same units as at scale 1 (the skin's), and lands at device resolution.
#include <string>

#include "framework/draw/CairoFwd.h"
#include "framework/Platform.h"
#include "framework/core/Types.h"

// The pixels of a bitmap, ready for CWnd::PresentPixels.
using BitmapPixels = orv::PixelView;

namespace orv {
// A new cairo image surface with every byte zero: ARGB32, or RGB24 when
// `opaque` (the images' 24-bit form). Null when it cannot be made.
cairo_surface_t* NewBlankSurface(int width, int height, bool opaque = false);
} // namespace orv

class CDC;

class CBitmap {
public:
    CBitmap() = default;
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // A bitmap of the given size, all pixels zero. The DC argument is only
    // there for the familiar call shape; every bitmap has the same format.
    BOOL CreateCompatibleBitmap(CDC* pDC, int width, int height);
    BOOL CreateBitmap(int width, int height) { return CreateCompatibleBitmap(nullptr, width, height); }
    // width x height units of `scale` x `scale` device pixels each (scale >= 1).
    BOOL CreateScaledBitmap(int width, int height, int scale);
    void DeleteObject();

    bool IsNull() const { return m_surface == nullptr; }
    // In units; the pixels are GetScale() times as many each way.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetScale() const { return m_scale; }

    // Device pixels. Pending drawing is flushed first; the view is valid
    // until the bitmap is drawn to again or deleted.
    BitmapPixels GetPixels() const;
    // One premultiplied device pixel as 0xAARRGGBB; 0 outside the bitmap.
    DWORD GetPixel(int x, int y) const;

    // Writes the bitmap as a PNG file (for previews and test output).
    BOOL SaveAsPng(const std::string& path) const;

    cairo_surface_t* GetSurface() const { return m_surface; }

private:
    cairo_surface_t* m_surface { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    int m_scale { 1 };
};
