/*
 * Checks how CIEView turns an address and a small context into a decision: an action, the address
 * to hand over and whether to cancel the navigation. The decision functions are called without a
 * view object, so no window or engine is made and a result depends on the arguments alone. Tables
 * of cases run through ExpectTopLevel, which asks about top-level navigations; frame navigations,
 * new-window requests and the close sentinel are tested by direct calls. The contexts come from
 * LoginView and GameView, and a test that needs something else passes other fragments or changes a
 * copy.
 */
#include <gtest/gtest.h>

#include "browser/CIEView.h"

namespace {

using Action = CIEView::PageAction;
using Decision = CIEView::PageDecision;

CIEView::PageContext LoginView(CString gameCheck = L"user/play/", CString loginCheck = L"")
{
    // The values are matched to the members by position. The third is hasLoginWindow and the
    // fourth marks the game's view, so swapping the two flags would still compile but change what
    // every table tests.
    return { std::move(gameCheck), std::move(loginCheck), true, false };
}

// Uses the same fragments as LoginView's defaults, so a different result for the same address
// comes from the last flag alone.
CIEView::PageContext GameView()
{
    return { L"user/play/", L"", true, true };
}

// One table row. The context is held by value, so a row with unusual fragments cannot influence
// its neighbours.
struct Case {
    const wchar_t* url;
    CIEView::PageContext context;
    Decision expected;
};

// Compares the three fields one by one with EXPECT, so a wrong row names the field and the address
// and the remaining rows still run.
void ExpectTopLevel(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        const Decision d = CIEView::DecideBeforeNavigate(c.url, true, c.context);
        EXPECT_EQ(d.action, c.expected.action) << "url: " << testing::PrintToString(CString(c.url));
        EXPECT_EQ(d.address, c.expected.address) << "url: " << testing::PrintToString(CString(c.url));
        EXPECT_EQ(d.cancel, c.expected.cancel) << "url: " << testing::PrintToString(CString(c.url));
    }
}

} // namespace

TEST(CIEViewDecision, CommandsAreRecognisedInAnyLetterCase)
{
    ExpectTopLevel({
        { L"app://minimize|", LoginView(), { Action::MinimizeLogin, L"", true } },
        { L"APP://MiniMize|", LoginView(), { Action::MinimizeLogin, L"", true } },
        { L"http://x/?go=App://ExitGame|now", LoginView(), { Action::ExitGame, L"", true } },
        { L"app://LOADGAME|http://h/user/play/?t=Ab", LoginView(), { Action::OpenGame, L"http://h/user/play/?t=Ab", true } },
        // The address is lower-cased for the test only; the game gets it as written.
        { L"http://h/USER/Play/?k=XY", LoginView(), { Action::OpenGame, L"http://h/USER/Play/?k=XY", true } },
        // Minimize wins over exit and load when an address carries several.
        { L"app://exitgame|app://minimize|", LoginView(), { Action::MinimizeLogin, L"", true } },
    });
}

TEST(CIEViewDecision, ConfiguredFragmentsAreUsedAsConfigured)
{
    ExpectTopLevel({
        // A fragment with capitals can never meet the lower-cased address.
        { L"http://h/User/Play/", LoginView(L"User/Play/"), { Action::None, L"", false } },
        { L"http://h/user/play/", LoginView(L"User/Play/"), { Action::None, L"", false } },
        // Only A-Z are lower-cased: other capitals stay and must match as written.
        { L"http://h/ÜBER/", LoginView(L"über/"), { Action::None, L"", false } },
        { L"http://h/üBER/", LoginView(L"über/"), { Action::OpenGame, L"http://h/üBER/", true } },
        { L"http://h/ÜBER/", LoginView(L"Über/"), { Action::OpenGame, L"http://h/ÜBER/", true } },
        // An empty gameCheck is found in every address of the login view.
        { L"http://h/anything", LoginView(L""), { Action::OpenGame, L"http://h/anything", true } },
        { L"https://h/", LoginView(L""), { Action::OpenGame, L"https://h/", true } },
    });
}

