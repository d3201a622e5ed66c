#pragma once
// CWnd: the framework's window object, and the Win32-shaped window functions.
//
// Kinds of window:
//  - A top-level window (no WS_CHILD) is backed by a native window of the back
//    end. Its whole area is client area (frameless); GetWindowRect and
//    GetClientRect differ only in origin. It shows pixels handed to
//    PresentPixels: per-pixel alpha when WS_EX_LAYERED is set, opaque otherwise.
//    A top-level created with another window as parent is owned by that
//    window's top-level (it stays above it; GetParent returns the owner).
//  - A child window (WS_CHILD) is lightweight: a rectangle in its parent's
//    client coordinates, no native widget and no pixels of its own (its
//    top-level composes everything). The framework routes the top-level's
//    mouse input to the visible child under the pointer (the last created on
//    top), with capture, hover and leave (TrackMouseEvent) and WM_SETCURSOR.
//  - A child may carry a native widget (SetNativeChild, the web view): the
//    back end keeps it placed at the child's rectangle, shown with it.
//
// Messages. SendMessage calls WindowProc directly. PostMessage (any thread)
// queues; the event loop delivers posted messages, input, WM_TIMER,
// WM_MOUSEHOVER / WM_MOUSELEAVE through PreTranslateMessage first: the target
// window's, then its parents' (owners' for owned top-levels), and a TRUE
// answer consumes the message. WindowProc dispatches to the On... handlers;
// each base handler does the default processing (DefWindowProc), so an
// override calls the base handler for "then default processing".
//
// Default processing (DefWindowProc) that the client relies on:
//  WM_CLOSE            DestroyWindow.
//  WM_SYSCOMMAND       SC_MOVE (+ HTCAPTION, 0xF012): the system move loop;
//                      SC_SIZE + WMSZ_* edge (0xF001..0xF008): the resize loop
//                      within WM_GETMINMAXINFO's tracking sizes (neither loop
//                      for a maximised or minimised window); SC_MINIMIZE,
//                      SC_MAXIMIZE, SC_RESTORE: ShowWindow; SC_CLOSE: WM_CLOSE.
//                      The loops run in the system: SendMessage returns at once.
//  WM_GETMINMAXINFO    leaves the defaults: maximised size and position = the
//                      work area of the window's monitor (screen coordinates),
//                      tracking sizes 1 x 1 to 32767 x 32767.
//  WM_SETCURSOR        a child asks its parent first; then the class cursor.
//  WM_PAINT            validates the window.
//  WM_SETTEXT, WM_SETICON  the title and icon of the native window.
//  Class "Button"      push button: WM_LBUTTONDOWN (and DBLCLK) captures the
//                      mouse; WM_LBUTTONUP releases it and, when the press began
//                      on the button and the release is inside its client
//                      rectangle, sends the parent
//                      WM_COMMAND(MAKEWPARAM(id, BN_CLICKED), hwnd). BM_CLICK
//                      sends itself a press and a release at its centre and
//                      notifies the parent in any case.
//
// Window state: ShowWindow(SW_MINIMIZE) sends WM_SIZE(SIZE_MINIMIZED, 0, 0);
// SW_RESTORE gives back the normal (or, from minimised, the maximised) size
// with WM_SIZE; SW_SHOWMAXIMIZED asks WM_GETMINMAXINFO and takes its
// maximised position and size. Moving or sizing sends WM_MOVE / WM_SIZE
// synchronously, as does a move or size made by the system (user drag).
//
// Painting: Invalidate marks the window's top-level; the loop sends one
// WM_PAINT per top-level (visible, not minimised) when it is idle, and
// WM_PAINT to children that invalidated themselves. Showing or resizing a
// top-level invalidates it. BeginPaint sends WM_ERASEBKGND when erasing was
// asked for.
//
// Timers: SetTimer delivers WM_TIMER on the UI thread every period (at
// least 10 ms) until KillTimer or destruction; setting an id again restarts it.
//
// Everything here is for the UI thread, except PostMessage and IsWindow.
#include <memory>
#include <vector>

#include "framework/window/Cursor.h"
#include "framework/draw/Icon.h"
#include "framework/core/MessageQueue.h"
#include "framework/Platform.h"
#include "framework/core/Types.h"
#include "framework/window/WindowClass.h"

class CBitmap;

struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HMENU hMenu = nullptr;     // a child's control id
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    CString lpszName;
    CString lpszClass;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;       // WM_ERASEBKGND answered FALSE: erase yourself
    RECT rcPaint;              // client coordinates of the invalid area
};

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = HOVER_DEFAULT;  // ms; HOVER_DEFAULT is 400 ms
};

