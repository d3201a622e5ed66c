/*
 * Owns a cairo image surface and gives access to its pixels. Size is kept in units and multiplied
 * by the scale wherever device pixels are meant. Creating always drops the old surface first, and
 * a null surface marks the empty state that the readers check for.
 */
#include "framework/draw/CBitmap.h"

#include <cairo.h>
#include <cstdint>
#include <cstring>

CBitmap::~CBitmap()
{
    DeleteObject();
}

cairo_surface_t* orv::NewBlankSurface(int width, int height, bool opaque)
{
    cairo_surface_t* surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    // cairo returns an error surface rather than null, so the status has to be asked.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // cairo zeroes every channel of a new surface; only the byte RGB24 leaves
    // unused is undefined. Clearing an ARGB32 one again would be a second
    // pass over a whole window's memory at every new size.
    if (opaque) {
        // Writing to the memory directly needs a flush before and mark_dirty after, or cairo may
        // work from stale contents.
        cairo_surface_flush(surface);
        std::memset(cairo_image_surface_get_data(surface), 0,
                    std::size_t(cairo_image_surface_get_stride(surface)) * std::size_t(height));
        cairo_surface_mark_dirty(surface);
    }
    return surface;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    return CreateScaledBitmap(width, height, 1);
}

BOOL CBitmap::CreateScaledBitmap(int width, int height, int scale)
{
    // Done before the checks, so a refused size leaves an empty bitmap, not the old picture.
    DeleteObject();
    if (width <= 0 || height <= 0 || scale < 1) return FALSE;
    // Multiplied in 64 bits, because the int products passed below must not overflow.
    if (std::int64_t(width) * scale > INT32_MAX || std::int64_t(height) * scale > INT32_MAX) return FALSE;
    cairo_surface_t* surface = orv::NewBlankSurface(width * scale, height * scale);
    if (!surface) return FALSE;
    if (scale != 1) cairo_surface_set_device_scale(surface, scale, scale);
    m_surface = surface;
    m_width = width;
    m_height = height;
    m_scale = scale;
    return TRUE;
}

void CBitmap::DeleteObject()
{
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_width = m_height = 0;
    m_scale = 1;
}

BitmapPixels CBitmap::GetPixels() const
{
    if (!m_surface) return {};
    cairo_surface_flush(m_surface);
    return {cairo_image_surface_get_data(m_surface), m_width * m_scale, m_height * m_scale,
            cairo_image_surface_get_stride(m_surface)};
}

DWORD CBitmap::GetPixel(int x, int y) const
{
    // Bounds are in device pixels: 10 units at scale 2 accept x from 0 to 19.
    if (!m_surface || x < 0 || y < 0 || x >= m_width * m_scale || y >= m_height * m_scale) return 0;
    BitmapPixels p = GetPixels();
    std::uint32_t value = 0;
    std::memcpy(&value, p.data + std::size_t(y) * std::size_t(p.stride) + std::size_t(x) * 4, 4);
    return value;
}

BOOL CBitmap::SaveAsPng(const std::string& path) const
{
    if (!m_surface) return FALSE;
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
