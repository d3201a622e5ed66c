/*
 * Drives real CWnd windows, message boxes and dialogs on the GTK back end and checks what comes of
 * it outside the framework: window geometry, pixels of the screen, GTK widget state and the
 * messages that arrive. The X server answers late, so most checks of the screen pump the main loop
 * until the expected state appears, and absence is checked after a fixed wait. Calls that block,
 * such as MessageBoxW and DoModal, are answered by a timer callback installed before the call.
 * Positions are screen pixels, so the display must have room at the places used, and the input
 * tests also need xdotool.
 */
#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"
#include "framework/shell/CDialogEx.h"
#include "framework/window/CToolTipCtrl.h"
#include "framework/window/CWinApp.h"
#include "framework/window/CWnd.h"
#include "framework/shell/MessageBox.h"
#include "framework/gtk/CGtkNativeChild.h"
#include "framework/gtk/CGtkNativeWindow.h"
#include "tests/gtk/GtkTestSupport.h"

#include <gdk/gdkx.h>  // after the framework's headers: X11 defines a CursorShape

using namespace orv::gtktest;

namespace {

// GDK gives the name "unknown" when it finds no window manager. The X11 test has to come first,
// because the name call is valid for an X11 screen only; on another display the && stops there and
// the answer is false.
bool HasWindowManager()
{
    GdkScreen* screen = gdk_screen_get_default();
    return GDK_IS_X11_SCREEN(screen) && std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
}

// The window must have been created already, since the widget is looked up through its handle.
GtkWidget* WidgetOf(CWnd& wnd) { return GTK_WIDGET(orv::gtk::GetGtkWindow(wnd.m_hWnd)); }

// The window's place as GDK reports it, to be held against what GetWindowRect says. A window not
// yet realized or not visible gives an empty rectangle, which equals none of the expected ones, so
// a PumpUntil on it simply keeps waiting. The size is turned into edges: origin 100,80 with 320 x
// 240 gives {100, 80, 420, 320}.
RECT NativeGeometry(CWnd& wnd)
{
    GdkWindow* w = gtk_widget_get_window(WidgetOf(wnd));
    if (!w || !gdk_window_is_visible(w)) return {};
    int x = 0, y = 0;
    gdk_window_get_origin(w, &x, &y);
    return {x, y, x + gdk_window_get_width(w), y + gdk_window_get_height(w)};
}

// Ends a loop that would otherwise wait for ever.
struct LoopGuard {
    guint source;
    // Quits the innermost GTK main loop after ms milliseconds, so a message that fails to arrive
    // shows up as a wrong count in the test and not as a hang.
    explicit LoopGuard(guint ms)
        : source(g_timeout_add(ms, [](gpointer) -> gboolean {
              gtk_main_quit();
              return G_SOURCE_REMOVE;
          }, nullptr))
    {
    }
    // A loop that ended in good time leaves the timeout pending; left in place, it would quit the
    // loop of some later test.
    ~LoopGuard() { g_source_remove(source); }
};

TEST(GtkWindow, AFramelessWindowIsMappedAtItsPlaceAndSize)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"Orvessa", WS_POPUP, RECT{100, 80, 420, 320}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{100, 80, 420, 320}; }))
        << NativeGeometry(wnd).left << "," << NativeGeometry(wnd).top;
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(WidgetOf(wnd))));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(WidgetOf(wnd))), "Orvessa");

    // MoveWindow takes a width and a height where CreateEx took edges: 150 + 200 = 350 and 90 +
    // 100 = 190 are the right and bottom expected below.
    wnd.MoveWindow(150, 90, 200, 100);
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{150, 90, 350, 190}; }));
    RECT rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{150, 90, 350, 190}));

    wnd.ShowWindow(SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(WidgetOf(wnd)); }));
}

