/*
 * Simulates a top-level window by recording each request in m_state and copying presented pictures
 * into m_pixels, with no real desktop involved. Stacking, activation and system move or resize
 * loops concern several windows at once, so those calls go on to the shared CSimPlatform, which in
 * turn calls the window's delegate. A picture arrives whole or as a changed area, and an area is
 * merged only when it matches the size and scale of the picture already held.
 */
#include "framework/sim/CSimNativeWindow.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>

#include "framework/sim/CSimPlatform.h"

namespace orv::sim {

// The owner in params must be null or itself a CSimNativeWindow, because the cast is unchecked.
// Registering puts the new window on top of the platform's stack.
CSimNativeWindow::CSimNativeWindow(CSimPlatform& platform, const NativeWindowParams& params,
                                   INativeWindowDelegate* delegate)
    : m_platform(platform), m_delegate(delegate), m_owner(static_cast<CSimNativeWindow*>(params.owner))
{
    m_state.exists = true;
    m_state.rect = params.rect;
    m_state.title = params.title;
    m_state.layered = params.layered;
    m_state.taskbar = params.taskbar;
    m_state.scale = platform.m_scale;
    m_state.hints = {{1, 1}, {32767, 32767}};
    m_platform.Add(this);
}

// Unregistering clears the platform's raw pointers to this window, which later input would
// otherwise follow.
CSimNativeWindow::~CSimNativeWindow() { m_platform.Remove(this); }

void CSimNativeWindow::Show(bool activate)
{
    m_state.visible = true;
    m_platform.ToTop(this);
    // Show does not undo Minimize: a minimised window becomes visible and goes to the top of the
    // stack, but takes no focus until it is restored or maximised.
    if (activate && !m_state.minimized) m_platform.Activate(this);
}

void CSimNativeWindow::Hide()
{
    m_state.visible = false;
    m_state.tooltip.clear();
    // The state is already changed here, so a delegate told of the lost focus sees the window as
    // hidden. No other window is activated in its place.
    if (m_platform.Active() == this) m_platform.Activate(nullptr);
}

void CSimNativeWindow::Minimize()
{
    m_state.minimized = true;
    m_state.tooltip.clear();
    if (m_platform.Active() == this) m_platform.Activate(nullptr);
}

// The caller supplies the final rectangle; nothing is worked out from the work area, and the
// earlier bounds are not kept for Restore.
void CSimNativeWindow::Maximize(const RECT& screen)
{
    m_state.minimized = false;
    m_state.maximized = true;
    m_state.rect = screen;
}

void CSimNativeWindow::Restore(const RECT& screen)
{
    m_state.minimized = false;
    m_state.maximized = false;
    m_state.rect = screen;
}

void CSimNativeWindow::SetBounds(const RECT& screen) { m_state.rect = screen; }

void CSimNativeWindow::SetLayered(bool layered) { m_state.layered = layered; }

void CSimNativeWindow::PresentPixels(const PixelView& pixels)
{
    int w = std::max(0, pixels.width), h = std::max(0, pixels.height);
    // One pass over the picture, as a desktop's copy would be: the kept
    // pixels are overwritten, not cleared first.
    m_pixels.resize(std::size_t(w) * std::size_t(h));
    // The stride is in bytes and must hold a full row of 4-byte pixels: a width of 100 needs at
    // least 400. Rows are copied one at a time to drop any padding, and a missing or too narrow
    // source gives an all-zero picture.
    if (pixels.data && pixels.stride >= w * 4) {
        for (int y = 0; y < h; ++y)
            std::memcpy(&m_pixels[std::size_t(y) * std::size_t(w)], pixels.data + std::size_t(y) * std::size_t(pixels.stride),
                        std::size_t(w) * 4);
    } else {
        std::fill(m_pixels.begin(), m_pixels.end(), 0u);
    }
    m_state.presents++;
    m_state.presentedWidth = w;
    m_state.presentedHeight = h;
    m_state.presentedScale = 1;
    m_state.presentedArea = {0, 0, w, h};
    m_state.presentedAreas.push_back(m_state.presentedArea);
}

void CSimNativeWindow::PresentSurface(cairo_surface_t* surface)
{
    // The simulated desktop keeps its own copy, so tests see each present as it was.
    cairo_surface_flush(surface);
    PresentPixels({cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                   cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)});
    // PresentPixels has just recorded scale 1 and an area in pixels; both are corrected here. A
    // surface of 200 by 100 pixels at device scale 2 gets the area {0, 0, 100, 50}. Replacing the
    // last list entry, not adding one, keeps it to one entry per present.
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    m_state.presentedScale = int(sx);
    const int scale = std::max(1, m_state.presentedScale);
    m_state.presentedArea = {0, 0, m_state.presentedWidth / scale, m_state.presentedHeight / scale};
    m_state.presentedAreas.back() = m_state.presentedArea;
}

