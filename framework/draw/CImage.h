#pragma once
// A decoded bitmap image. PNG files with an alpha channel become 32 bits per
// pixel, blue-green-red-alpha with straight (not premultiplied) alpha, marked
// as having an alpha channel; PNG files without one become 24-bit images.
// Draw composes alpha images source-over with their per-pixel alpha (which
// must be premultiplied by then) and copies the others.
//
// Sizes and rectangles are in the image's own pixels, which are units of the
// target: into a target at device scale 2 (a bitmap for a screen at scale 2)
// an image draws from its double-resolution twin when it has one, pixel for
// pixel, and is stretched to twice its size otherwise.
#include <cstddef>
#include <span>

#include "framework/draw/CDC.h"
#include "framework/draw/CairoFwd.h"
#include "framework/core/Types.h"

class CImage {
public:
    CImage() = default;
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Decodes a PNG held in memory; on failure the image stays null.
    HRESULT Load(std::span<const unsigned char> png);
    // A blank image (all bytes zero); 32 bits per pixel or 24.
    BOOL Create(int width, int height, int bpp, bool alphaChannel);
    void Destroy();

    bool IsNull() const { return m_surface == nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBPP() const { return m_bpp; }
    bool HasAlphaChannel() const { return m_hasAlpha; }

    // Pixel memory, top row first, GetPitch() bytes a row. 32-bit images:
    // 4 bytes a pixel, blue, green, red, alpha. 24-bit images are held 4
    // bytes a pixel too (blue, green, red, unused). Drawing picks up changes.
    unsigned char* GetBits();
    const unsigned char* GetBits() const;
    int GetPitch() const;

    // Copies the source rectangle of the image to the destination rectangle,
    // scaling as needed. Empty rectangles and null images draw nothing.
    BOOL Draw(CDC& dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
              int srcHeight) const;
    BOOL Draw(CDC& dc, const RECT& dest, const RECT& src) const;
    BOOL Draw(CDC& dc, int xDest, int yDest) const;
    // Puts the whole image at this point, alpha included, in place of what
    // was there (24-bit images land opaque). Drawn over a fully transparent
    // picture, Draw gives the same pixels.
    BOOL CopyTo(CDC& dc, int xDest, int yDest) const;

    cairo_surface_t* GetSurface() const { return m_surface; }

protected:
    // The same picture at exactly twice the width and height, the same depth
    // and alpha; null when there is none. Asked only when drawing into a
    // target at device scale 2 or more.
    virtual const CImage* DoubleResolution() const { return nullptr; }

private:
    // What a draw into `cr` reads: this image, or its twin when the target's
    // device scale wants it; `factor` is the chosen image's pixels per unit.
    const CImage& SourceFor(cairo_t* cr, int& factor, bool& exact) const;

    cairo_surface_t* m_surface { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    int m_bpp { 0 };
    bool m_hasAlpha { false };
};