TEST(GtkWindow, ALayeredWindowShowsThePresentedPixels)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(WS_EX_LAYERED, nullptr, nullptr, WS_POPUP, RECT{300, 200, 500, 300}, nullptr, 0));
    // Transparency needs a window whose visual has an alpha channel, and a widget's visual has to
    // be settled before it is realized. That is why it is checked here, before the window is
    // shown.
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gdk_screen_get_default());
    ASSERT_NE(rgba, nullptr) << "the X server offers no 32-bit visual";
    EXPECT_EQ(gtk_widget_get_visual(WidgetOf(wnd)), rgba);

    // Left half opaque red, right half half-transparent green, the bottom rows clear.
    const int w = 200, h = 100;
    // Four bytes a pixel in the order blue, green, red, alpha, with the colours premultiplied:
    // green at half opacity is 128 in both the green and the alpha byte. The loop stops at row 80,
    // so rows 80 to 99 keep their zeros and are fully transparent.
    std::vector<unsigned char> px(std::size_t(w * h * 4), 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[std::size_t((y * w + x) * 4)];
            if (x < 100) { p[0] = 0; p[1] = 0; p[2] = 255; p[3] = 255; }
            else { p[0] = 0; p[1] = 128; p[2] = 0; p[3] = 128; }
        }
    // The desktop's own colour, taken before the window covers it. The point is 50,95 within the
    // window, in the clear rows, so the same colour must be seen there once the window is up.
    const std::uint32_t root = ScreenPixel(350, 295);
    wnd.ShowWindow(SW_SHOW);
    wnd.PresentPixels({px.data(), w, h, w * 4});
    // 350,240 is 50,40 within the window, in the red half. Once it is red the picture has reached
    // the screen, and the green half can be read without another wait.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(350, 240) == 0xFF0000u; })) << std::hex << ScreenPixel(350, 240);
    // Without a compositor the desktop cannot blend: the half-opaque part is
    // drawn premultiplied, the clear rows are cut away (a compositor blends
    // both over the desktop).
    if (!gdk_screen_is_composited(gdk_screen_get_default())) {
        EXPECT_EQ(ScreenPixel(450, 240), 0x008000u);
    }
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(350, 295) == root; })) << std::hex << ScreenPixel(350, 295);
    if (const char* dir = std::getenv("ORVESSA_SHOT_DIR"))
        SaveScreenshot(std::string(dir) + "/layered.png", 250, 150, 300, 200);

    // The picture changes with the next presentation.
    std::fill(px.begin(), px.end(), 255);
    // 450,295 lies in the rows that were clear before. White there shows that the transparent area
    // follows the new picture and is not kept from the first one.
    wnd.PresentPixels({px.data(), w, h, w * 4});
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(450, 295) == 0xFFFFFFu; }));
}

TEST(GtkWindow, APresentedBitmapIsShownWithoutACopyAndNeverWrittenTo)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(WS_EX_LAYERED, nullptr, nullptr, WS_POPUP, RECT{300, 200, 500, 300}, nullptr, 0));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(200, 100));
    CDC dc;
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(RECT{0, 0, 200, 100}, RGB(0, 0, 255));
    wnd.ShowWindow(SW_SHOW);
    wnd.PresentBitmap(bitmap);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(350, 240) == 0x0000FFu; })) << std::hex << ScreenPixel(350, 240);

    // Drawn into again, the same bitmap shows its new picture at the next present.
    dc.FillSolidRect(RECT{0, 0, 200, 100}, RGB(255, 255, 0));
    // The bitmap stays selected in dc between the two presents, so only its contents have changed.
    // A back end that took the same bitmap for an unchanged picture would leave the blue on the
    // screen.
    wnd.PresentBitmap(bitmap);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(350, 240) == 0xFFFF00u; })) << std::hex << ScreenPixel(350, 240);

    // Plain pixels presented after it go to the window's own memory, not into the bitmap.
    std::vector<unsigned char> px(std::size_t(200 * 100 * 4), 255);
    wnd.PresentPixels({px.data(), 200, 100, 200 * 4});
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(350, 240) == 0xFFFFFFu; }));
    // GetPixel gives alpha, red, green, blue from the top byte down, so opaque yellow is
    // 0xFFFFFF00. Had the white pixels been written through to the bitmap still held from the last
    // present, this would read 0xFFFFFFFF.
    EXPECT_EQ(bitmap.GetPixel(50, 40), 0xFFFFFF00u) << std::hex << bitmap.GetPixel(50, 40);
    dc.SelectObject(nullptr);
}

