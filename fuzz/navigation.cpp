// The web view's decisions on navigations and new-window requests, for any
// address against any gameCheck and loginCheck, in either window.
//
// Input: "<flags>\n<gameCheck>\n<loginCheck>\n<address>", flags being
// characters '1' or not for: main frame, login window exists, in the game
// window.
#include <cstddef>
#include <cstdint>

#include "browser/CIEView.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Action = CIEView::PageAction;

bool Contains(const CString& text, const CString& part) { return text.find(part) != CString::npos; }
bool EndsWith(const CString& text, const CString& part)
{
    return text.size() >= part.size() && text.compare(text.size() - part.size(), part.size(), part) == 0;
}

// A-Z and a-z swapped: the commands and the tests must not care.
CString FlipAsciiCase(const CString& text)
{
    CString out = text;
    for (auto& c : out) {
        if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
        else if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    }
    return out;
}

void CheckBeforeNavigate(const CString& url, bool mainFrame, const CIEView::PageContext& context)
{
    const CIEView::PageDecision d = CIEView::DecideBeforeNavigate(url, mainFrame, context);
    const CString lower = orv::LowerAscii(url);
    const bool minimize = Contains(lower, L"app://minimize|");
    const bool exitGame = Contains(lower, L"app://exitgame|");
    const bool game = Contains(lower, context.gameCheck);

    if (!mainFrame) {
        FUZZ_CHECK(d == CIEView::PageDecision {});
        return;
    }
    // A cancelled navigation carries an action, unless it was a game address
    // that is no web address: that one opens nothing and loads nowhere.
    if (d.cancel && d.action == Action::None) {
        FUZZ_CHECK(game && !context.inGameWindow);
        FUZZ_CHECK(!(context.hasLoginWindow && (minimize || exitGame)));
    }
    switch (d.action) {
    case Action::None:
        break;
    case Action::MinimizeLogin:
        FUZZ_CHECK(d.cancel && context.hasLoginWindow && minimize && d.address.empty());
        break;
    case Action::ExitGame:
        FUZZ_CHECK(d.cancel && context.hasLoginWindow && exitGame && !minimize && d.address.empty());
        break;
    case Action::OpenGame:
        FUZZ_CHECK(d.cancel && game && !context.inGameWindow);
        FUZZ_CHECK(CIEView::IsWebAddress(d.address));
        // The whole address, or what follows its first "|" after a load command.
        FUZZ_CHECK(d.address == url ||
                   (Contains(lower, L"app://loadgame") && url.find(L'|') != CString::npos &&
                    d.address == url.substr(url.find(L'|') + 1)));
        FUZZ_CHECK(EndsWith(url, d.address));
        break;
    case Action::ShowChooseImage:
        FUZZ_CHECK(!d.cancel && context.hasLoginWindow && !game && !context.loginCheck.empty());
        FUZZ_CHECK(lower.find(context.loginCheck) != CString::npos && lower.find(context.loginCheck) > 0);
        break;
    }
    // A game address never loads in the login window's view.
    if (game && !context.inGameWindow) FUZZ_CHECK(d.cancel);
    // The commands of the login window are never lost while it exists.
    if (context.hasLoginWindow && minimize) FUZZ_CHECK(d.action == Action::MinimizeLogin);
    // In the game window, the game page simply loads.
    if (context.inGameWindow && game && !(context.hasLoginWindow && (minimize || exitGame)))
        FUZZ_CHECK(d == CIEView::PageDecision {});

    // Capital and small letters of the address change no decision (the
    // configured texts are compared as they are, so they stay).
    const CIEView::PageDecision flipped = CIEView::DecideBeforeNavigate(FlipAsciiCase(url), mainFrame, context);
    FUZZ_CHECK(flipped.action == d.action && flipped.cancel == d.cancel);
}

void CheckNewWindow(const CString& url, const CIEView::PageContext& context)
{
    const CIEView::PageDecision d = CIEView::DecideNewWindow(url, context);
    const bool game = Contains(orv::LowerAscii(url), context.gameCheck);
    FUZZ_CHECK(d.action == Action::None || d.action == Action::OpenGame);
    if (d.cancel && d.action == Action::None) FUZZ_CHECK(!CIEView::IsWebAddress(url));
    if (d.action == Action::OpenGame) {
        FUZZ_CHECK(d.cancel && d.address == url && CIEView::IsWebAddress(url));
    }
    FUZZ_CHECK(d.cancel == (game && !context.inGameWindow));
    const CIEView::PageDecision flipped = CIEView::DecideNewWindow(FlipAsciiCase(url), context);
    FUZZ_CHECK(flipped.action == d.action && flipped.cancel == d.cancel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto fields = orv::fuzz::SplitFields(data, size, 4);
    const std::string& flags = fields[0];
    auto flag = [&](std::size_t i) { return i < flags.size() && flags[i] == '1'; };

    CIEView::PageContext context;
    context.gameCheck = orv::Utf8ToWide(fields[1]);
    context.loginCheck = orv::Utf8ToWide(fields[2]);
    context.hasLoginWindow = flag(1);
    context.inGameWindow = flag(2);
    const CString url = orv::Utf8ToWide(fields[3]);

    CheckBeforeNavigate(url, flag(0), context);
    CheckBeforeNavigate(url, true, context);
    CheckNewWindow(url, context);

    // The close sentinel: exact letters for the page's address, any case
    // for the document's.
    const bool location = CIEView::IsSentinelLocation(url);
    FUZZ_CHECK(location == (url.rfind(CIEView::kCloseSentinel, 0) == 0));
    FUZZ_CHECK(CIEView::IsSentinelDocument(url) == CIEView::IsSentinelLocation(orv::LowerAscii(url)));
    if (location) FUZZ_CHECK(CIEView::IsSentinelDocument(url));

    // A web address keeps being one whatever the case of its scheme.
    FUZZ_CHECK(CIEView::IsWebAddress(url) == CIEView::IsWebAddress(FlipAsciiCase(url)));
    return 0;
}
