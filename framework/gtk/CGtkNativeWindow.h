#pragma once
// A top-level GTK window for a CWnd: frameless, painted from the pixels the
// framework presents (RGBA visual when layered, so a compositor shows the
// desktop through transparent pixels), with a container that holds native
// child widgets (web views) above the painting. Its mouse, keyboard,
// configure and state events go to the framework's delegate.
// Without a compositor a layered window is cut to its picture's outline;
// without a window manager it runs its own move and resize loops.
#include <cstdint>
#include <gtk/gtk.h>
#include <vector>

#include "framework/Platform.h"

namespace orv::gtk {

class CGtkNativeWindow : public INativeWindow {
public:
    CGtkNativeWindow(const NativeWindowParams& params, INativeWindowDelegate* delegate);
    ~CGtkNativeWindow() override;

    void Show(bool activate) override;
    void Hide() override;
    void Minimize() override;
    void Maximize(const RECT& screen) override;
    void Restore(const RECT& screen) override;
    void SetBounds(const RECT& screen) override;
    void SetLayered(bool layered) override;
    void PresentPixels(const PixelView& pixels) override;
    void PresentSurface(cairo_surface_t* surface) override;
    void PresentSurfaceArea(cairo_surface_t* surface, const RECT& area) override;
    void ForgetPicture() override;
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
    void SetBackground(COLORREF colour) override;
    RECT GetWorkArea() override;
    int GetScaleFactor() override;
    void* NativeHandle() override { return m_window; }

    GtkWindow* Window() const { return GTK_WINDOW(m_window); }
    // Whether a window manager runs that activates windows (not the bare X server).
    static bool ScreenManaged(GdkScreen* screen);
    // The top-level of ours that has the keys, if any.
    static GtkWindow* FocusedWindow() { return s_focused ? s_focused->Window() : nullptr; }
    // Gives a shown window the keys where no window manager does.
    static void FocusUnmanaged(GtkWidget* window);
    // Holds native children at client coordinates.
    GtkFixed* Container() const { return GTK_FIXED(m_fixed); }
    // The tooltip pop-up (null until a tip was shown).
    GtkWidget* TooltipWindow() const { return m_tip; }
    // The window is cut to its picture's outline (a layered window on a
    // screen without a compositor).
    bool Shaped() const { return m_shaped; }
    // A move or resize loop of our own is running (no window manager runs one).
    bool InOwnLoop() const { return m_loop.active; }

private:
    // What a system move or resize loop starts from.
    struct LoopStart {
        guint button;
        int x, y;
        guint32 time;
    };

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self);
    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer self);
    static void OnRealize(GtkWidget*, gpointer self);
    static gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer self);
    bool WindowManaged() const { return ScreenManaged(gtk_widget_get_screen(m_window)); }
    void TakeFocusUnmanaged();
    // The time a request of the focus carries.
    guint32 FocusTime() const;
    static void OnScaleFactor(GObject*, GParamSpec*, gpointer self);
    static gboolean OnSettle(gpointer self);
    static void OnCompositedChanged(GdkScreen*, gpointer self);

    bool OwnEvent(GdkWindow* window) const;
    void ApplyCursor();
    void ReportGeometry(const RECT& actual);
    RECT CurrentGeometry() const;
    void ApplyVisual();
    LoopStart StartLoop();
    // `changed` (client units; null: all of it) is what the picture may
    // have changed since the shape was last made.
    void UpdateShape(const RECT* changed = nullptr);
    // Asks for these bounds and waits to see them confirmed.
    void PlaceAt(const RECT& screen);
    // A desktop that runs move and resize loops for its windows.
    bool DesktopRunsLoops() const;
    // A window manager that maximises windows to its work area.
    bool DesktopMaximizes() const;
    void BeginOwnLoop(int edge, const LoopStart& start);
    void OwnLoopTo(double rootX, double rootY);
    void EndOwnLoop();

    GtkWidget* m_window { nullptr };
    GtkWidget* m_fixed { nullptr };
    GtkWidget* m_tip { nullptr };
    GtkWidget* m_tipLabel { nullptr };
    INativeWindowDelegate* m_delegate { nullptr };
    bool m_layered { false };
    bool m_visible { false };
    static CGtkNativeWindow* s_focused; // the window of ours the X server gives the keys, if any
    bool m_focusOnMap { false };   // shown to be active: asks for the focus once on screen
    bool m_hinted { false };
    cairo_surface_t* m_surface { nullptr };
    bool m_surfaceLent { false };  // m_surface is a caller's (PresentSurface)
    CursorShape m_cursor { CursorShape::Arrow };
    // What shows where the picture does not reach (a window grown before its
    // next paint); none for a layered window, which stays clear there.
    GdkRGBA m_background { 0, 0, 0, 1 };

    // The outline the window is cut to, as opaque runs of its picture.
    bool m_shaped { false };
    std::vector<RECT> m_shapeRuns;
    gulong m_compositedHandler { 0 };

    // The sizing limits the loops keep, and a loop of our own in progress.
    GeometryHints m_hints { {1, 1}, {100000, 100000} };
    struct OwnLoop {
        bool active = false;
        int edge = 0;  // 0: move; else WMSZ_*
        RECT start;
        POINT pointer;
    } m_loop;

    // The press in progress, for the system loops.
    guint m_pressButton { 0 };
    int m_pressRootX { 0 };
    int m_pressRootY { 0 };
    guint32 m_pressTime { 0 };
    // Double clicks by the desktop's time and distance.
    guint32 m_lastClickTime { 0 };
    double m_lastClickX { -1000 };
    double m_lastClickY { -1000 };
    bool m_lastWasDouble { false };

    // Geometry we asked for and are waiting to see confirmed.
    RECT m_requested;
    RECT m_reported;
    bool m_inFlight { false };
    guint m_settleSource { 0 };
    bool m_iconified { false };
    bool m_maximized { false };
};

} // namespace orv::gtk