// Counts the posted messages and notes the thread that handles them; the tenth ends the loop the
// test is running.
class CPostTarget : public CWnd {
public:
    std::atomic<int> m_count { 0 };
    std::thread::id m_thread;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 1) {
            m_thread = std::this_thread::get_id();
            if (++m_count == 10) PostQuitMessage(0);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(GtkLoop, APostFromAnotherThreadReachesTheLoop)
{
    CPostTarget wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    HWND h = wnd.m_hWnd;
    // The worker gets the bare handle and does nothing but post to it, so the CWnd object itself
    // is used on the test's thread.
    std::thread worker([h] {
        g_usleep(50 * 1000);  // the loop is waiting by then
        for (int i = 0; i < 10; ++i) PostMessage(h, WM_USER + 1, 0, i);
    });
    {
        LoopGuard guard(5000);
        orv::Platform().RunLoop();
    }
    // Joined before wnd leaves scope, so that no post can still be on its way to a destroyed
    // window, and because destroying a joinable std::thread ends the program.
    worker.join();
    EXPECT_EQ(wnd.m_count, 10);
    // The handler must have run on the thread that runs the loop. A post carried out directly on
    // the worker would give the right count but fail here.
    EXPECT_EQ(wnd.m_thread, std::this_thread::get_id());
}

class CTimerTarget : public CWnd {
public:
    int m_ticks { 0 };

protected:
    void OnTimer(UINT_PTR id) override
    {
        if (id == 1 && ++m_ticks == 3) {
            // The timer is stopped before the loop is asked to end, so no fourth tick can arrive
            // and the count stays at 3.
            KillTimer(1);
            PostQuitMessage(0);
        }
    }
};

TEST(GtkLoop, ATimerFiresEveryPeriod)
{
    CTimerTarget wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    auto start = std::chrono::steady_clock::now();
    wnd.SetTimer(1, 50);
    {
        LoopGuard guard(5000);
        orv::Platform().RunLoop();
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(wnd.m_ticks, 3);
    // Three periods of 50 ms make 150 ms; the 10 ms of slack allows for timers rounded to whole
    // milliseconds. There is no tight upper limit, as a busy machine may fire late.
    EXPECT_GE(elapsed.count(), 140);
}

TEST(GtkWindow, MaximiseGivesTheWorkAreaAndRestoreGivesTheSizeBack)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{200, 150, 600, 450}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{200, 150, 600, 450}; }));

    RECT work = orv::Platform().GetPrimaryWorkArea();
    EXPECT_EQ(work, orv::GetWorkArea(wnd.m_hWnd));
    EXPECT_GT(work.Width(), 0);
    wnd.ShowWindow(SW_SHOWMAXIMIZED);
    RECT rc;
    wnd.GetWindowRect(&rc);
    // Checked without pumping: the framework's own rectangle has to change within ShowWindow
    // itself, while the native window may take its time and is waited for next.
    EXPECT_EQ(rc, work);
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == work; }));

    wnd.ShowWindow(SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{200, 150, 600, 450}; }));
    PumpFor(600);  // late reports of the maximised size must not win
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{200, 150, 600, 450}));
    EXPECT_FALSE(wnd.IsZoomed());
}

// Shared between a test and the timer callback that answers its dialog. The test sets response,
// the button to press, before the dialog opens; the callback fills in the rest. It lives on the
// test's stack, which is sound because the blocking call returns only after the answer.
struct BoxAnswer {
    gint response = GTK_RESPONSE_NONE;
    std::string title;
    bool cancelIsDefault = false;
    bool keptAbove = false;
    bool found = false;
    std::string icon;        // the picture's icon name, empty without one
    std::string cancelLabel; // empty without the button
    std::string okLabel;
    int titleRoom = 0;       // the box's width beyond its title's, in bold
};

