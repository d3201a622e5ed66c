// Where the keyboard goes on the real back end: the player types as soon as
// a window shows, without a click, and the keys reach its page (typed through
// the X server's test extension, as a player's keys come).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "config/ClientConfig.h"
#include "framework/core/Text.h"
#include "framework/gtk/WebKitBrowserControl.h"
#include "tests/gtk/GtkTestSupport.h"
#include "tests/gtk/support/TestHttpServer.h"
#include "windows/CGameWnd.h"
#include "windows/CHtmlWnd.h"

// Last: Xlib's macros would clash with the names above.
#include <gdk/gdkx.h>


using namespace orv::gtktest;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

// The page's title tells what it heard: "f<N>|<what>", N the times the
// document took the keyboard (its window's focus events), what the keys
// typed into the field, or the last key pressed.
const char* const kLoginPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>f0|</title></head>
<body style="margin:0;background:#203040"><input id="acc" autofocus style="margin:40px;font:20px sans-serif">
<script>
var acc = document.getElementById('acc'), focused = 0;
function show() { document.title = 'f' + focused + '|' + acc.value; }
addEventListener('focus', function () { ++focused; show(); });
addEventListener('load', function () { if (document.hasFocus() && !focused) { ++focused; show(); } });
acc.addEventListener('input', show);
</script></body></html>)";

const char* const kGamePage = R"(<!doctype html><html><head><meta charset="utf-8"><title>f0|</title></head>
<body style="margin:0;background:#102030"><canvas width="100" height="100"></canvas>
<script>
var focused = 0, presses = 0, last = '';
function show() { document.title = 'f' + focused + '|' + last; }
addEventListener('focus', function () { ++focused; show(); });
addEventListener('load', function () { if (document.hasFocus() && !focused) { ++focused; show(); } });
document.addEventListener('keydown', function (e) { last = (++presses) + ':' + e.code; show(); });
</script></body></html>)";

std::string Title(CIEView& view)
{
    auto* control = dynamic_cast<orv::CWebKitBrowserControl*>(view.GetBrowser());
    WebKitWebView* web = control ? control->GetWebView() : nullptr;
    const char* title = web ? webkit_web_view_get_title(web) : nullptr;
    return title ? title : "";
}

// The times the page took the keyboard, and what it heard.
int TimesFocused(CIEView& view)
{
    const std::string title = Title(view);
    return title.size() > 1 && title[0] == 'f' ? std::atoi(title.c_str() + 1) : -1;
}

std::string Heard(CIEView& view)
{
    const std::string title = Title(view);
    const auto bar = title.find('|');
    return bar == std::string::npos ? std::string() : title.substr(bar + 1);
}

// Waits for the page to take the keyboard more than `before` times.
bool TakesTheKeyboard(CIEView& view, int before)
{
    return PumpUntil([&] { return TimesFocused(view) > before; }, 20000);
}

bool Hears(CIEView& view, const std::string& want)
{
    return PumpUntil([&] { return Heard(view) == want; }, 10000);
}

class GtkFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration store prepares the machine when it loads; it
        // must not move this test program away.
        const char* home = std::getenv("HOME");
        ClientConfig::SetEnvironmentInputs({orv::Utf8ToWide(std::string(home ? home : "/tmp") + "/no-such-program"), {}});
    }
    void TearDown() override { ClientConfig::DestroyInstance(); }

    // Shows the login window on the test page; the page must take the
    // keyboard, and the player's first keys must reach its field.
    void ShowLogin(CHtmlWnd& login, CTestHttpServer& server, const std::string& typed)
    {
        server.Add("/login/", kLoginPage);
        ASSERT_TRUE(login.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
        ASSERT_NE(login.m_ieWnd, nullptr);
        CIEView& view = login.m_ieWnd->m_view;
        view.Navigate(orv::Utf8ToWide(server.Url("/login/")));
        login.ShowSkinWindow(TRUE);
        ASSERT_TRUE(TakesTheKeyboard(view, 0)) << "the page never had the keyboard; its title: " << Title(view);
        ASSERT_TRUE(Xdo("type --delay 30 " + typed));
        ASSERT_TRUE(Hears(view, typed)) << Title(view);
    }
};

} // namespace

TEST_F(GtkFocus, TheLoginWindowsFieldTakesTypingWithoutAClick)
{
    CTestHttpServer server;
    CHtmlWnd login("MAINWND");
    ASSERT_NO_FATAL_FAILURE(ShowLogin(login, server, "alice"));
    if (const char* dir = std::getenv("ORVESSA_SHOT_DIR")) {
        RECT page;
        login.m_ieWnd->GetWindowRect(&page);
        SaveScreenshot(std::string(dir) + "/focus-login-typed.png", page.left, page.top, page.Width(), page.Height());
    }
}

