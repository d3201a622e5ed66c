/*
 * Keeps two bitmaps between paints, each selected into its own device context and remade only when
 * it no longer matches the request: the layer by size, scale and key, the back buffer by size and
 * scale alone.
 */
#include "windows/CSkinPaintCache.h"

CDC* CSkinPaintCache::Layer(int width, int height, int scale, const std::vector<int>& key,
                            const std::function<void(CDC& dc)>& compose)
{
    // At an unchanged size, a key going from {1, 1} to {1, 0} still composes again.
    if (m_layerValid && m_layer.GetWidth() == width && m_layer.GetHeight() == height && m_layer.GetScale() == scale &&
        m_layerKey == key)
        return &m_layerDC;
    // Cleared before the bitmap is replaced, so after a failed creation the next call tries again.
    m_layerValid = false;
    m_layerDC.SelectObject(nullptr);
    // A new bitmap is fully transparent, as composing expects.
    if (!m_layer.CreateScaledBitmap(width, height, scale)) return nullptr;
    m_layerDC.SelectObject(&m_layer);
    compose(m_layerDC);
    m_layerKey = key;
    m_layerValid = true;
    return &m_layerDC;
}

CDC* CSkinPaintCache::BackBuffer(int width, int height, int scale)
{
    if (m_back.IsNull() || m_back.GetWidth() != width || m_back.GetHeight() != height || m_back.GetScale() != scale) {
        m_backDC.SelectObject(nullptr);
        if (!m_back.CreateScaledBitmap(width, height, scale)) return nullptr;
        m_backDC.SelectObject(&m_back);
    }
    return &m_backDC;
}

void CSkinPaintCache::Release()
{
    ReleaseLayer();
    m_backDC.SelectObject(nullptr);
    m_back.DeleteObject();
}

void CSkinPaintCache::ReleaseLayer()
{
    // Asked at every paint of a window whose image is its layer: mostly nothing is kept.
    if (m_layer.IsNull()) return;
    // Deselected first: GDI does not delete a bitmap properly while a device context holds it.
    m_layerDC.SelectObject(nullptr);
    m_layer.DeleteObject();
    m_layerKey.clear();
    m_layerValid = false;
}