// Runs as a timeout inside the message box's own loop, since the test is stuck in MessageBoxW by
// then. Until a visible message box exists it returns G_SOURCE_CONTINUE and is called again after
// another period; once it has answered one it removes itself.
gboolean AnswerBox(gpointer data)
{
    auto* answer = static_cast<BoxAnswer*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        GtkDialog* box = GTK_DIALOG(l->data);
        answer->found = true;
        answer->title = gtk_window_get_title(GTK_WINDOW(box));
        // Null when the box has no Cancel button, as with MB_OK; cancelIsDefault then stays false
        // and cancelLabel empty, which is what the plain box is checked for.
        GtkWidget* cancel = gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_CANCEL);
        answer->cancelIsDefault = cancel && gtk_widget_has_default(cancel);
        if (cancel) answer->cancelLabel = gtk_button_get_label(GTK_BUTTON(cancel));
        if (GtkWidget* ok = gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_OK))
            answer->okLabel = gtk_button_get_label(GTK_BUTTON(ok));
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(box));
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (image && GTK_IS_IMAGE(image) && gtk_widget_get_visible(image) &&
            gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_ICON_NAME) {
            const gchar* name = nullptr;
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
            answer->icon = name ? name : "";
        }
        // Measures the title as a title bar would draw it, in the box's own font made bold,
        // because the window manager's real title bar can't be asked. What the box has beyond that
        // is titleRoom: a box 400 pixels wide with a title of 250 leaves 150.
        PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(box), answer->title.c_str());
        PangoFontDescription* font =
            pango_font_description_copy(pango_context_get_font_description(pango_layout_get_context(layout)));
        pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout, font);
        int titleWidth = 0;
        pango_layout_get_pixel_size(layout, &titleWidth, nullptr);
        pango_font_description_free(font);
        g_object_unref(layout);
        answer->titleRoom = gtk_widget_get_allocated_width(GTK_WIDGET(box)) - titleWidth;
        // The click comes after everything has been read, because it answers the box and lets
        // MessageBoxW finish.
        GtkWidget* button = gtk_dialog_get_widget_for_response(box, answer->response);
        if (button) gtk_button_clicked(GTK_BUTTON(button));
    }
    // Only the list belongs to the caller; the windows in it belong to GTK and are not released
    // here.
    g_list_free(windows);
    return answer->found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(GtkDialogs, AMessageBoxIsAnsweredByItsButtons)
{
    // MB_DEFBUTTON2 makes the second button the default, which is Cancel in an OK and Cancel box.
    const UINT ask = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL;
    BoxAnswer ok;
    ok.response = GTK_RESPONSE_OK;
    g_timeout_add(100, AnswerBox, &ok);
    EXPECT_EQ(MessageBoxW(nullptr, L"Bạn có muốn thoát?", L"Orvessa Ver 1.0.0.1", ask), IDOK);
    EXPECT_TRUE(ok.found);
    EXPECT_EQ(ok.title, "Orvessa Ver 1.0.0.1");
    EXPECT_TRUE(ok.cancelIsDefault);

    BoxAnswer cancel;
    cancel.response = GTK_RESPONSE_CANCEL;
    g_timeout_add(100, AnswerBox, &cancel);
    EXPECT_EQ(MessageBoxW(nullptr, L"Quit?", L"Orvessa", ask), IDCANCEL);
    EXPECT_TRUE(cancel.found);

    BoxAnswer plain;
    plain.response = GTK_RESPONSE_OK;
    g_timeout_add(100, AnswerBox, &plain);
    // The percent signs are deliberate bait: GTK's message dialogs take a printf format, so text
    // handed over as the format itself would make %s and %n read or write through arguments that
    // don't exist.
    EXPECT_EQ(MessageBoxW(nullptr, L"Load Img Fail : 7 %s %n", L"Orvessa", MB_OK), IDOK);
    EXPECT_TRUE(plain.found);
    EXPECT_FALSE(plain.cancelIsDefault);
    EXPECT_TRUE(plain.cancelLabel.empty());
    EXPECT_TRUE(plain.icon.empty());
}