namespace orv {
class CUiThread;
class CInputRouter;
class CTopLevelSink;
} // namespace orv

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd { nullptr };
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object of a live handle; nullptr otherwise.
    static CWnd* FromHandle(HWND hWnd);

    // --- Creation and destruction ---
    // rect: screen coordinates for a top-level, the parent's client
    // coordinates for a child. A child needs a parent.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, LPVOID pContext = nullptr);
    // Called before creation with what will be created; may change it.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called once the handle exists, before WM_CREATE (styles may be adjusted here).
    virtual void PreSubclassWindow();
    // Destroys owned windows, then sends WM_DESTROY to this window and its
    // children, then WM_NCDESTROY; PostNcDestroy comes last.
    virtual BOOL DestroyWindow();
    // After the window is gone (the object may delete itself here).
    virtual void PostNcDestroy();

    // --- Messages ---
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Command routing: TRUE when handled. CFrameWnd passes unhandled
    // commands on to the application object.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

    // --- State and geometry ---
    BOOL ShowWindow(int nCmdShow);   // previous visibility
    BOOL IsWindowVisible() const;    // this and every parent visible
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    // hWndInsertAfter: HWND_TOP, HWND_TOPMOST, HWND_NOTOPMOST, HWND_BOTTOM or
    // a window (an owned window stays above its owner whatever is asked).
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetClientRect(RECT* rect) const;  // (0, 0, width, height); empty while minimised
    void GetWindowRect(RECT* rect) const;  // screen coordinates
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);  // on the owner, else on the work area
    void SetWindowText(LPCWSTR text);
    void SetWindowText(const CString& text) { SetWindowText(text.c_str()); }
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const { return int(m_nID); }
    int SetDlgCtrlID(int nID);
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetParent() const;          // the parent of a child, the owner of a top-level
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;  // the top-level this window is in (itself for one)
    const CString& GetClassName() const { return m_strClass; }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);  // through WM_SETICON; previous icon
    HICON GetIcon(BOOL bBigIcon) const;

    // --- Painting ---
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL bErase = TRUE);
    void ValidateRect(const RECT* rect);
    // Sends the pending WM_PAINT now.
    void UpdateWindow();
    HDC BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(const PAINTSTRUCT* ps);
    // Shows these pixels as the window's content (top-levels; a child passes
    // them to its top-level). The pixels are copied.
    void PresentPixels(const orv::PixelView& pixels);
    // The same for a bitmap the window keeps drawing into: the window holds
    // on to it rather than to a copy (a whole window's worth of memory less).
    void PresentBitmap(const CBitmap& bitmap);
    // The same bitmap again, of which only `area` changed since its last present.
    void PresentBitmap(const CBitmap& bitmap, const RECT& area);

    // --- Timers, input, activation ---
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    CWnd* SetCapture();      // previous capture window
    CWnd* SetFocus();        // previous focus window
    BOOL BringWindowToTop();
    BOOL SetForegroundWindow();

    // --- Back ends and native children ---
    orv::INativeWindow* GetNativeWindow() const { return m_native.get(); }
    void SetNativeChild(std::unique_ptr<orv::INativeChild> child);
    orv::INativeChild* GetNativeChild() const { return m_nativeChild.get(); }

protected:
    // Each base handler does the default processing of its message.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);   // 0, or -1 to fail creation
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL bShow, UINT nStatus);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(HDC hdc);
    virtual void OnLButtonDown(UINT nFlags, POINT point);
    virtual void OnLButtonUp(UINT nFlags, POINT point);
    virtual void OnLButtonDblClk(UINT nFlags, POINT point);
    virtual void OnRButtonDown(UINT nFlags, POINT point);
    virtual void OnRButtonUp(UINT nFlags, POINT point);
    virtual void OnMouseMove(UINT nFlags, POINT point);
    virtual void OnMouseHover(UINT nFlags, POINT point);
    virtual void OnMouseLeave();
    virtual BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    virtual void OnTimer(UINT_PTR nIDEvent);
    // WM_COMMAND: TRUE when handled. The base routes it to OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    virtual void OnClose();
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSetFocus(CWnd* pOldWnd);
    virtual void OnKillFocus(CWnd* pNewWnd);
    virtual void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    virtual void OnCaptureChanged(CWnd* pWnd);
    virtual LRESULT OnNcHitTest(POINT point);

