#pragma once
// CHtmlWnd: the login window, the skin element "MAINWND". Its centre shows
// the login page. The web view cannot live inside a layered window, so it
// sits in an owned pop-up (CIEWnd) that this window keeps laid exactly over
// its "ie" area in screen coordinates: moved along with every WM_MOVE,
// resized with every WM_SIZE, shown and hidden together with the window.
// Minimised, the window takes the pop-up down with it. Around the page: hide
// to the tray ("min"; to the task bar where no tray shows the icon), close with a confirmation that
// ends the program ("close"), and four links opened in the user's browser.
#include "browser/CIEWnd.h"
#include "browser/IEViewLinks.h"
#include "windows/CSkinWnd.h"

class CHtmlWnd : public CSkinWnd, public ILoginWindowLink {
public:
    explicit CHtmlWnd(const char* skinName);
    ~CHtmlWnd() override;

    // The base's showing or hiding, then the browser pop-up to match.
    void ShowSkinWindow(BOOL show) override;
    // "min" and the page's app://minimize|: the base's hide.
    void HideSkinWindow() override { CSkinWnd::HideSkinWindow(); }
    // The base's loading; the "choose" image starts hidden.
    void LoadSkin() override;
    void OnSkinButton(const SkinButtonDesc& desc) override;
    // Closing is the "close" button's (ConfirmExit).
    void OnCloseRequest() override {}

    // Shows the "choose" image and repaints.
    void ShowChooseImage() override;
    // Asks whether to quit; on OK hides the window and posts the exit
    // command to the main frame.
    void ConfirmExit() override;

    // The browser pop-up; owned.
    CIEWnd* m_ieWnd { nullptr };

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMove(int x, int y) override;
    // The art takes no keys: activated by the desktop (Alt+Tab, or back from
    // a closed box), the window hands them to its page.
    void OnSetFocus(CWnd* pOldWnd) override;

private:
    // The "ie" area in screen coordinates; FALSE without the area or the pop-up.
    BOOL BrowserScreenRect(RECT& rc) const;
    // Puts the pop-up over the area, at its size.
    void PlaceBrowser();
};