// The quit box as the player meets it: a question, its title bar wide
// enough for its whole title, its buttons in the desktop's language.
TEST(GtkDialogs, TheQuitBoxAsksInTheDesktopsLanguage)
{
    // A Vietnamese desktop, with its locale made here (a fresh machine has
    // the locale's sources but none built).
    const std::string locales = std::string(g_get_tmp_dir()) + "/orvessa-locale-" + std::to_string(getpid());
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    g_mkdir_with_parents(locales.c_str(), 0700);
    const std::string build = "localedef -i vi_VN -f UTF-8 '" + locales + "/vi_VN.UTF-8' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no vi_VN locale sources (Debian package locales)";
    // LOCPATH tells the C library where to find the freshly built locale, so it must be set before
    // setlocale. LANGUAGE is removed because gettext prefers it to the locale when choosing
    // translations.
    g_setenv("LOCPATH", locales.c_str(), TRUE);
    g_unsetenv("LANGUAGE");
    ASSERT_NE(setlocale(LC_ALL, "vi_VN.UTF-8"), nullptr);
    // Looked up while the Vietnamese locale is in force, as the comparison comes after the locale
    // has been put back. gettext returns the key itself when it has no translation, so an
    // unchanged "_Cancel" means the catalogue is not installed.
    const std::string cancelText = g_dgettext("gtk30", "_Cancel");
    ASSERT_NE(cancelText, "_Cancel") << "GTK's Vietnamese translations are missing";

    const UINT ask = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL;
    BoxAnswer answer;
    answer.response = GTK_RESPONSE_CANCEL;
    g_timeout_add(100, AnswerBox, &answer);
    EXPECT_EQ(MessageBoxW(nullptr, L"Thoát khỏi trò chơi", L"Orvessa Ver 1.0.0.1", ask), IDCANCEL);
    // Put back before the checks that follow, since a failing ASSERT leaves the test at once and
    // later tests would run in Vietnamese.
    setlocale(LC_ALL, "C.UTF-8");
    g_unsetenv("LOCPATH");
    std::filesystem::remove_all(locales);

    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.icon, "dialog-question");
    EXPECT_EQ(answer.cancelLabel, cancelText);
    EXPECT_EQ(answer.okLabel, g_dgettext("gtk30", "_OK"));
    EXPECT_TRUE(answer.cancelIsDefault);
    // Room for the window manager's icon and buttons beside the title.
    EXPECT_GE(answer.titleRoom, 120);
}

// The parent in the input tests: it keeps the wParam of each command its child sends and passes
// messages on to its tooltip control.
class COwner : public CWnd {
public:
    std::vector<WPARAM> m_commands;
    CToolTipCtrl m_tooltip;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Only the tooltip test creates the control; in the click test it has no window and there
        // is nothing to relay to.
        if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(msg);
        return CWnd::PreTranslateMessage(msg);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_commands.push_back(wParam);
        return TRUE;
    }
};

TEST(GtkInput, ARealClickOnAChildButtonNotifiesTheOwner)
{
    COwner owner;
    CWnd button;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{400, 300, 700, 500}, nullptr, 0));
    ASSERT_TRUE(button.CreateEx(0, L"Button", nullptr, WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 60}, &owner, 10004));
    owner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(owner) == RECT{400, 300, 700, 500}; }));
    PumpFor(100);
    // The button covers 420 to 520 by 330 to 360 on the screen, being at 20,30 in a window at
    // 400,300, so 450,340 falls inside it.
    ASSERT_TRUE(Xdo("mousemove 450 340 click 1"));
    EXPECT_TRUE(PumpUntil([&] { return !owner.m_commands.empty(); }));
    ASSERT_EQ(owner.m_commands.size(), 1u);
    // The control's id is in the low word and the notification code in the high word, as for any
    // WM_COMMAND from a control.
    EXPECT_EQ(owner.m_commands[0], MAKEWPARAM(10004, BN_CLICKED));

    // A press on the button released over the owner is no click.
    owner.m_commands.clear();
    ASSERT_TRUE(Xdo("mousemove 450 340 mousedown 1"));
    PumpFor(100);
    ASSERT_TRUE(Xdo("mousemove 600 450 mouseup 1"));
    // Nothing marks the moment a click was not sent, so the test gives a wrong one 200 ms to turn
    // up.
    PumpFor(200);
    EXPECT_TRUE(owner.m_commands.empty());
}

