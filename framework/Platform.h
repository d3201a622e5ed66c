#pragma once
// The seam between the framework and a back end.
//
// Everything a desktop gives us is reached through the few interfaces below:
// a native top-level window (commands go down, events come up through its
// delegate), a native widget placed inside a top-level (the web view), and the
// platform itself (clock, timers, event loop, work area, dialogs, web views,
// the network monitor).
// framework/sim/ and framework/gtk/ each implement them; an executable links
// exactly one back end, which defines CreatePlatform().
//
// Only framework/ code talks to this interface. The client's code uses CWnd and the
// Win32-shaped functions, which are written once on top of it, so child
// controls, hit testing, capture, hover and leave, clicks, tooltips' areas,
// timers' dispatch and the message queue behave the same on both back ends.
//
// All calls are made on the user-interface thread, except IPlatform::Wake.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/draw/CairoFwd.h"
#include "framework/core/Types.h"

namespace orv {

class CBrowserControl;
class IBrowserEvents;
struct BrowserOptions;

// Premultiplied 32-bit pixels, blue-green-red-alpha in memory (a cairo
// ARGB32 image on a little-endian machine). Rows are `stride` bytes apart.
struct PixelView {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// (Include X11 headers after this one: they define a macro of this name.)
enum class CursorShape { Arrow, Hand, SizeWE, SizeNS, SizeNWSE, SizeNESW, IBeam, Wait };

// One size of an icon: the PNG bytes of a square image.
struct IconImage {
    int size = 0;
    std::span<const unsigned char> png;
};

// What a native top-level window is made with.
struct NativeWindowParams {
    RECT rect;                 // screen coordinates; the whole window is client area
    std::wstring title;
    bool layered = false;      // per-pixel alpha (RGBA visual where available)
    bool taskbar = true;       // appears in the task bar / window list
    class INativeWindow* owner = nullptr; // stays above its owner
};

// Limits of the user's sizing, from WM_GETMINMAXINFO.
struct GeometryHints {
    SIZE minTrack;
    SIZE maxTrack;
};

// Events a native top-level window reports to the framework. Coordinates are
// client coordinates of that top-level; times are milliseconds of the
// platform clock.
class INativeWindowDelegate {
public:
    virtual ~INativeWindowDelegate() = default;
    // WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
    // and WM_LBUTTONDBLCLK for the second press of a double click (by the
    // desktop's double-click time and distance). keyFlags: MK_* held.
    virtual void OnNativeMouse(UINT message, POINT client, UINT keyFlags) = 0;
    // The pointer left the window (or went onto a native child widget).
    virtual void OnNativeMouseLeave() = 0;
    // WM_KEYDOWN / WM_KEYUP with a virtual key. `toNativeChild` tells that a
    // native child widget has the keyboard focus; the key then goes on to it
    // unless this returns true (consumed).
    virtual bool OnNativeKey(UINT message, UINT vk, bool toNativeChild) = 0;
    // The system moved or sized the window (user drag, window manager).
    virtual void OnNativeBoundsChanged(const RECT& screen) = 0;
    // The system iconified / restored / (un)maximised the window.
    virtual void OnNativeStateChanged(bool minimized, bool maximized) = 0;
    // The user asked the system to close the window.
    virtual void OnNativeCloseRequest() = 0;
    virtual void OnNativeFocusChanged(bool focused) = 0;
    // A grab of ours was taken away (e.g. the move loop began).
    virtual void OnNativeCaptureLost() = 0;
    // The window's scale factor changed (it went to another monitor, or the
    // desktop's scale did): its picture is composed again at the new one.
    virtual void OnNativeScaleChanged() {}
};

class INativeWindow {
public:
    virtual ~INativeWindow() = default;

    virtual void Show(bool activate) = 0;
    virtual void Hide() = 0;
    virtual void Minimize() = 0;
    // The framework has computed the rectangles (work area, restore size).
    virtual void Maximize(const RECT& screen) = 0;
    virtual void Restore(const RECT& screen) = 0;
    virtual void SetBounds(const RECT& screen) = 0;
    virtual void SetLayered(bool layered) = 0;

    virtual void PresentPixels(const PixelView& pixels) = 0;
    // Shows an ARGB32 image surface and keeps a reference to it instead of a
    // copy: what is drawn into it later shows from the next present (or
    // redraw) on. The caller draws only between presents, on this thread.
    // A surface with a cairo device scale covers its size divided by that
    // scale, in client coordinates.
    virtual void PresentSurface(cairo_surface_t* surface) = 0;
    // The same, when only `area` (client coordinates) of the picture changed
    // since this surface was last presented: only that part is drawn again.
    virtual void PresentSurfaceArea(cairo_surface_t* surface, const RECT& area)
    {
        (void)area;
        PresentSurface(surface);
    }
    // Lets go of the last picture (of a hidden window, which shows none);
    // the window shows nothing of its own until the next present.
    virtual void ForgetPicture() {}
    // Device pixels per unit of client coordinates on the window's monitor
    // (1, or 2 on a screen at scale 2). Geometry and input stay in units.
    virtual int GetScaleFactor() { return 1; }

    // The system's interactive move / size loop, started by the press in progress.
    virtual void BeginMoveLoop() = 0;
    virtual void BeginResizeLoop(int edge /* WMSZ_* */) = 0;
    virtual void SetGeometryHints(const GeometryHints& hints) = 0;
    // What shows where the presented picture does not reach yet, for example
    // the new part of a window grown before its next paint (opaque windows).
    virtual void SetBackground(COLORREF) {}

