#pragma once
// CSkinWnd: a frameless, per-pixel-alpha (layered) top-level window whose
// whole look is one window element of the skin: size, title, images, named
// areas, texts and skin buttons. Every repaint composes the complete picture
// off screen and hands it to the desktop, so the images' alpha gives the
// window its outline. A press anywhere drags it. A button click reaches
// OnSkinButton with the button's description; a close request from the
// system becomes a click on the button named "close", so the derived window
// alone decides what closing means.
#include <string>
#include <vector>

#include "framework/window/CToolTipCtrl.h"
#include "framework/window/CWnd.h"
#include "framework/draw/Graphics.h"
#include "skin/SkinRecords.h"
#include "windows/CSkinPaintCache.h"
#include "windows/SkinWndShared.h"

class CSkinButton;

class CSkinWnd : public CWnd {
public:
    explicit CSkinWnd(const char* skinName);
    ~CSkinWnd() override;

    // A frameless window of a class with double clicks and the arrow cursor;
    // hidden, at (0, 0) with no size until the skin places it.
    virtual BOOL CreateWnd(HWND hParent, DWORD dwExStyle, DWORD dwStyle);
    // Shows (restoring a minimised window) and presents at once, or hides.
    virtual void ShowSkinWindow(BOOL show);
    // The player's "hide": into the tray, or down to the task bar where no
    // tray shows the program's icon (HideGoesToTray).
    void HideSkinWindow();
    // Runs once, from WM_CREATE.
    virtual void LoadSkin();
    virtual void OnSkinButton(const SkinButtonDesc& desc) = 0;
    virtual void DrawSkinText(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                              const RectF& layout);
    // Not called by this class: a close request goes to the "close" button.
    virtual void OnCloseRequest() = 0;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The first button named `name` (any case).
    BOOL FindButton(const CString& name, CSkinButton** ppButton) const;
    // Every image of that name (any case); repaints nothing.
    void SetImageVisible(const CString& name, BOOL visible);
    BOOL FindRect(const CString& name, SkinRectDesc& out) const;
    // Composes the window and presents it; also shows it.
    void PaintLayered();

    // The next skin button of any CSkinWnd takes this identifier. Never reset.
    static int s_nextCtrlId;

    HICON m_hIcon { nullptr };
    CToolTipCtrl m_tooltip;
    int m_width { 0 };
    int m_height { 0 };
    BOOL m_minimized { FALSE };
    BOOL m_centerOnLoad { TRUE };
    SkinWindowDesc m_desc;
    CString m_skinName;
    std::vector<SkinImageDesc> m_images;
    std::vector<SkinRectDesc> m_rects;
    std::vector<SkinTextDesc> m_texts;
    SkinButtonList m_buttons;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC hdc) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nFlags, POINT point) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;
    void OnClose() override;

    // A click on the button with this control identifier.
    void OnSkinCommand(UINT nID);

private:
    void DrawImages(CDC& dc, const RECT& client) const;
    // The only visible image, when it covers the client area exactly at its
    // own size: composed alone it would give its own pixels again.
    const CImageEx* WholeWindowImage(const RECT& client) const;

    CSkinPaintCache m_paintCache;
};