TEST(GtkInput, TheTooltipOfTheToolUnderThePointerShows)
{
    COwner owner;
    CWnd button;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{400, 300, 700, 500}, nullptr, 0));
    ASSERT_TRUE(button.CreateEx(0, L"Button", nullptr, WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 60}, &owner, 10005));
    ASSERT_TRUE(owner.m_tooltip.Create(&owner, TTS_ALWAYSTIP));
    owner.m_tooltip.AddTool(&button, L"Trang chủ", nullptr, 10005);
    owner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(owner) == RECT{400, 300, 700, 500}; }));
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    auto* native = static_cast<orv::gtk::CGtkNativeWindow*>(owner.GetNativeWindow());
    // A window manager activates the new window a moment after it is mapped,
    // and an activation puts away the tip of the moment: the pointer comes
    // after it (without a window manager there is none to wait for).
    if (HasWindowManager()) PumpUntil([&] { return gtk_window_is_active(native->Window()); }, 3000);
    // Should the pointer have come before the window was ready, it comes
    // again from outside the tool, as a hand does, and rests for the tip.
    auto tipShown = [&] { return native->TooltipWindow() && gtk_widget_get_visible(native->TooltipWindow()); };
    for (int attempt = 0; attempt < 4 && !tipShown(); ++attempt) {
        if (attempt > 0) {
            gdk_device_warp(pointer, gdk_screen_get_default(), 400 + 200, 300 + 150);
            PumpFor(100);
        }
        // One pixel further right at each attempt, from 460 to 463, all within the button: a warp
        // to the place where the pointer already is would cause no motion event.
        gdk_device_warp(pointer, gdk_screen_get_default(), 400 + 60 + attempt, 300 + 40);
        PumpUntil(tipShown, 2500);
    }
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(owner.m_tooltip.GetShownText(), L"Trang chủ");
    if (const char* dir = std::getenv("ORVESSA_SHOT_DIR")) {
        PumpFor(200);
        SaveScreenshot(std::string(dir) + "/tooltip.png", 380, 280, 340, 240);
    }
    gdk_device_warp(pointer, gdk_screen_get_default(), 400 + 250, 300 + 150);
    EXPECT_TRUE(PumpUntil([&] { return !gtk_widget_get_visible(native->TooltipWindow()); }));
}

TEST(GtkWindow, ANativeChildSitsAtItsWindowsRectangle)
{
    CWnd top, view;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{100, 100, 500, 400}, nullptr, 0));
    ASSERT_TRUE(view.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, &top, 131));
    GtkWidget* area = gtk_drawing_area_new();
    view.SetNativeChild(std::make_unique<orv::gtk::CGtkNativeChild>(area));
    // Width and height, in the parent's client coordinates. The view began as 1 x 1 when the child
    // widget was attached, so this shows that a later move carries the widget along.
    view.MoveWindow(10, 20, 110, 60);
    top.ShowWindow(SW_SHOW);
    auto placed = [&](int x, int y, int w, int h) {
        GtkAllocation a;
        gtk_widget_get_allocation(area, &a);
        return gtk_widget_get_mapped(area) && a.x == x && a.y == y && a.width == w && a.height == h;
    };
    EXPECT_TRUE(PumpUntil([&] { return placed(10, 20, 110, 60); }));
    view.MoveWindow(2, 32, 300, 200);
    EXPECT_TRUE(PumpUntil([&] { return placed(2, 32, 300, 200); }));
    // The window may be smaller than what its children asked for.
    top.MoveWindow(100, 100, 100, 80);
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(top) == RECT{100, 100, 200, 180}; }));
    // Hiding the framework's window must unmap the GTK widget it carries, although the widget
    // itself is never told to hide.
    view.ShowWindow(SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(area); }));
}

class CDragWindow : public CWnd {
public:
    std::vector<POINT> m_moves;

protected:
    void OnLButtonDown(UINT flags, POINT p) override
    {
        // A press anywhere in the window starts the move, as if it had landed on a caption, which
        // a frameless window doesn't have.
        SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        CWnd::OnLButtonDown(flags, p);
    }
    void OnMove(int x, int y) override
    {
        m_moves.push_back({x, y});
        CWnd::OnMove(x, y);
    }
};