private:
    friend class orv::CUiThread;
    friend class orv::CInputRouter;
    friend class orv::CTopLevelSink;

    bool IsChild() const { return (m_dwStyle & WS_CHILD) != 0; }
    RECT ScreenRect() const;
    POINT ClientOriginInTopLevel() const;
    // toNative: tell the native window (false when the change came from it).
    void SetRectInternal(const RECT& rect, bool toNative, bool repaint);
    void MaximizeInternal(bool toNative);
    void RestoreInternal(bool toNative);
    void MinimizeInternal(bool toNative);
    void SetFocusInternal(bool toNative);
    MINMAXINFO QueryMinMaxInfo();
    void UpdateNativeChildren();
    LRESULT ButtonProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void DestroyInternal();

    CString m_strClass;
    CString m_strText;
    DWORD m_dwStyle { 0 };
    DWORD m_dwExStyle { 0 };
    UINT m_nID { 0 };
    UINT m_classStyle { 0 };
    HCURSOR m_classCursor { nullptr };
    RECT m_rect;                  // screen (top-level) or parent client (child)
    RECT m_rectNormal;            // a top-level's rectangle when neither minimised nor maximised
    bool m_minimized { false };
    bool m_maximized { false };
    bool m_restoreToMaximized { false };
    CWnd* m_pParent { nullptr };  // children
    CWnd* m_pOwner { nullptr };   // owned top-levels
    std::vector<CWnd*> m_children;  // bottom to top
    std::unique_ptr<orv::INativeWindowDelegate> m_sink;
    std::unique_ptr<orv::INativeWindow> m_native;
    std::unique_ptr<orv::INativeChild> m_nativeChild;
    HICON m_hIconBig { nullptr };
    HICON m_hIconSmall { nullptr };
    bool m_internalOnly { false };  // no native window, never hit (tooltip controls)
    bool m_invalid { false };
    bool m_eraseRequested { false };
    RECT m_invalidRect;
    bool m_creating { false };
    bool m_sizedWhileCreating { false };
    bool m_destroying { false };
    bool m_inDestructor { false };
    bool m_createFailed { false };
    // Push-button state of class "Button".
    bool m_isButton { false };
    bool m_buttonPressed { false };
    bool m_buttonClickNotified { false };
};

// --- Win32-shaped functions over window handles ---
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);  // any thread
BOOL IsWindowVisible(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL DestroyWindow(HWND hWnd);
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL GetWindowRect(HWND hWnd, RECT* rect);
BOOL GetClientRect(HWND hWnd, RECT* rect);
BOOL ClientToScreen(HWND hWnd, POINT* point);
BOOL ScreenToClient(HWND hWnd, POINT* point);
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL bErase);
HWND GetParent(HWND hWnd);
int GetDlgCtrlID(HWND hWnd);
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG value);  // previous value
inline LONG GetWindowLongW(HWND hWnd, int nIndex) { return GetWindowLong(hWnd, nIndex); }
inline LONG SetWindowLongW(HWND hWnd, int nIndex, LONG value) { return SetWindowLong(hWnd, nIndex, value); }
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hWnd);
HWND GetFocus();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hWnd);
// The desktop: as a parent, it means "no owner".
HWND GetDesktopWindow();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
inline BOOL _TrackMouseEvent(TRACKMOUSEEVENT* tme) { return TrackMouseEvent(tme); }
BOOL GetCursorPos(POINT* point);
// SPI_GETWORKAREA: the primary monitor's work area into *(RECT*)pvParam.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
inline BOOL SystemParametersInfoW(UINT a, UINT p, void* pv, UINT f) { return SystemParametersInfo(a, p, pv, f); }
// Ends the event loop once the posted messages are delivered.
void PostQuitMessage(int nExitCode);
// Delivers WM_HOTKEY(id) to the window while the key binding is held;
// FALSE where the desktop gives no global bindings.
BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk);
BOOL UnregisterHotKey(HWND hWnd, int id);
UINT GetDoubleClickTime();

namespace orv {
// The work area of the monitor the window is on (the primary one for null).
RECT GetWorkArea(HWND hWnd);
// Delivers a message as the event loop does: PreTranslateMessage along the
// parent chain, then WindowProc. For back-end code that feeds input of a
// native child (a web view's keys) into the framework. TRUE when delivered
// or consumed, FALSE when the window is gone.
BOOL DispatchWithPreTranslate(MSG& msg, LRESULT* result = nullptr);
// The exit code given to PostQuitMessage.
int GetQuitCode();
} // namespace orv
