#pragma once
// A device context: something to draw into. A memory DC draws into the
// CBitmap selected into it; a window's paint DC is attached by the back end
// to the surface it presents. All drawing is composed in premultiplied
// 32-bit pixels.
#include "framework/draw/CBitmap.h"
#include "framework/draw/CairoFwd.h"
#include "framework/core/Types.h"

constexpr DWORD SRCCOPY = 0x00CC0020u;

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory DC without a bitmap: drawing goes nowhere until one is selected.
    BOOL CreateCompatibleDC(CDC* pDC);
    // Makes `pBitmap` the drawing target and returns the previous one (null
    // at first). Selecting null detaches the current bitmap.
    CBitmap* SelectObject(CBitmap* pBitmap);
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }

    // Back-end use: draw through an existing cairo context (its reference is
    // taken) instead of a selected bitmap. Its matrix counts as the identity.
    void Attach(cairo_t* cr);
    void DeleteDC();

    bool IsNull() const { return m_cr == nullptr; }

    // Opaque fill, replacing the pixels (alpha 255).
    void FillSolidRect(const RECT& rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);

    // Copies pixels (alpha included) from the source DC's target.
    BOOL BitBlt(int x, int y, int width, int height, CDC* pSrcDC, int xSrc, int ySrc, DWORD rop = SRCCOPY);

    // Moves where (0, 0) of the drawing lands on the target; returns the
    // previous origin. Lets a window's picture be composed into a larger one.
    POINT SetViewportOrg(int x, int y);

    // Drawing from now on reaches only the inside of `rect` (with what an
    // earlier clip left), until RestoreDC undoes it.
    void IntersectClipRect(const RECT& rect);
    // Keeps the clip and the drawing state; RestoreDC(-1) brings back the last kept one.
    int SaveDC();
    BOOL RestoreDC(int nSavedDC);

    // Extent of a line of text in the DC's own font (the default GUI font),
    // not the font of any skin caption.
    SIZE GetTextExtent(const CString& text) const;

    cairo_t* GetCairo() const { return m_cr; }

private:
    cairo_t* m_cr { nullptr };
    CBitmap* m_bitmap { nullptr };
    POINT m_origin {};
    int m_saved { 0 };
};

// The default GUI font every DC measures text in.
constexpr const wchar_t* kDefaultDCFontFamily = L"sans-serif";
constexpr float kDefaultDCFontSize = 12.0f;
