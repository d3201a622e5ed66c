/*
 * Draws through one cairo context, which comes either from a selected bitmap or from an attached
 * context. Switching target destroys the old context, and its saved states go with it, so the save
 * count restarts at zero. Without a context the drawing calls do nothing.
 */
#include "framework/draw/CDC.h"

#include <cairo.h>

#include "framework/draw/Graphics.h"
#include "framework/draw/TextFont.h"

CDC::~CDC()
{
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    DeleteDC();
    return TRUE;
}

// The bitmap is borrowed, never deleted here. The origin outlives the switch and is applied to the
// new context, whereas DeleteDC resets it.
CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    CBitmap* previous = m_bitmap;
    if (m_cr) cairo_destroy(m_cr);
    m_cr = nullptr;
    m_saved = 0;
    m_bitmap = pBitmap;
    if (pBitmap && !pBitmap->IsNull()) {
        m_cr = cairo_create(pBitmap->GetSurface());
        cairo_translate(m_cr, m_origin.x, m_origin.y);
    }
    return previous;
}

void CDC::Attach(cairo_t* cr)
{
    DeleteDC();
    if (cr) m_cr = cairo_reference(cr);
}

void CDC::DeleteDC()
{
    if (m_cr) cairo_destroy(m_cr);
    m_cr = nullptr;
    m_saved = 0;
    m_bitmap = nullptr;
    m_origin = {};
}

POINT CDC::SetViewportOrg(int x, int y)
{
    const POINT previous = m_origin;
    m_origin = {x, y};
    if (m_cr) {
        // Replaces the origin instead of adding to it; a bitmap's device scale is kept outside
        // this matrix and survives.
        cairo_identity_matrix(m_cr);
        cairo_translate(m_cr, x, y);
    }
    return previous;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color)
{
    FillSolidRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    if (!m_cr || cx <= 0 || cy <= 0) return;
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(m_cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    cairo_rectangle(m_cr, x, y, cx, cy);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// The source surface is shifted so that the wanted column meets x: with x = 10, xSrc = 4 and a
// source origin of 3 it is placed at 3, and its column 7 lands on 10. The SOURCE operator copies
// alpha instead of blending.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* pSrcDC, int xSrc, int ySrc, DWORD rop)
{
    if (!m_cr || !pSrcDC || !pSrcDC->m_cr || rop != SRCCOPY) return FALSE;
    // Nothing to copy counts as success.
    if (width <= 0 || height <= 0) return TRUE;
    cairo_surface_t* source = cairo_get_target(pSrcDC->m_cr);
    cairo_surface_flush(source);
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    // The source's own origin moves what is read from it.
    cairo_set_source_surface(m_cr, source, x - xSrc - pSrcDC->m_origin.x, y - ySrc - pSrcDC->m_origin.y);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(m_cr, x, y, width, height);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
    return TRUE;
}

void CDC::IntersectClipRect(const RECT& rect)
{
    if (!m_cr) return;
    cairo_rectangle(m_cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_clip(m_cr);
}

int CDC::SaveDC()
{
    if (!m_cr) return 0;
    cairo_save(m_cr);
    return ++m_saved;
}

BOOL CDC::RestoreDC(int nSavedDC)
{
    // -1: the last kept state; a level: every state kept since that one, and it.
    const int level = nSavedDC < 0 ? m_saved + 1 + nSavedDC : nSavedDC;
    if (!m_cr || level <= 0 || level > m_saved) return FALSE;
    // Unwinds one state at a time because cairo restores only the latest. With three saved, -1
    // means level 3 and undoes one, while 1 undoes all three.
    while (m_saved >= level) {
        cairo_restore(m_cr);
        --m_saved;
    }
    return TRUE;
}

SIZE CDC::GetTextExtent(const CString& text) const
{
    // Measured with a font built on the spot, so it works without a context or bitmap.
    CTextFont font(kDefaultDCFontFamily, kDefaultDCFontSize, 0);
    return CGraphics::MeasureString(text, font);
}
