#pragma once
// Receives a top-level's native events and hands them to the framework:
// input to the router, system moves / sizes / state changes to the window's
// own state (with WM_MOVE, WM_SIZE), close requests as SC_CLOSE.
#include "framework/Platform.h"

class CWnd;

namespace orv {

class CTopLevelSink : public INativeWindowDelegate {
public:
    explicit CTopLevelSink(CWnd* wnd) : m_wnd(wnd) {}

    void OnNativeMouse(UINT message, POINT client, UINT keyFlags) override;
    void OnNativeMouseLeave() override;
    bool OnNativeKey(UINT message, UINT vk, bool toNativeChild) override;
    void OnNativeBoundsChanged(const RECT& screen) override;
    void OnNativeStateChanged(bool minimized, bool maximized) override;
    void OnNativeCloseRequest() override;
    void OnNativeFocusChanged(bool focused) override;
    void OnNativeCaptureLost() override;
    void OnNativeScaleChanged() override;

private:
    // Where the focus goes when the window is activated with none inside.
    CWnd* FocusTarget();

    CWnd* m_wnd { nullptr };
    HWND m_lastFocus { nullptr };
};

} // namespace orv
