#include "skin/CImageEx.h"

#include <vector>

BOOL CImageEx::LoadFromResource(const orv::ResourceBytes& resource)
{
    if (!resource.data || resource.size == 0) return FALSE;
    // Our own copy of the bytes, as a stream over a private block would hold.
    const std::vector<unsigned char> block(resource.data, resource.data + resource.size);
    return LoadFromStream(block);
}

BOOL CImageEx::LoadFromStream(std::span<const unsigned char> stream)
{
    if (FAILED(Load(stream))) return FALSE;
    PremultiplyAlpha();
    return TRUE;
}

BOOL CImageEx::PremultiplyAlpha()
{
    if (GetBPP() != 32) return FALSE;
    unsigned char* bits = GetBits();
    if (!bits) return FALSE;
    const int pitch = GetPitch();
    for (int y = 0; y < GetHeight(); ++y) {
        unsigned char* px = bits + std::size_t(y) * std::size_t(pitch);
        for (int x = 0; x < GetWidth(); ++x, px += 4) {
            const unsigned a = px[3];
            px[0] = (unsigned char)(px[0] * a / 255);
            px[1] = (unsigned char)(px[1] * a / 255);
            px[2] = (unsigned char)(px[2] * a / 255);
        }
    }
    return TRUE;
}

void CImageEx::DrawInRect(CDC& dc, const RECT& dest) const
{
    const int W = GetWidth();
    const int H = GetHeight();
    const int w = dest.right - dest.left;
    const int h = dest.bottom - dest.top;
    if (nineGrid == 1 && (w != W || h != H)) {
        DrawNineGrid(dc, dest.left, dest.top, w, h, margins.left, margins.top, margins.right, margins.bottom);
        return;
    }
    Draw(dc, dest.left, dest.top, w, h, 0, 0, W, H);
}

BOOL CImageEx::DrawNineGrid(CDC& dc, int x, int y, int w, int h, int l, int t, int r, int b) const
{
    const int W = GetWidth();
    const int H = GetHeight();
    struct Piece {
        RECT dest;
        RECT src;
    };
    const Piece pieces[] = {
        {{x, y, x + l, y + t}, {0, 0, l, t}},                                 // top-left corner
        {{x, y + t, x + l, y + h - b}, {0, t, l, H - b}},                     // left edge
        {{x + l, y, x + w - r, y + t}, {l, 0, W - r, t}},                     // top edge
        {{x + w - r, y, x + w, y + t}, {W - r, 0, W, t}},                     // top-right corner
        {{x + w - r, y + t, x + w, y + h - b}, {W - r, t, W, H - b}},         // right edge
        {{x + l, y + h - b, x + w - r, y + h}, {l, H - b, W - r, H}},         // bottom edge
        {{x + w - r, y + h - b, x + w, y + h}, {W - r, H - b, W, H}},         // bottom-right corner
        {{x, y + h - b, x + l, y + h}, {0, H - b, l, H}},                     // bottom-left corner
        {{x + l, y + t, x + w - r, y + h - b}, {l, t, W - r, H - b}},         // centre
    };
    for (const Piece& p : pieces) {
        if (p.dest.IsEmpty() || p.src.IsEmpty()) continue;
        Draw(dc, p.dest, p.src);
    }
    return TRUE;
}