    virtual void SetCursor(CursorShape shape) = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    virtual void SetIcon(const std::vector<IconImage>& images) = 0;
    // Tooltip text near a screen point; empty text hides it.
    virtual void ShowTooltip(const std::wstring& text, POINT screen) = 0;

    virtual void Raise() = 0;
    virtual void Focus() = 0;
    virtual void SetKeepAbove(bool above) = 0;

    // Work area of the monitor the window is on.
    virtual RECT GetWorkArea() = 0;
    // The toolkit's window object (GtkWindow* in GTK), for back-end code.
    virtual void* NativeHandle() = 0;
};

// A native widget inside a top-level's client area (the web view). The
// framework calls Place whenever the owning child window moves, is shown or
// hidden, or changes top-level; `topLevel` null means: take it off screen.
class INativeChild {
public:
    virtual ~INativeChild() = default;
    virtual void Place(INativeWindow* topLevel, const RECT& rectInTopLevel, bool visible) = 0;
    // The keyboard focus inside its top-level: it has the keys whenever
    // that top-level is active (the framework asks when its window takes
    // the focus).
    virtual void TakeFocus() {}
};

// A small modal dialog (the About box): caption, icon, lines, one OK button.
struct DialogTemplate {
    std::wstring caption;
    UINT iconId = 0;                  // ICON<size> resources with this id; 0 = none
    std::vector<std::wstring> lines;
    std::wstring okText = L"OK";
};

// Who runs a client: this process, another one that was handed the start,
// or nobody can tell (no desktop session to ask).
enum class InstanceRole {
    Alone, // no session bus, or the running client did not answer: run on our own
    First, // this process is the client; later starts reach it
    Later, // another process is the client and has this start's request: end
};

class IPlatform {
public:
    virtual ~IPlatform() = default;

    virtual std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params,
                                                              INativeWindowDelegate* delegate) = 0;

    // Clock and timers. Timers repeat every period until stopped.
    virtual std::uint64_t NowMs() = 0;
    virtual unsigned StartTimer(unsigned periodMs, std::function<void()> callback) = 0;
    virtual void StopTimer(unsigned id) = 0;

    // Thread-safe: have the UI thread call orv::ProcessPendingWork() soon.
    virtual void Wake() = 0;
    // Runs the event loop until QuitLoop.
    virtual void RunLoop() = 0;
    virtual void QuitLoop() = 0;

    virtual RECT GetPrimaryWorkArea() = 0;
    virtual POINT GetCursorPos() = 0;
    virtual unsigned DoubleClickTimeMs() = 0;
    // Window class / application id of the program's windows.
    virtual void SetAppID(const std::wstring& id) = 0;
    // IDOK when the OK button closed it, IDCANCEL otherwise.
    virtual int RunDialog(const DialogTemplate& dialog, INativeWindow* owner) = 0;
    // Global key bindings; false where the desktop gives none. `pressed`
    // runs on the UI thread.
    virtual bool RegisterHotKey(int id, UINT modifiers, UINT vk, std::function<void()> pressed) = 0;
    virtual void UnregisterHotKey(int id) = 0;
    // One client per program and player on the desktop's session (a unique
    // name on the session bus). `program` and `player` (empty: none) name it
    // and may hold any characters. First: `onLaterStart` then hears, on the
    // UI thread from the event loop, the game address (empty for a plain
    // start) of every later start of the same client. Later: the running
    // client was handed `address`. A player's client keeps the web engine's
    // data in that player's own folders.
    virtual InstanceRole ClaimInstance(const std::wstring& program, const std::wstring& player,
                                       const std::wstring& address,
                                       std::function<void(const std::wstring& address)> onLaterStart) = 0;
    // Gives up what ClaimInstance took (at exit: a start from now on runs
    // its own client rather than handing over to one that is ending).
    virtual void ReleaseInstance() = 0;
    // A web view (framework/web/BrowserControl.h); its widget goes into a window
    // through CBrowserControl::CreateNativeChild.
    virtual std::unique_ptr<CBrowserControl> CreateBrowserControl(IBrowserEvents& events,
                                                                  const BrowserOptions& options) = 0;
    // Whether the desktop reports a usable network (true where it cannot tell).
    virtual bool NetworkAvailable() = 0;
    // changed(available) runs on the UI thread each time the desktop reports
    // a change of the network; the id is for UnwatchNetwork.
    virtual unsigned WatchNetwork(std::function<void(bool available)> changed) = 0;
    virtual void UnwatchNetwork(unsigned id) = 0;
};

// Defined by the back end the executable links.
std::unique_ptr<IPlatform> CreatePlatform();
// Defined by the back end: brings the toolkit up (installs the message box
// handler too). False when there is no display; the program then reports its
// start-up failure and ends.
bool InitBackEnd(int& argc, char**& argv);

// The platform in use, created on first use.
IPlatform& Platform();
// Whether InitBackEnd succeeded (the headless back end always does).
bool BackEndReady();
void SetBackEndReady(bool ready);

// Drains posted messages, sends due paints, ends the loop after PostQuitMessage.
// Back ends call it from their event loop after Wake.
void ProcessPendingWork();

} // namespace orv
