#pragma once
// A 32-bit bitmap of premultiplied blue-green-red-alpha pixels (cairo ARGB32
// in memory order on little-endian machines), the back buffer windows compose
// into. A new bitmap is fully transparent.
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
    void DeleteObject();

    bool IsNull() const { return m_surface == nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Pending drawing is flushed first; the view is valid until the bitmap
    // is drawn to again or deleted.
    BitmapPixels GetPixels() const;
    // One premultiplied pixel as 0xAARRGGBB; 0 outside the bitmap.
    DWORD GetPixel(int x, int y) const;

    // Writes the bitmap as a PNG file (for previews and test output).
    BOOL SaveAsPng(const std::string& path) const;

    cairo_surface_t* GetSurface() const { return m_surface; }

private:
    cairo_surface_t* m_surface { nullptr };
    int m_width { 0 };
    int m_height { 0 };
};
