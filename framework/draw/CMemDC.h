#pragma once
// A memory DC with its own bitmap of a given size, fully transparent at
// first: the off-screen buffer of one paint.
#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"

class CMemDC : public CDC {
public:
    CMemDC(int width, int height)
    {
        CreateCompatibleDC(nullptr);
        if (m_bitmap.CreateBitmap(width, height)) SelectObject(&m_bitmap);
    }
    ~CMemDC() override { DeleteDC(); }

    const CBitmap& GetBitmap() const { return m_bitmap; }
    BitmapPixels GetPixels() const { return m_bitmap.GetPixels(); }
    DWORD GetPixel(int x, int y) const { return m_bitmap.GetPixel(x, y); }

private:
    CBitmap m_bitmap;
};
