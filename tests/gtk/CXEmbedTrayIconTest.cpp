// The XEmbed tray icon in a system tray of the test's own (no
// StatusNotifierWatcher on the bus), clicked with the real pointer.
#include <gtest/gtest.h>

#include <memory>

#include "framework/Platform.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/Xlib.h>

#include "framework/core/MessageQueue.h"
#include "framework/shell/TrayIcon.h"
#include "framework/gtk/CGtkTray.h"
#include "tests/gtk/TrayTestSupport.h"

using namespace orv;
using namespace orv::test;

namespace {

// The message the icon is told to post to its owner; the click test looks for this number.
constexpr UINT kTrayNotify = WM_USER + 100;
constexpr UINT kTrayId = 200;
// Compared with the second data item of the client message, so other tray requests are not taken
// for docking.
constexpr long kRequestDock = 0;

// A minimal system tray: owns the tray selection of the screen and embeds
// every icon that asks to dock into a socket of its window.
class CTestTrayManager {
public:
    CTestTrayManager()
    {
        m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(m_pWindow), 0, 0);
        gtk_window_set_default_size(GTK_WINDOW(m_pWindow), 120, 24);
        m_pBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_container_add(GTK_CONTAINER(m_pWindow), m_pBox);
        // Showing the window realizes it; before that gtk_widget_get_window would give null, and
        // the selection needs a window as its owner.
        gtk_widget_show_all(m_pWindow);
        GdkWindow* window = gtk_widget_get_window(m_pWindow);
        GdkDisplay* display = gtk_widget_get_display(m_pWindow);
        const int screen = gdk_x11_screen_get_screen_number(gtk_widget_get_screen(m_pWindow));
        m_opcode = gdk_x11_get_xatom_by_name_for_display(display, "_NET_SYSTEM_TRAY_OPCODE");
        // Each screen has its own tray selection: screen 0 gives _NET_SYSTEM_TRAY_S0.
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        // The result is kept so that a test can stop early when the selection couldn't be taken.
        m_bOwner = gdk_selection_owner_set_for_display(display, window, gdk_atom_intern(selection.c_str(), FALSE),
                                                       GDK_CURRENT_TIME, TRUE);
        // The filter sees the raw X events of this window, which is where dock requests are sent.
        // It holds a plain pointer to this object, so the destructor has to remove it.
        gdk_window_add_filter(window, &CTestTrayManager::Filter, this);
        // Icons take the visual the tray announces; without one they re-create their window.
        const gulong visual = gdk_x11_visual_get_xvisual(gdk_screen_get_system_visual(gtk_widget_get_screen(m_pWindow)))->visualid;
        // Data of format 32 is passed as an array of C longs, even where a long has 64 bits, which
        // is why visual is a gulong.
        gdk_property_change(window, gdk_atom_intern("_NET_SYSTEM_TRAY_VISUAL", FALSE), gdk_atom_intern("VISUALID", FALSE), 32,
                            GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(&visual), 1);
    }

    ~CTestTrayManager()
    {
        // The filter goes first, while the window still exists and before the object it points to
        // is gone.
        gdk_window_remove_filter(gtk_widget_get_window(m_pWindow), &CTestTrayManager::Filter, this);
        // Destroying the window also gives up the selection, and that is how a test makes the tray
        // quit.
        gtk_widget_destroy(m_pWindow);
        // Gives the event loop time to handle the effects before the test goes on.
        Settle(50);
    }

