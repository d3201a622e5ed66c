#pragma once
// What the web views reach outside themselves: the main frame, its login
// window and the two page-address fragments of the configuration. The
// program publishes the single instances once (SetIEViewLinks); every view
// finds them there. Any of them may be absent.
#include "framework/core/Types.h"

// The login window, as a page may drive it.
class ILoginWindowLink {
public:
    virtual ~ILoginWindowLink() = default;
    // Hides (FALSE) or shows the window together with its web view.
    virtual void ShowSkinWindow(BOOL show) = 0;
    // The page's "hide": to the tray, or to the task bar where no tray shows the icon.
    virtual void HideSkinWindow() = 0;
    // Asks the player whether to quit; may end the program.
    virtual void ConfirmExit() = 0;
    virtual void ShowChooseImage() = 0;
};

// The main frame, as the views see it.
class IMainFrameLink {
public:
    virtual ~IMainFrameLink() = default;
    virtual HWND GetFrameHwnd() = 0;
    // Hides the login window and shows the game window on the address.
    virtual void OpenGameWindow(const CString& address) = 0;
    // The game window's page has been unloaded: park it, then back to the login window or quit.
    virtual void OnGameClosed() = 0;
    virtual ILoginWindowLink* GetLoginWindow() = 0;
    // The current game window, and the one being retired; null when absent.
    virtual HWND GetGameWindowHwnd() = 0;
    virtual HWND GetClosingGameWindowHwnd() = 0;
};

// The configuration values the views test addresses with (used as configured).
class IPageCheckConfig {
public:
    virtual ~IPageCheckConfig() = default;
    virtual CString GetGameCheck() = 0;
    virtual CString GetLoginCheck() = 0;
};

namespace orv {

struct IEViewLinks {
    IMainFrameLink* mainFrame { nullptr };
    IPageCheckConfig* config { nullptr };
};

// Published by the program at start-up (and by tests); not owned.
void SetIEViewLinks(const IEViewLinks& links);
const IEViewLinks& GetIEViewLinks();

} // namespace orv
