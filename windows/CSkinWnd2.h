#pragma once
// CSkinWnd2: the skinned window for windows that carry child windows (the
// game's web view). It loads its window element as CSkinWnd does, but it is
// an ordinary opaque window painted through WM_PAINT from an off-screen
// bitmap: the skin's background colour, the images with their nine-grid
// margins stretched to the window by their `strech` mode, an optional
// caption band with the logo and the title, the buttons and the texts. It
// drags only by its caption band, and only while dragging is enabled; the
// user cannot size it below the skin's size; its window text is the client
// title; a close request goes through OnCloseRequest.
#include <memory>
#include <vector>

#include "framework/window/CToolTipCtrl.h"
#include "framework/window/CWnd.h"
#include "framework/draw/Graphics.h"
#include "skin/SkinRecords.h"
#include "windows/CSkinPaintCache.h"
#include "windows/SkinWndShared.h"

class CImageEx;
class CSkinButton;

class CSkinWnd2 : public CWnd {
public:
    explicit CSkinWnd2(const char* skinName);
    ~CSkinWnd2() override;

    virtual BOOL CreateWnd(HWND hParent, DWORD dwExStyle, DWORD dwStyle);
    // Shows (restoring a minimised window) or hides; WM_PAINT paints it.
    virtual void ShowSkinWindow(BOOL show);
    // The player's "hide": into the tray, or down to the task bar where no
    // tray shows the program's icon (HideGoesToTray).
    void HideSkinWindow();
    virtual void LoadSkin();
    virtual void OnSkinButton(const SkinButtonDesc& desc);
    virtual void DrawSkinText(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                              const RectF& layout);
    // A click on the "close" button, when there is one.
    virtual void OnCloseRequest();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL FindButton(const CString& name, CSkinButton** ppButton) const;
    BOOL FindRect(const CString& name, SkinRectDesc& out) const;
    void PaintBuffered();

    // The next skin button of any CSkinWnd2 takes this identifier (a counter
    // of its own, apart from CSkinWnd's). Never reset.
    static int s_nextCtrlId;

    HICON m_hIcon { nullptr };
    CToolTipCtrl m_tooltip;
    int m_width { 0 };
    int m_height { 0 };
    BOOL m_minimized { FALSE };
    BOOL m_centerOnLoad { TRUE };
    BOOL m_dragEnabled { TRUE };
    SkinWindowDesc m_desc;
    CString m_skinName;
    std::vector<SkinImageDesc> m_images;
    std::vector<SkinRectDesc> m_rects;
    std::vector<SkinTextDesc> m_texts;
    SkinButtonList m_buttons;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC hdc) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nFlags, POINT point) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;
    void OnClose() override;

    void OnSkinCommand(UINT nID);

private:
    // Where an image goes by its `strech` mode, for a placed image of size (w, h).
    RECT StretchedRect(const SkinImageDesc& desc, POINT at, SIZE size) const;
    void DrawBackground(CDC& dc, const RECT& client) const;
    // Where an image lands in a client area of this size.
    RECT ImageRect(const SkinImageDesc& desc, const RECT& client) const;
    // The background as DrawBackground makes it, its images copied from a
    // layer composed once for this size (a clip then cuts only copies).
    void ComposeBackground(CDC& dc, const RECT& client, int scale);
    // The caption band (logo and title), drawn over the buttons.
    void DrawCaption(CDC& dc, CGraphics& graphics);
    // The skin's logo, decoded once per file; null when there is none or it does not decode.
    const CImageEx* Logo();

    CSkinPaintCache m_paintCache;
    std::unique_ptr<CImageEx> m_logo;
    CString m_logoFile;
    bool m_logoRead { false };
};
