#pragma once
// The web view of both windows and the page commands it recognises.
#include "framework/Types.h"

class CIEView {
public:
    // The close sentinel the game window loads when it closes.
    static constexpr const wchar_t* kCloseSentinel = L"about:blank3";

    // What the view does about one navigation or new-window request.
    enum class PageAction {
        None,            // nothing of the client's
        MinimizeLogin,   // the login window's ShowSkinWindow(FALSE)
        ExitGame,        // the login window's ConfirmExit()
        OpenGame,        // the main frame's OpenGameWindow(address)
        ShowChooseImage, // the login window's ShowChooseImage()
    };
    struct PageDecision {
        PageAction action { PageAction::None };
        CString address; // for OpenGame
        bool cancel { false };
        bool operator==(const PageDecision&) const = default;
    };
    // What the decision looks at besides the address.
    struct PageContext {
        CString gameCheck;
        CString loginCheck;
        bool hasLoginWindow { false };
        bool inGameWindow { false };
    };

    static PageDecision DecideBeforeNavigate(const CString& url, bool mainFrame, const PageContext& context);
    static PageDecision DecideNewWindow(const CString& url, const PageContext& context);
    // The close sentinel as navigate-complete sees it (the page's address,
    // exact letters) and as document-complete sees it (the event's address, any case).
    static bool IsSentinelLocation(const CString& locationUrl);
    static bool IsSentinelDocument(const CString& eventUrl);
    // The game window only ever loads http and https addresses.
    static bool IsWebAddress(const CString& url);
};
