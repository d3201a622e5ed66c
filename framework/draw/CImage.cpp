/*
 * Holds a picture in a cairo image surface, filled from a PNG or created blank, and paints it onto
 * a device context. Load and Create both begin with Destroy, so the fields describe either one
 * complete surface or none. Both drawing paths ask SourceFor whether to read this image or its
 * double-size twin, then scale the cairo context so that callers go on counting in this image's
 * own pixels. Direct pixel access needs a flush before it and a mark-dirty after it, which GetBits
 * and the next draw share between them.
 */
#include "framework/draw/CImage.h"

#include <cairo.h>
#include <png.h>

#include <cstring>

#include "framework/draw/CBitmap.h"

namespace {

// Larger images are refused rather than allocated: no skin needs them.
constexpr int kMaxSide = 16384;
// 256 MiB at four bytes a pixel. A square of 16384 a side passes the side limit but has four times
// this many pixels, so Load tests both.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

} // namespace

CImage::~CImage()
{
    Destroy();
}

void CImage::Destroy()
{
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_width = m_height = m_bpp = 0;
    m_hasAlpha = false;
}

BOOL CImage::Create(int width, int height, int bpp, bool alphaChannel)
{
    Destroy();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return FALSE;
    if (bpp != 32 && bpp != 24) return FALSE;
    cairo_surface_t* surface = orv::NewBlankSurface(width, height, bpp == 24);
    if (!surface) return FALSE;
    m_surface = surface;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    // A 32-bit image created without the alpha flag counts as opaque: Draw then copies it instead
    // of blending.
    m_hasAlpha = bpp == 32 && alphaChannel;
    return TRUE;
}

HRESULT CImage::Load(std::span<const unsigned char> png)
{
    Destroy();
    if (png.empty()) return E_FAIL;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        png_image_free(&image);
        return E_FAIL;
    }
    // Read before the format is replaced below; here it still describes the file and decides
    // between 32 and 24 bits.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const long long pixels = (long long)image.width * image.height;
    // The limits come first in the chain, so Create allocates nothing for a refused size and the
    // casts to int stay in range.
    if (image.width == 0 || image.height == 0 || image.width > unsigned(kMaxSide) || image.height > unsigned(kMaxSide) ||
        pixels > kMaxPixels || !Create(int(image.width), int(image.height), alpha ? 32 : 24, alpha)) {
        png_image_free(&image);
        Destroy();
        return E_FAIL;
    }
    // Straight-alpha BGRA either way; for a 24-bit image the fourth byte is
    // the unused one of cairo's RGB24 layout.
    image.format = PNG_FORMAT_BGRA;
    cairo_surface_flush(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    // libpng writes straight into the surface's memory, so it needs cairo's own row stride, which
    // may be larger than four times the width.
    if (!png_image_finish_read(&image, nullptr, cairo_image_surface_get_data(m_surface), stride, nullptr)) {
        png_image_free(&image);
        Destroy();
        return E_FAIL;
    }
    cairo_surface_mark_dirty(m_surface);
    return S_OK;
}

unsigned char* CImage::GetBits()
{
    if (!m_surface) return nullptr;
    // Drawing that cairo still holds back must reach memory before the caller looks at it. The
    // pointer lasts until the next Destroy, Create or Load.
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

const unsigned char* CImage::GetBits() const
{
    if (!m_surface) return nullptr;
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

int CImage::GetPitch() const
{
    return m_surface ? cairo_image_surface_get_stride(m_surface) : 0;
}

const CImage& CImage::SourceFor(cairo_t* cr, int& factor, bool& exact) const
{
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    factor = 1;
    const CImage* source = this;
    // At scale 2 with a twin, factor is 2 and the copy is exact. At scale 3 the twin is still used
    // but filtered up by 1.5; at scale 2 without a twin, factor stays 1 and exact is false.
    if (sx >= 2 && sy >= 2) {
        if (const CImage* twin = DoubleResolution()) {
            source = twin;
            factor = 2;
        }
    }
    // One image pixel per device pixel: copied as it is, else filtered.
    exact = sx == factor && sy == factor;
    return *source;
}

BOOL CImage::Draw(CDC& dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight) const
{
    if (!m_surface || dc.IsNull()) return FALSE;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    // A source rectangle that reaches outside the image is refused as a whole, not trimmed.
    if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > m_width || ySrc + srcHeight > m_height) return FALSE;

    cairo_t* cr = dc.GetCairo();
    int f = 1;
    bool exact = true;
    const CImage& source = SourceFor(cr, f, exact);
    // Pixels may have been changed through GetBits since the last draw.
    cairo_surface_mark_dirty(source.m_surface);
    // The piece alone, padded at its edges, so that scaling never blends in
    // pixels from outside the source rectangle (the nine-grid's neighbours).
    cairo_surface_t* piece =
        cairo_surface_create_for_rectangle(source.m_surface, xSrc * f, ySrc * f, srcWidth * f, srcHeight * f);
    cairo_save(cr);
    // Clipped in destination units before the transform changes. The padded pattern has no outer
    // edge, so without the clip the paint below would cover the whole target.
    cairo_rectangle(cr, xDest, yDest, destWidth, destHeight);
    cairo_clip(cr);
    cairo_translate(cr, xDest, yDest);
    const bool scaled = destWidth != srcWidth || destHeight != srcHeight;
    if (scaled) cairo_scale(cr, double(destWidth) / srcWidth, double(destHeight) / srcHeight);
    // The piece has f pixels to a unit: 10 units of source are 20 pixels of the twin, brought back
    // to 10 here before the destination scale applies.
    if (f != 1) cairo_scale(cr, 1.0 / f, 1.0 / f);
    cairo_set_source_surface(cr, piece, 0, 0);
    // Extend and filter belong to the pattern that the line above has just created, so they can
    // only be set after it.
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, scaled || !exact ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, source.m_hasAlpha ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(piece);
    return TRUE;
}

BOOL CImage::Draw(CDC& dc, const RECT& dest, const RECT& src) const
{
    return Draw(dc, dest.left, dest.top, dest.Width(), dest.Height(), src.left, src.top, src.Width(), src.Height());
}

BOOL CImage::Draw(CDC& dc, int xDest, int yDest) const
{
    return Draw(dc, xDest, yDest, m_width, m_height, 0, 0, m_width, m_height);
}

BOOL CImage::CopyTo(CDC& dc, int xDest, int yDest) const
{
    if (!m_surface || dc.IsNull()) return FALSE;
    cairo_t* cr = dc.GetCairo();
    int f = 1;
    bool exact = true;
    const CImage& source = SourceFor(cr, f, exact);
    cairo_surface_mark_dirty(source.m_surface);
    cairo_save(cr);
    // Replaces alpha as well as colour, so transparent pixels of the image erase what lay beneath.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // cairo stores path points in device space, so the translate and scale that follow move the
    // picture but not this rectangle.
    cairo_rectangle(cr, xDest, yDest, m_width, m_height);
    cairo_translate(cr, xDest, yDest);
    if (f != 1) cairo_scale(cr, 1.0 / f, 1.0 / f);
    cairo_set_source_surface(cr, source.m_surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Stretched (no twin at this scale), the edge pixels are spread to the edge, as Draw does.
    if (!exact) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_fill(cr);
    cairo_restore(cr);
    return TRUE;
}
