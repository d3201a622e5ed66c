#pragma once
// The headless back end's controls for tests.
//
// Windows keep real geometry and state; the clock is virtual and only moves
// when a test advances it; input is injected as the desktop would deliver it
// (to the top-level under the pointer, at client coordinates of that
// top-level). Every injection runs the pending work afterwards (posted
// messages, paints) as an idle event loop would.
//
// Top-levels are stacked in the order they were shown or raised (last on top).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/window/CWnd.h"
#include "framework/Platform.h"
#include "framework/core/Types.h"

namespace orv::sim {

// Destroys every window that is left, empties the posted queue, stops timers,
// and puts the work area (0,0)-(1920,1040), the screen 1920 x 1080, the
// pointer at (0,0), the clock at 0, the network and the message-box script
// back.
void Reset();

// --- Clock and loop ---
std::uint64_t Now();
// Delivers posted messages and paints that are due now.
void RunPending();
// Moves the clock on by ms, firing timers at their due times in order, with
// the pending work run before each timer and at the end.
void AdvanceTime(unsigned ms);
// Event loop runs (CWinApp::Run) give up when nothing can happen for this
// long in real time (posts from other threads are waited for): default 2000 ms.
void SetIdleLimit(unsigned realMs);

// --- Screen ---
void SetWorkArea(const RECT& work);
void SetScreenSize(int width, int height);
// Device pixels per unit of the screen: windows made from now on take it.
void SetScreenScale(int scale);
// The window went to a monitor of this scale (or the desktop's changed):
// it is told, and its due paints run.
void SetWindowScale(HWND topLevel, int scale);

// --- Input ---
// At screen coordinates (to the top-level under the point, if any) ...
void MouseMoveScreen(POINT screen);
void LButtonDownScreen(POINT screen);
void LButtonUpScreen(POINT screen);
// ... or at client coordinates of a window (a child's are converted to its
// top-level's); the pointer goes there first.
void MouseMove(HWND hwnd, int x, int y);
void LButtonDown(HWND hwnd, int x, int y);
void LButtonUp(HWND hwnd, int x, int y);
void Click(HWND hwnd, int x, int y);          // move, down, up
void DoubleClick(HWND hwnd, int x, int y);    // two clicks within the double-click time
void RButtonDown(HWND hwnd, int x, int y);
void RButtonUp(HWND hwnd, int x, int y);
// The pointer leaves every window (onto the desktop).
void MouseLeaveAll();
// To the top-level that has the focus (the last activated one), or to hwnd's.
void KeyDown(UINT vk, HWND hwnd = nullptr);
void KeyUp(UINT vk, HWND hwnd = nullptr);
POINT CursorPos();

// --- What the system does on its own ---
// The user moved / sized the window with the system (the resize follows the
// tracking limits of the last resize loop's hints).
void SystemSetBounds(HWND topLevel, const RECT& screen);
// A minimised window loses the focus; restored, it is raised and activated.
void SystemMinimize(HWND topLevel);
void SystemRestore(HWND topLevel);
void SystemClose(HWND topLevel);
// The desktop raises and activates the window on its own (Alt+Tab, a task
// bar click, or the window it goes back to once a box closes).
void SystemActivate(HWND topLevel);
// The desktop reports the network gone or back (watchers run at once, then
// the pending work).
void SetNetworkAvailable(bool available);
// Fires a registered hot key.
bool PressHotKey(int id);

// --- Native window state (what the desktop shows) ---
struct WindowState {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool layered = false;
    bool keepAbove = false;
    bool taskbar = true;
    RECT rect;
    std::wstring title;
    CursorShape cursor = CursorShape::Arrow;
    std::wstring tooltip;            // shown tooltip text, empty when none
    POINT tooltipAt;
    int moveLoops = 0;               // system move loops started
    int resizeLoops = 0;
    int lastResizeEdge = 0;          // WMSZ_* of the last resize loop
    GeometryHints hints;
    std::vector<int> iconSizes;
    int presents = 0;                // pixel presentations
    int presentedWidth = 0;         // in device pixels
    int presentedHeight = 0;
    int presentedScale = 1;         // the presented surface's device scale
    RECT presentedArea;             // what the last present drew again, in client units
    std::vector<RECT> presentedAreas; // the same for every present, in order
    int scale = 1;                  // the window's scale factor
    HWND owner = nullptr;
};
WindowState GetWindowState(HWND topLevel);
// A presented device pixel as 0xAARRGGBB (premultiplied); 0 outside the picture.
std::uint32_t GetPresentedPixel(HWND topLevel, int x, int y);
// The top-level the desktop shows on top at a screen point (visible, not minimised).
HWND TopLevelAt(POINT screen);
HWND ActiveWindow();

// --- Message boxes and dialogs ---
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    int answer = 0;
};
// Answers for the next boxes, in order. Unscripted boxes answer with their
// default button (IDCANCEL for MB_DEFBUTTON2 boxes that ask, IDOK otherwise).
void ScriptMessageBoxAnswers(std::vector<int> answers);
std::vector<MessageBoxRecord> MessageBoxes();
std::vector<DialogTemplate> Dialogs();

// --- The desktop session's one client per program and player ---
// Whether a session bus runs (default: yes); without one every start is Alone.
void SetSessionBus(bool running);
// Another process runs this client: later starts hand their address to it.
void HoldInstanceElsewhere(const std::wstring& program, const std::wstring& player);
// What was handed to a client held elsewhere, in order.
std::vector<std::wstring> HandedStarts(const std::wstring& program, const std::wstring& player);
// Another process starts this client later, with `address`: true when the
// client is held here, whose handler then hears it.
bool StartAgain(const std::wstring& program, const std::wstring& player, const std::wstring& address);
// The clients this process holds.
std::vector<std::pair<std::wstring, std::wstring>> HeldInstances();

// The program's id (SetAppID) at each time the web engine was asked to
// start its processes early: the engine names its data folders after it.
std::vector<std::wstring> WebEngineWarmUps();

// A native child that remembers where the framework placed it.
class CRecordingNativeChild : public INativeChild {
public:
    void Place(INativeWindow* topLevel, const RECT& rect, bool visible) override;
    INativeWindow* m_topLevel { nullptr };
    RECT m_rect;
    bool m_visible { false };
    int m_places { 0 };
    int m_focusTakes { 0 };
    void TakeFocus() override { m_focusTakes++; }
};

} // namespace orv::sim

namespace sim = orv::sim;
