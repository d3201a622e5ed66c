/*
 * Each window pairs a public record of its state with a private copy of its last picture, and
 * holds plain pointers to the platform, delegate and owner that it works with.
 */
#pragma once
// A headless top-level window: keeps what a desktop would show (geometry,
// state, title, cursor, tooltip, the presented pixels) for tests to read.
#include <cstdint>
#include <vector>

#include "framework/Platform.h"
#include "framework/sim/Sim.h"

namespace orv::sim {

class CSimPlatform;

class CSimNativeWindow : public INativeWindow {
public:
    CSimNativeWindow(CSimPlatform& platform, const NativeWindowParams& params, INativeWindowDelegate* delegate);
    ~CSimNativeWindow() override;

    void Show(bool activate) override;
    void Hide() override;
    void Minimize() override;
    void Maximize(const RECT& screen) override;
    void Restore(const RECT& screen) override;
    void SetBounds(const RECT& screen) override;
    void SetLayered(bool layered) override;
    void PresentPixels(const PixelView& pixels) override;
    void ForgetPicture() override;
    void PresentSurface(cairo_surface_t* surface) override;
    void PresentSurfaceArea(cairo_surface_t* surface, const RECT& area) override;
    void BeginMoveLoop() override;
    void BeginResizeLoop(int edge) override;
    void SetGeometryHints(const GeometryHints& hints) override;
    void SetCursor(CursorShape shape) override;
    void SetTitle(const std::wstring& title) override;
    void SetIcon(const std::vector<IconImage>& images) override;
    void ShowTooltip(const std::wstring& text, POINT screen) override;
    void Raise() override;
    void Focus() override;
    void SetKeepAbove(bool above) override;
    RECT GetWorkArea() override;
    int GetScaleFactor() override { return m_state.scale; }
    // There is no desktop object behind the window, so callers must cope with null.
    void* NativeHandle() override { return nullptr; }

    INativeWindowDelegate* Delegate() const { return m_delegate; }
    CSimNativeWindow* Owner() const { return m_owner; }
    // Visible and not minimised: it can be under the pointer.
    bool Shown() const { return m_state.visible && !m_state.minimized; }
    std::uint32_t Pixel(int x, int y) const;

    // Public because the platform reads it directly for hit tests and coordinates.
    WindowState m_state;

private:
    // Must outlive the window, whose destructor still calls into it.
    CSimPlatform& m_platform;
    // Not owned. The platform calls it without a null check when focus or input reaches the
    // window.
    INativeWindowDelegate* m_delegate { nullptr };
    CSimNativeWindow* m_owner { nullptr };
    // Rows from top to bottom without padding, presentedWidth pixels each.
    std::vector<std::uint32_t> m_pixels;
};

} // namespace orv::sim