// The area is in logical units while the kept picture is in device pixels. At scale 2, a left of
// 10 and a right of 20 copy pixel columns 20 to 39, which is 80 bytes in each row.
void CSimNativeWindow::PresentSurfaceArea(cairo_surface_t* surface, const RECT& area)
{
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    const int scale = std::max(1, int(sx));
    // Another picture than the one shown: all of it is new.
    if (w != m_state.presentedWidth || h != m_state.presentedHeight || scale != m_state.presentedScale ||
        m_pixels.size() != std::size_t(w) * std::size_t(h)) {
        PresentSurface(surface);
        return;
    }
    // Like a desktop told what changed, only the area is taken; the rest stays what it showed.
    const RECT at{std::clamp<LONG>(area.left, 0, w / scale), std::clamp<LONG>(area.top, 0, h / scale),
                  std::clamp<LONG>(area.right, 0, w / scale), std::clamp<LONG>(area.bottom, 0, h / scale)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (data && at.right > at.left)
        for (int y = int(at.top) * scale; y < int(at.bottom) * scale; ++y)
            std::memcpy(&m_pixels[std::size_t(y) * std::size_t(w) + std::size_t(at.left) * std::size_t(scale)],
                        data + std::size_t(y) * std::size_t(stride) + std::size_t(at.left) * std::size_t(scale) * 4,
                        std::size_t(at.right - at.left) * std::size_t(scale) * 4);
    m_state.presents++;
    // An area that is empty after clamping copies nothing but still counts as a present, recorded
    // with an empty rectangle.
    m_state.presentedArea = at.right > at.left && at.bottom > at.top ? at : RECT{};
    m_state.presentedAreas.push_back(m_state.presentedArea);
}

void CSimNativeWindow::ForgetPicture()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do. The zero
    // size makes Pixel return 0 and the next area present of a non-empty surface a full one.
    std::vector<std::uint32_t>().swap(m_pixels);
    m_state.presentedWidth = m_state.presentedHeight = 0;
}

// Coordinates are device pixels of the presented picture, not logical units; outside it the result
// is 0.
std::uint32_t CSimNativeWindow::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_state.presentedWidth || y >= m_state.presentedHeight) return 0;
    return m_pixels[std::size_t(y) * std::size_t(m_state.presentedWidth) + std::size_t(x)];
}

// Only counts the loop and tells the platform; the rectangle stays as it is until SetBounds or a
// similar call changes it.
void CSimNativeWindow::BeginMoveLoop()
{
    m_state.moveLoops++;
    m_platform.SystemLoopStarted(this);
}

void CSimNativeWindow::BeginResizeLoop(int edge)
{
    m_state.resizeLoops++;
    m_state.lastResizeEdge = edge;
    m_platform.SystemLoopStarted(this);
}

void CSimNativeWindow::SetGeometryHints(const GeometryHints& hints) { m_state.hints = hints; }
void CSimNativeWindow::SetCursor(CursorShape shape) { m_state.cursor = shape; }
void CSimNativeWindow::SetTitle(const std::wstring& title) { m_state.title = title; }

void CSimNativeWindow::SetIcon(const std::vector<IconImage>& images)
{
    // Only the sizes are kept, in the order given; the pictures themselves are dropped.
    m_state.iconSizes.clear();
    for (const auto& image : images) m_state.iconSizes.push_back(image.size);
}

void CSimNativeWindow::ShowTooltip(const std::wstring& text, POINT screen)
{
    m_state.tooltip = text;
    m_state.tooltipAt = screen;
}

void CSimNativeWindow::Raise()
{
    if (m_state.visible) m_platform.ToTop(this);
}

void CSimNativeWindow::Focus()
{
    if (!m_state.visible) return;
    m_platform.ToTop(this);
    m_platform.Activate(this);
}

void CSimNativeWindow::SetKeepAbove(bool above) { m_state.keepAbove = above; }

RECT CSimNativeWindow::GetWorkArea() { return m_platform.m_workArea; }

} // namespace orv::sim