TEST(CIEViewDecision, LoadCommandHandsOverTheAddressAfterTheFirstBar)
{
    ExpectTopLevel({
        { L"app://loadgame|http://h/user/play/?a=1|2", LoginView(), { Action::OpenGame, L"http://h/user/play/?a=1|2", true } },
        { L"app://loadgame|http://h/user/play/?n=Nguyễn Văn", LoginView(),
          { Action::OpenGame, L"http://h/user/play/?n=Nguyễn Văn", true } },
        // Without gameCheck in the address nothing happens and the navigation goes on.
        { L"app://loadgame|http://h/other", LoginView(), { Action::None, L"", false } },
        // Without any bar the whole address is the game address.
        { L"http://h/app://loadgame/user/play/", LoginView(), { Action::OpenGame, L"http://h/app://loadgame/user/play/", true } },
        // A game address without the load command passes whole.
        { L"http://h/user/play/?s=1", LoginView(), { Action::OpenGame, L"http://h/user/play/?s=1", true } },
    });
}

// Two steps show here. Finding gameCheck cancels the navigation, and only then does the scheme of
// the handed-over text decide between OpenGame and None, hence None together with cancel. The
// scheme is compared without regard to case or a leading space, but that space stays in the
// address.
TEST(CIEViewDecision, OnlyWebAddressesBecomeTheGame)
{
    ExpectTopLevel({
        { L"app://loadgame|javascript:alert(1)//user/play/", LoginView(), { Action::None, L"", true } },
        { L"app://loadgame| JavaScript:alert(1)//user/play/", LoginView(), { Action::None, L"", true } },
        { L"app://loadgame|file:///etc/passwd#user/play/", LoginView(), { Action::None, L"", true } },
        { L"app://loadgame|data:text/html,<b>user/play/</b>", LoginView(), { Action::None, L"", true } },
        { L"app://loadgame|app://minimize/user/play/", LoginView(), { Action::None, L"", true } },
        { L"app://loadgame|user/play/", LoginView(), { Action::None, L"", true } },
        { L"about:blank", LoginView(L""), { Action::None, L"", true } },
        { L"app://loadgame|HTTPS://h/user/play/", LoginView(), { Action::OpenGame, L"HTTPS://h/user/play/", true } },
        { L"app://loadgame| http://h/user/play/", LoginView(), { Action::OpenGame, L" http://h/user/play/", true } },
    });
}

// The game test is skipped in the game's own view. Otherwise the game address loaded there would
// be cancelled and handed over again instead of being shown.
TEST(CIEViewDecision, GameViewLoadsTheGameButStillObeysCommands)
{
    ExpectTopLevel({
        { L"http://h/user/play/", GameView(), { Action::None, L"", false } },
        { L"app://loadgame|http://h/user/play/", GameView(), { Action::None, L"", false } },
        { L"app://loadgame|javascript:x//user/play/", GameView(), { Action::None, L"", false } },
        // The game page's minimize and exit act on the login window.
        { L"app://minimize|", GameView(), { Action::MinimizeLogin, L"", true } },
        { L"app://exitgame|", GameView(), { Action::ExitGame, L"", true } },
    });
}

TEST(CIEViewDecision, WithoutLoginWindowTheCommandsFallThrough)
{
    CIEView::PageContext noLogin = LoginView();
    // Changes a copy of the context. Without the window the search for minimize and exit is
    // skipped, so the third row, which also contains a minimize command, gets as far as the game
    // test.
    noLogin.hasLoginWindow = false;
    ExpectTopLevel({
        { L"app://minimize|", noLogin, { Action::None, L"", false } },
        { L"app://exitgame|", noLogin, { Action::None, L"", false } },
        { L"app://loadgame|http://h/user/play/?then=app://minimize|", noLogin,
          { Action::OpenGame, L"http://h/user/play/?then=app://minimize|", true } },
    });
    // Nor is the login page's follow-up shown without the window.
    noLogin.loginCheck = L"choose";
    EXPECT_EQ(CIEView::DecideBeforeNavigate(L"http://h/choose", true, noLogin), Decision {});
}

