#pragma once
// A skin bitmap: a PNG image premultiplied by its alpha on load, drawn whole
// or, when it carries nine-grid margins, with unscaled corners, edges
// stretched along one axis and the centre stretched in both.
#include <memory>
#include <span>

#include "framework/draw/CImage.h"
#include "framework/system/Resources.h"
#include "framework/core/Types.h"

class CImageEx : public CImage {
public:
    CImageEx() = default;
    ~CImageEx() override = default;

    // Loads the image from a resource already found by the caller
    // (orv::FindResource("PNG", id)).
    BOOL LoadFromResource(const orv::ResourceBytes& resource);
    // The skin's image `id` (resource PNG). Its double-resolution twin
    // (resource PNG@2x of the same id), when the skin has one, is decoded the
    // first time the image is drawn for a screen at scale 2; one of another
    // size than exactly twice this image's is never used.
    BOOL LoadSkinImage(int id);
    // A skin image's pixels (and its twin's) go until Redecode: an image of a
    // hidden window. Nothing happens to an image not loaded by LoadSkinImage.
    void ReleaseDecoded();
    // Decodes a released skin image again; TRUE when it has its pixels.
    BOOL Redecode();
    BOOL IsReleased() const { return m_released; }
    // Decodes a PNG and premultiplies it.
    BOOL LoadFromStream(std::span<const unsigned char> stream);
    // TRUE when the image is 32 bits per pixel and has been premultiplied.
    BOOL PremultiplyAlpha();

    void DrawInRect(CDC& dc, const RECT& dest) const;
    BOOL DrawNineGrid(CDC& dc, int x, int y, int w, int h, int l, int t, int r, int b) const;

    int nineGrid { 0 };
    RECT margins {};

protected:
    const CImage* DoubleResolution() const override;

private:
    int m_doubleId { 0 };  // resource PNG@2x to decode; 0: none
    int m_skinId { 0 };    // resource PNG it came from (LoadSkinImage); 0: another source
    bool m_released { false };
    mutable std::unique_ptr<CImageEx> m_double;
    mutable bool m_doubleTried { false };
};
