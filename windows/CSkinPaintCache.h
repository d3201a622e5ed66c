#pragma once
// The off-screen pictures a skinned window keeps from one paint to the next.
//
// A paint composes a whole window: background and images, then buttons and
// texts over them. The images only change with the window's size or with
// which of them are visible, so they are composed once into a layer that
// later paints copy in one pass. The back buffer that each paint composes in
// is kept too: making a new bitmap of a whole window every time costs more
// than all the drawing (fresh memory is faulted in and cleared).
#include <functional>
#include <vector>

#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"

class CSkinPaintCache {
public:
    // The layer at this size (in units, `scale` device pixels each way) for
    // this state of the images (any numbers that change when the picture
    // does). `compose` draws it into a fully transparent bitmap when the kept
    // one does not match. Null when no bitmap of that size can be made.
    CDC* Layer(int width, int height, int scale, const std::vector<int>& key,
               const std::function<void(CDC& dc)>& compose);
    // The back buffer at this size and scale, its pixels whatever the last paint left.
    CDC* BackBuffer(int width, int height, int scale);
    const CBitmap& BackBitmap() const { return m_back; }
    // Gives the memory back (a hidden window needs none); the next paint makes it again.
    void Release();
    // The same for the layer alone.
    void ReleaseLayer();

private:
    CBitmap m_layer;
    CDC m_layerDC;
    std::vector<int> m_layerKey;
    bool m_layerValid { false };
    CBitmap m_back;
    CDC m_backDC;
};