    bool IsOwner() const { return m_bOwner; }
    int Docked() const { return m_nDocked; }

private:
    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent*, void* self)
    {
        auto* tray = static_cast<CTestTrayManager*>(self);
        const XEvent* event = static_cast<const XEvent*>(xevent);
        // Everything except a dock request is passed on, so GTK goes on handling the window's
        // ordinary events.
        if (event->type != ClientMessage || event->xclient.message_type != tray->m_opcode ||
            event->xclient.data.l[1] != kRequestDock)
            return GDK_FILTER_CONTINUE;
        GtkWidget* socket = gtk_socket_new();
        gtk_widget_set_size_request(socket, 24, 24);
        gtk_widget_set_valign(socket, GTK_ALIGN_CENTER);
        // The socket must be inside a top-level window before gtk_socket_add_id is called, so
        // packing comes first and embedding last.
        gtk_box_pack_start(GTK_BOX(tray->m_pBox), socket, FALSE, FALSE, 0);
        gtk_widget_show(socket);
        // The third data item is the X window of the icon that asks to be embedded.
        gtk_socket_add_id(GTK_SOCKET(socket), Window(event->xclient.data.l[2]));
        // Counts requests and never goes down, so a value of 1 also shows that the icon did not
        // dock twice.
        ++tray->m_nDocked;
        return GDK_FILTER_REMOVE;
    }

    GtkWidget* m_pWindow = nullptr;
    GtkWidget* m_pBox = nullptr;
    Atom m_opcode = 0;
    bool m_bOwner = false;
    int m_nDocked = 0;
};

// Moves the real pointer there and presses a button, as a person would.
bool ClickAt(int x, int y, int button)
{
    // For the point 12, 12 and button 1 this gives "xdotool mousemove 12 12 click 1".
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
                                std::to_string(button);
    gchar* argv[] = {const_cast<gchar*>("/bin/sh"), const_cast<gchar*>("-c"), const_cast<gchar*>(command.c_str()), nullptr};
    GPid pid = 0;
    // The command is started without blocking, because the icon lives in this process and needs
    // the event loop to run while the click arrives. The flag leaves the child to the watch below,
    // which needs it unreaped.
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr)) return false;
    bool done = false;
    g_child_watch_add(pid, [](GPid child, gint, void* flag) { g_spawn_close_pid(child); *static_cast<bool*>(flag) = true; }, &done);
    // True means that the command has ended; whether the click arrived shows only in the messages
    // the caller collects.
    return WaitUntil([&] { return done; });
}

class CXEmbedTrayIconTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
    void SetUp() override
    {
        // The tests read the posted messages themselves: the event loop must not deliver them.
        orv::Platform();
        CMessageQueue::Instance().SetWakeHandler(nullptr);
        // Starts each test with an empty queue, since the tests count messages exactly.
        CMessageQueue::Instance().Clear();
    }
    void TearDown() override
    {
        // The icon is removed before the queue is cleared, so messages posted on its removal are
        // swept away too.
        RemoveIcon();
        CMessageQueue::Instance().Clear();
    }

    // May be called twice, as when a test removes the icon itself and TearDown follows: the handle
    // is set to null after it is destroyed, and the result of the deletion is not looked at.
    void RemoveIcon()
    {
        NOTIFYICONDATAW nid;
        nid.hWnd = m_hFrame;
        nid.uID = kTrayId;
        Shell_NotifyIconW(NIM_DELETE, &nid);
        if (m_hIcon) DestroyIcon(m_hIcon);
        m_hIcon = nullptr;
    }

    // The loaded icon is kept in m_hIcon for RemoveIcon to destroy. There is room for one handle,
    // so remove the icon before adding it again.
    bool AddIcon()
    {
        NOTIFYICONDATAW nid;
        nid.hWnd = m_hFrame;
        nid.uID = kTrayId;
        nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        nid.uCallbackMessage = kTrayNotify;
        nid.hIcon = m_hIcon = LoadIconW(128);
        SetNotifyIconTip(nid, L"Trò chơi Ver 1.0.0.1");
        return Shell_NotifyIconW(NIM_ADD, &nid);
    }

    CGtkTray m_tray;
    // A made-up handle with no window behind it. It serves only to identify the owner and to be
    // compared with the hwnd of the posted messages.
    HWND m_hFrame = reinterpret_cast<HWND>(std::intptr_t(0x7000));
    HICON m_hIcon = nullptr;
};

} // namespace