TEST_F(GtkFocus, TheGameWindowsPageHearsKeysWithoutAClick)
{
    CTestHttpServer server;
    server.Add("/user/play/game.html", kGamePage);
    CGameWnd game("GAMEWND");
    ASSERT_TRUE(game.CreateWnd(GetDesktopWindow(), WS_EX_APPWINDOW, kStyle));
    CIEView& view = game.m_view;
    view.Navigate(orv::Utf8ToWide(server.Url("/user/play/game.html")));
    game.ShowSkinWindow(TRUE);

    ASSERT_TRUE(TakesTheKeyboard(view, 0)) << "the page never had the keyboard; its title: " << Title(view);
    ASSERT_TRUE(Xdo("key Return"));
    EXPECT_TRUE(Hears(view, "1:Enter")) << Title(view);
    ASSERT_TRUE(Xdo("key a"));
    EXPECT_TRUE(Hears(view, "2:KeyA")) << Title(view);
}

// The desktop activates the login art itself (Alt+Tab, or the window it goes
// back to when a box closes), after the player's last key: the art hands the
// keys to its page, and the desktop must take that request though the
// player's last event is older than its own change of the focus.
TEST_F(GtkFocus, TheLoginPageTakesTheKeysBackWhenTheDesktopActivatesTheArt)
{
    CTestHttpServer server;
    CHtmlWnd login("MAINWND");
    ASSERT_NO_FATAL_FAILURE(ShowLogin(login, server, "a"));
    CIEView& view = login.m_ieWnd->m_view;
    PumpFor(100);

    GtkWidget* art = GTK_WIDGET(orv::gtk::GetGtkWindow(login.m_hWnd));
    GtkWidget* page = GTK_WIDGET(orv::gtk::GetGtkWindow(login.m_ieWnd->m_hWnd));
    ASSERT_NE(gtk_widget_get_window(art), nullptr);
    int artFocused = 0, pageFocused = 0;
    auto count = +[](GtkWidget*, GdkEvent*, gpointer n) {
        ++*static_cast<int*>(n);
        return FALSE;
    };
    const gulong onArt = g_signal_connect(art, "focus-in-event", G_CALLBACK(count), &artFocused);
    const gulong onPage = g_signal_connect(page, "focus-in-event", G_CALLBACK(count), &pageFocused);
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(art)));
    // As a task switcher asks a window manager; where none runs, as one would do it.
    if (!Xdo("windowactivate " + xid)) {
        ASSERT_TRUE(Xdo("windowfocus " + xid));
    }
    EXPECT_TRUE(PumpUntil([&] { return artFocused > 0; }, 5000)) << "the desktop did not activate the art";
    EXPECT_TRUE(PumpUntil([&] { return pageFocused > 0 && gtk_window_has_toplevel_focus(GTK_WINDOW(page)); }, 5000))
        << "the page's window never got the focus back";
    g_signal_handler_disconnect(art, onArt);
    g_signal_handler_disconnect(page, onPage);
    ASSERT_TRUE(Xdo("type b"));
    EXPECT_TRUE(Hears(view, "ab")) << Title(view);
}

// The quit question answered Cancel with the player's Escape: the keys go
// back to the login page, whichever window the desktop focuses once the box
// is gone (xfwm4 focuses the art, and the key's release lands there).
TEST_F(GtkFocus, TheLoginPageHasTheKeysAgainOnceTheQuitQuestionIsCancelled)
{
    CTestHttpServer server;
    CHtmlWnd login("MAINWND");
    ASSERT_NO_FATAL_FAILURE(ShowLogin(login, server, "a"));
    CIEView& view = login.m_ieWnd->m_view;

    // Escape, as the player presses it, once the box has the keys; a box
    // that never gets them is answered after 10 s, and the test fails.
    struct Watch {
        bool pressed = false;
        int looks = 0;
    } watch;
    g_timeout_add(
        50,
        [](gpointer data) {
            auto* w = static_cast<Watch*>(data);
            GList* windows = gtk_window_list_toplevels();
            GtkWidget* box = nullptr;
            for (GList* it = windows; it && !box; it = it->next)
                if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) box = GTK_WIDGET(it->data);
            g_list_free(windows);
            if (box && gtk_window_has_toplevel_focus(GTK_WINDOW(box))) {
                w->pressed = true;
                g_spawn_command_line_async("xdotool key Escape", nullptr);
                return gboolean(G_SOURCE_REMOVE);
            }
            if (box && ++w->looks > 200) {
                gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
                return gboolean(G_SOURCE_REMOVE);
            }
            return gboolean(G_SOURCE_CONTINUE);
        },
        &watch);
    login.ConfirmExit();
    ASSERT_TRUE(watch.pressed) << "the box never had the keys";
    ASSERT_TRUE(login.IsWindowVisible());

    GtkWindow* page = orv::gtk::GetGtkWindow(login.m_ieWnd->m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return gtk_window_has_toplevel_focus(page); }, 5000))
        << "the page's window never got the focus back";
    PumpFor(300); // where the desktop has the focus settle
    ASSERT_TRUE(Xdo("type b"));
    EXPECT_TRUE(Hears(view, "ab")) << Title(view);
}