// The first place where loginCheck is found must be greater than 0. An empty loginCheck is found
// at 0 and so switches the follow-up off, the reverse of an empty gameCheck, which matches
// everything. The action does not cancel, so the page itself still loads.
TEST(CIEViewDecision, LoginCheckCountsOnlyAfterTheFirstCharacter)
{
    ExpectTopLevel({
        { L"http://h/choose.html", LoginView(L"user/play/", L"choose"), { Action::ShowChooseImage, L"", false } },
        { L"HTTP://H/CHOOSE.HTML", LoginView(L"user/play/", L"choose"), { Action::ShowChooseImage, L"", false } },
        // Found first at position 0: does not count, even if it appears again later.
        { L"choose://h/choose", LoginView(L"user/play/", L"choose"), { Action::None, L"", false } },
        { L"http://h/choose", LoginView(L"user/play/", L""), { Action::None, L"", false } },
        { L"http://h/choose", LoginView(L"user/play/", L"Choose"), { Action::None, L"", false } },
        // The game test comes first.
        { L"http://h/choose/user/play/", LoginView(L"user/play/", L"choose"), { Action::OpenGame, L"http://h/choose/user/play/", true } },
    });
}

TEST(CIEViewDecision, FrameNavigationsAreNeverExamined)
{
    // Six addresses against three contexts give 18 combinations. LoginView(L"") is among them
    // because its empty gameCheck would match each of these addresses at top level.
    for (const wchar_t* url : { L"app://minimize|", L"app://exitgame|", L"app://loadgame|http://h/user/play/",
                                L"http://h/user/play/", L"http://h/choose", L"about:blank3" }) {
        for (const auto& context : { LoginView(L"user/play/", L"choose"), LoginView(L""), GameView() })
            EXPECT_EQ(CIEView::DecideBeforeNavigate(url, false, context), Decision {}) << testing::PrintToString(CString(url));
    }
}

// The location test is exact about case and must match from the first character, though "#x" may
// follow. The document test ignores case. Neither accepts plain "about:blank".
TEST(CIEViewDecision, SentinelInTheLoginViewIsAnOrdinaryAddress)
{
    EXPECT_EQ(CIEView::DecideBeforeNavigate(L"about:blank3", true, LoginView()), Decision {});
    EXPECT_TRUE(CIEView::IsSentinelLocation(L"about:blank3"));
    EXPECT_TRUE(CIEView::IsSentinelLocation(L"about:blank3#x"));
    EXPECT_FALSE(CIEView::IsSentinelLocation(L"About:Blank3"));
    EXPECT_FALSE(CIEView::IsSentinelLocation(L"about:blank"));
    EXPECT_FALSE(CIEView::IsSentinelLocation(L"x:about:blank3"));
    EXPECT_TRUE(CIEView::IsSentinelDocument(L"About:Blank3"));
    EXPECT_FALSE(CIEView::IsSentinelDocument(L"about:blank"));
}

// A new-window request has only the game test and the scheme test. Text that contains gameCheck
// but is no web address is cancelled without an action; everything else is left to the engine.
TEST(CIEViewDecision, NewWindowsOpenTheGameOnlyForWebGameAddresses)
{
    struct NewWindowCase {
        const wchar_t* url;
        CIEView::PageContext context;
        Decision expected;
    };
    const NewWindowCase cases[] = {
        { L"http://h/User/Play/?x=1", LoginView(), { Action::OpenGame, L"http://h/User/Play/?x=1", true } },
        { L"http://h/user/play/", GameView(), {} },
        { L"http://h/other", LoginView(), {} },
        // Commands are not looked for in new-window requests.
        { L"app://minimize|", LoginView(), {} },
        { L"app://exitgame|", LoginView(), {} },
        // Nor is the load command unwrapped: the whole text is no web address.
        { L"app://loadgame|http://h/user/play/", LoginView(), { Action::None, L"", true } },
        { L"javascript:void('user/play/')", LoginView(), { Action::None, L"", true } },
    };
    // Here the whole Decision is compared at once, so {} in the table stands for the result that
    // does nothing.
    for (const auto& c : cases)
        EXPECT_EQ(CIEView::DecideNewWindow(c.url, c.context), c.expected) << testing::PrintToString(CString(c.url));
}