TEST_F(CXEmbedTrayIconTest, TheIconIsShownWhileATrayManagerHasIt)
{
    {
        // No panel and no tray manager: nothing shows the icon.
        ASSERT_TRUE(AddIcon());
        // The mode tells which kind of icon was chosen, not that it is visible: it is XEmbed here
        // although no tray has docked it.
        ASSERT_TRUE(WaitUntil([&] { return m_tray.GetMode(m_hFrame, kTrayId) == CGtkTray::Mode::XEmbed; }));
        // Waits before a negative check, so that an icon which appears a little late would still
        // be noticed.
        Settle(100);
        EXPECT_FALSE(IsNotifyIconShown(m_hFrame, kTrayId));
        RemoveIcon();
    }
    int notices = 0;
    // A tray manager (the owner of the _NET_SYSTEM_TRAY_S0 selection) docks the icon.
    auto manager = std::make_unique<CTestTrayManager>();
    ASSERT_TRUE(manager->IsOwner());
    ASSERT_TRUE(AddIcon());
    ASSERT_TRUE(WaitUntil([&] { return IsNotifyIconShown(m_hFrame, kTrayId); }));
    EXPECT_EQ(manager->Docked(), 1);
    // The notice is waited for separately from the shown state. The counter is passed to every
    // poll and keeps its total, so it must be exactly 1 after docking.
    ASSERT_TRUE(WaitUntil([&] {
        DrainMessages(&notices);
        return notices == 1;
    }));
    // ... and quits.
    manager.reset();
    ASSERT_TRUE(WaitUntil([&] { return !IsNotifyIconShown(m_hFrame, kTrayId); }));
    // The total goes on from 1, so 2 means one more notice for the loss of the tray.
    ASSERT_TRUE(WaitUntil([&] {
        DrainMessages(&notices);
        return notices == 2;
    })) << notices;
}

TEST_F(CXEmbedTrayIconTest, ClicksOnTheEmbeddedIconReachTheOwner)
{
    CTestTrayManager manager;
    ASSERT_TRUE(manager.IsOwner());
    ASSERT_TRUE(AddIcon());
    ASSERT_TRUE(WaitUntil([&] { return m_tray.GetMode(m_hFrame, kTrayId) == CGtkTray::Mode::XEmbed; }));
    const CXEmbedTrayIcon* icon = m_tray.GetXEmbedIcon(m_hFrame, kTrayId);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return icon->IsEmbedded(); }));
    EXPECT_EQ(manager.Docked(), 1);
    RECT area;
    // An embedded icon may not have its place yet. The click needs a real area on the screen, so
    // this waits for one that is not empty and has no negative corner.
    ASSERT_TRUE(WaitUntil([&] { return icon->GetScreenArea(area) && !area.IsEmpty() && area.left >= 0 && area.top >= 0; }));
    Settle(100);
    if (const char* shot = g_getenv("ORVESSA_TRAY_SHOT")) {
        const std::string command = std::string("import -window root ") + shot;
        g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, nullptr);
    }

    struct Case { int button; UINT mouse; };
    // X numbers the buttons 1 for left and 3 for right; 2 would be the middle one.
    const Case cases[] = {{1, WM_LBUTTONDOWN}, {3, WM_RBUTTONDOWN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Aims at the middle: an area from 0 to 24 gives 12.
        ASSERT_TRUE(ClickAt((area.left + area.right) / 2, (area.top + area.bottom) / 2, c.button));
        std::vector<MSG> messages;
        ASSERT_TRUE(WaitUntil([&] {
            auto more = DrainMessages();
            messages.insert(messages.end(), more.begin(), more.end());
            return !messages.empty();
        }));
        // A second drain after a pause catches late messages, so a click that produced two would
        // fail the count below.
        Settle(50);
        auto rest = DrainMessages();
        messages.insert(messages.end(), rest.begin(), rest.end());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].hwnd, m_hFrame);
        EXPECT_EQ(messages[0].message, kTrayNotify);
        EXPECT_EQ(messages[0].wParam, WPARAM(kTrayId));
        // The whole lParam is the mouse message, and wParam carries the icon's id.
        EXPECT_EQ(messages[0].lParam, LPARAM(c.mouse));
    }
}