TEST(GtkInput, TheSystemMoveLoopMovesTheWindowAndReportsIt)
{
    CDragWindow wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{300, 300, 500, 400}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{300, 300, 500, 400}; }));
    PumpFor(100);
    ASSERT_TRUE(Xdo("mousemove 320 320 mousedown 1"));
    PumpFor(100);
    // Small steps with the loop pumped in between, so the move is followed while it happens and
    // not just taken from its end. Ten steps of 5 and 3 pixels add 50 and 30, taking the window
    // from 300,300 to 350,330.
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(Xdo("mousemove " + std::to_string(320 + step * 5) + " " + std::to_string(320 + step * 3)));
        PumpFor(20);
    }
    ASSERT_TRUE(Xdo("mouseup 1"));
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd).left == 350 && NativeGeometry(wnd).top == 330; }))
        << NativeGeometry(wnd).left << "," << NativeGeometry(wnd).top;
    // Only the last report is compared, because how many arrive on the way depends on how motion
    // events are merged.
    EXPECT_TRUE(PumpUntil([&] { return !wnd.m_moves.empty() && wnd.m_moves.back() == POINT{350, 330}; }));
    RECT rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, (RECT{350, 330, 550, 430}));
}

} // namespace

namespace {

// Sizes from its bottom-right corner and records presses, double clicks and keys in the order they
// arrive, so tests can compare whole sequences.
class CSizingWindow : public CWnd {
public:
    std::vector<UINT> m_seen;
    std::vector<UINT> m_keys;

protected:
    void OnLButtonDown(UINT flags, POINT p) override
    {
        m_seen.push_back(WM_LBUTTONDOWN);
        // The bottom-right corner sizes, the rest moves.
        RECT rc;
        GetClientRect(&rc);
        // For a client area of 200 x 150 the corner starts at 190,140. The press at 495,445 on a
        // window at 300,300 is 195,145 and so begins a resize.
        if (p.x >= rc.right - 10 && p.y >= rc.bottom - 10)
            SendMessage(WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, MAKELPARAM(p.x, p.y));
        CWnd::OnLButtonDown(flags, p);
    }
    void OnLButtonDblClk(UINT flags, POINT p) override
    {
        m_seen.push_back(WM_LBUTTONDBLCLK);
        CWnd::OnLButtonDblClk(flags, p);
    }
    void OnKeyDown(UINT vk, UINT count, UINT flags) override
    {
        m_keys.push_back(vk);
        CWnd::OnKeyDown(vk, count, flags);
    }
    void OnGetMinMaxInfo(MINMAXINFO* mmi) override
    {
        mmi->ptMinTrackSize = {180, 120};
        CWnd::OnGetMinMaxInfo(mmi);
    }
};

TEST(GtkInput, TheResizeLoopSizesFromTheEdgeWithinTheTrackingLimits)
{
    CSizingWindow wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, RECT{300, 300, 500, 450}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{300, 300, 500, 450}; }));
    PumpFor(100);
    ASSERT_TRUE(Xdo("mousemove 495 445 mousedown 1"));
    PumpFor(100);
    for (int step = 1; step <= 8; ++step) {
        // The last step has moved the pointer by 80 and 40, so the right edge goes from 500 to 580
        // and the bottom from 450 to 490, with the top-left corner staying put.
        ASSERT_TRUE(Xdo("mousemove " + std::to_string(495 + step * 10) + " " + std::to_string(445 + step * 5)));
        PumpFor(20);
    }
    ASSERT_TRUE(Xdo("mouseup 1"));
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{300, 300, 580, 490}; }))
        << NativeGeometry(wnd).right << "," << NativeGeometry(wnd).bottom;
    EXPECT_TRUE(PumpUntil([&] {
        RECT rc;
        wnd.GetWindowRect(&rc);
        return rc == RECT{300, 300, 580, 490};
    }));

    // Dragged far inwards, it stops at the minimum tracking size.
    PumpFor(100);
    ASSERT_TRUE(Xdo("mousemove 575 485 mousedown 1"));
    PumpFor(100);
    for (int step = 1; step <= 10; ++step) {
        // The pull is 250 pixels each way on a window of 280 x 190, which would leave 30 x -60.
        // The limit of 180 x 120 from OnGetMinMaxInfo holds instead: 300 + 180 = 480 and 300 + 120
        // = 420.
        ASSERT_TRUE(Xdo("mousemove " + std::to_string(575 - step * 25) + " " + std::to_string(485 - step * 25)));
        PumpFor(20);
    }
    ASSERT_TRUE(Xdo("mouseup 1"));
    EXPECT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{300, 300, 480, 420}; }))
        << NativeGeometry(wnd).right << "," << NativeGeometry(wnd).bottom;
}

