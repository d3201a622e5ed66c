#include "skin/CImageEx.h"

#include <cstdint>
#include <vector>

BOOL CImageEx::LoadFromResource(const orv::ResourceBytes& resource)
{
    if (!resource.data || resource.size == 0) return FALSE;
    // Our own copy of the bytes, as a stream over a private block would hold.
    const std::vector<unsigned char> block(resource.data, resource.data + resource.size);
    return LoadFromStream(block);
}

BOOL CImageEx::LoadSkinImage(int id)
{
    if (!LoadFromResource(orv::FindResource("PNG", id))) return FALSE;
    // Only looked up at scale 2: at scale 1 the twin costs no memory.
    m_doubleId = id;
    m_skinId = id;
    return TRUE;
}

void CImageEx::ReleaseDecoded()
{
    if (m_skinId == 0 || m_released) return;
    Destroy();
    m_double.reset();
    m_doubleTried = false;
    m_released = true;
}

BOOL CImageEx::Redecode()
{
    if (!m_released) return !IsNull();
    m_released = false;
    // The same bytes as before: a failure here leaves the image empty, drawn as nothing.
    return LoadSkinImage(m_skinId);
}

const CImage* CImageEx::DoubleResolution() const
{
    if (!m_doubleTried) {
        m_doubleTried = true;
        const orv::ResourceBytes png = m_doubleId != 0 ? orv::FindResource("PNG@2x", m_doubleId) : orv::ResourceBytes{};
        auto twin = std::make_unique<CImageEx>();
        if (png.data && !IsNull() && twin->LoadFromResource(png) && twin->GetWidth() == 2 * GetWidth() &&
            twin->GetHeight() == 2 * GetHeight() && twin->GetBPP() == GetBPP() &&
            twin->HasAlphaChannel() == HasAlphaChannel())
            m_double = std::move(twin);
    }
    return m_double.get();
}

BOOL CImageEx::LoadFromStream(std::span<const unsigned char> stream)
{
    // A twin belongs to the picture it was given with.
    m_doubleId = 0;
    m_skinId = 0;
    m_released = false;
    m_double.reset();
    m_doubleTried = false;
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

namespace {

// One rectangle of a nine-grid piece, as computed in 64 bits; false when a
// 32-bit RECT cannot hold its corners or its size.
bool ToRect(const long long (&v)[4], RECT& out)
{
    for (long long c : v)
        if (c < INT32_MIN || c > INT32_MAX) return false;
    if (v[2] - v[0] > INT32_MAX || v[3] - v[1] > INT32_MAX) return false;
    out = {LONG(v[0]), LONG(v[1]), LONG(v[2]), LONG(v[3])};
    return true;
}

} // namespace

BOOL CImageEx::DrawNineGrid(CDC& dc, int x, int y, int w, int h, int l, int t, int r, int b) const
{
    // The margins arrive from the skin as written: the pieces are worked out
    // in 64 bits, and one that a 32-bit rectangle cannot hold is not drawn.
    const long long W = GetWidth(), H = GetHeight();
    const long long X = x, Y = y, cx = w, cy = h, L = l, T = t, R = r, B = b;
    struct Piece {
        long long dest[4];
        long long src[4];
    };
    const Piece pieces[] = {
        {{X, Y, X + L, Y + T}, {0, 0, L, T}},                                         // top-left corner
        {{X, Y + T, X + L, Y + cy - B}, {0, T, L, H - B}},                            // left edge
        {{X + L, Y, X + cx - R, Y + T}, {L, 0, W - R, T}},                            // top edge
        {{X + cx - R, Y, X + cx, Y + T}, {W - R, 0, W, T}},                           // top-right corner
        {{X + cx - R, Y + T, X + cx, Y + cy - B}, {W - R, T, W, H - B}},              // right edge
        {{X + L, Y + cy - B, X + cx - R, Y + cy}, {L, H - B, W - R, H}},              // bottom edge
        {{X + cx - R, Y + cy - B, X + cx, Y + cy}, {W - R, H - B, W, H}},             // bottom-right corner
        {{X, Y + cy - B, X + L, Y + cy}, {0, H - B, L, H}},                           // bottom-left corner
        {{X + L, Y + T, X + cx - R, Y + cy - B}, {L, T, W - R, H - B}},               // centre
    };
    for (const Piece& p : pieces) {
        RECT dest, src;
        if (!ToRect(p.dest, dest) || !ToRect(p.src, src)) continue;
        if (dest.IsEmpty() || src.IsEmpty()) continue;
        Draw(dc, dest, src);
    }
    return TRUE;
}
