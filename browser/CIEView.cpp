#include "browser/CIEView.h"

#include "framework/Text.h"

namespace {

constexpr const wchar_t* kMinimizeCommand = L"app://minimize|";
constexpr const wchar_t* kExitCommand = L"app://exitgame|";
constexpr const wchar_t* kLoadCommand = L"app://loadgame";

bool Contains(const CString& text, const CString& part)
{
    return text.find(part) != CString::npos;
}

bool BeginsWith(const CString& text, const CString& part)
{
    return text.compare(0, part.size(), part) == 0;
}

} // namespace

bool CIEView::IsWebAddress(const CString& url)
{
    // The engine skips leading blanks and control characters of an address.
    std::size_t start = 0;
    while (start < url.size() && url[start] <= L' ') ++start;
    const CString scheme = orv::LowerAscii(url.substr(start, 8));
    return BeginsWith(scheme, L"http://") || BeginsWith(scheme, L"https://");
}

CIEView::PageDecision CIEView::DecideBeforeNavigate(const CString& url, bool mainFrame, const PageContext& context)
{
    // A frame's navigations are the frame's business.
    if (!mainFrame) return {};

    const CString lower = orv::LowerAscii(url);
    CString game = url;

    if (Contains(lower, kMinimizeCommand) && context.hasLoginWindow) return { PageAction::MinimizeLogin, {}, true };
    if (Contains(lower, kExitCommand) && context.hasLoginWindow) return { PageAction::ExitGame, {}, true };
    if (Contains(lower, kLoadCommand)) {
        const auto bar = url.find(L'|');
        if (bar != CString::npos) game = url.substr(bar + 1);
    }
    if (Contains(lower, context.gameCheck)) {
        // In the game window the game page simply loads.
        if (context.inGameWindow) return {};
        // Only a web page may become the game: a script, file or data address
        // handed over by a page opens nothing and loads nowhere.
        if (!IsWebAddress(game)) return { PageAction::None, {}, true };
        return { PageAction::OpenGame, game, true };
    }
    if (!context.loginCheck.empty()) {
        const auto at = lower.find(context.loginCheck);
        if (at != CString::npos && at > 0 && context.hasLoginWindow) return { PageAction::ShowChooseImage, {}, false };
    }
    return {};
}

CIEView::PageDecision CIEView::DecideNewWindow(const CString& url, const PageContext& context)
{
    const CString lower = orv::LowerAscii(url);
    if (!Contains(lower, context.gameCheck) || context.inGameWindow) return {};
    if (!IsWebAddress(url)) return { PageAction::None, {}, true };
    return { PageAction::OpenGame, url, true };
}

bool CIEView::IsSentinelLocation(const CString& locationUrl)
{
    return BeginsWith(locationUrl, kCloseSentinel);
}

bool CIEView::IsSentinelDocument(const CString& eventUrl)
{
    return BeginsWith(orv::LowerAscii(eventUrl), kCloseSentinel);
}