TEST(GtkInput, DoubleClicksAndKeysReachTheWindow)
{
    CSizingWindow wnd;
    // As on Windows, a window asks for double clicks through its class style; without CS_DBLCLKS
    // the second press would be an ordinary WM_LBUTTONDOWN.
    CString cls = AfxRegisterWndClass(CS_DBLCLKS);
    ASSERT_TRUE(wnd.CreateEx(0, cls.c_str(), nullptr, WS_POPUP, RECT{300, 300, 500, 450}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return NativeGeometry(wnd) == RECT{300, 300, 500, 450}; }));
    PumpFor(100);
    ASSERT_TRUE(Xdo("mousemove 350 350 click --repeat 2 --delay 50 1"));
    EXPECT_TRUE(PumpUntil([&] { return wnd.m_seen.size() >= 2; }));
    // The double click takes the place of the second press and doesn't follow it, so there are two
    // entries and not three. The point 50,50 is outside the sizing corner, so no resize loop gets
    // in between.
    EXPECT_EQ(wnd.m_seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));

    // Keys go to the window that has the focus, so sending them before this one is active would
    // lose them to another.
    ASSERT_TRUE(PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(WidgetOf(wnd))); }));
    ASSERT_TRUE(Xdo("key F5 Escape a"));
    EXPECT_TRUE(PumpUntil([&] { return wnd.m_keys.size() >= 3; }));
    // Key messages carry virtual key codes, and letters use their capital's code, so a plain a
    // arrives as 'A'.
    EXPECT_EQ(wnd.m_keys, (std::vector<UINT>{VK_F5, VK_ESCAPE, UINT('A')}));
}

// The counterpart of AnswerBox for ordinary dialogs. A GtkMessageDialog is a GtkDialog too and is
// therefore passed over by name. This one presses OK whatever response holds.
gboolean AnswerDialog(gpointer data)
{
    auto* answer = static_cast<BoxAnswer*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        if (!GTK_IS_DIALOG(l->data) || GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data)))
            continue;
        answer->found = true;
        answer->title = gtk_window_get_title(GTK_WINDOW(l->data));
        if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK))
            gtk_button_clicked(GTK_BUTTON(ok));
    }
    g_list_free(windows);
    return answer->found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(GtkDialogs, AnAboutBoxRunsModallyUntilOk)
{
    // Registered before the dialog is made, as CDialogEx is given nothing but the number 100 to
    // find its title, lines and button by.
    orv::RegisterDialogTemplate(100, {L"Về Orvessa", 128, {L"Orvessa, bản 1.0", L"(c) Orvessa"}, L"OK"});
    BoxAnswer answer;
    answer.response = GTK_RESPONSE_OK;
    g_timeout_add(100, AnswerDialog, &answer);
    CDialogEx about(100);
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(answer.found);
    EXPECT_EQ(answer.title, "Về Orvessa");
}

TEST(GtkWindow, TheApplicationIdNamesTheWindowClass)
{
    CWinApp app;
    // Set before the window is created: GDK writes WM_CLASS when the native window is made, from
    // the program name and class of that moment.
    app.SetAppID(L"Lunvale.Orvessa.1");
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(WS_EX_APPWINDOW, nullptr, L"OrvessaAppIdProbe", WS_POPUP, RECT{10, 10, 60, 60}, nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(WidgetOf(wnd)); }));
    EXPECT_STREQ(g_get_prgname(), "Lunvale.Orvessa.1");
    EXPECT_STREQ(gdk_get_program_class(), "Lunvale.Orvessa.1");
    // Asks the X server from a separate process, finding the window by its title, which must
    // therefore be unique on the display. WM_CLASS holds an instance and a class name, and both
    // must be the id. The result is grep's exit status, 0 on a match.
    EXPECT_EQ(std::system("xprop -name OrvessaAppIdProbe WM_CLASS | grep -q '\"Lunvale.Orvessa.1\", \"Lunvale.Orvessa.1\"'"), 0);
}

} // namespace
