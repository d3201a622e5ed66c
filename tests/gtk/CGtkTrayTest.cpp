// The GTK tray on a private session bus: a StatusNotifierWatcher of the
// test's own plays the panel.
#include <gtest/gtest.h>

#include "framework/Platform.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "framework/core/MessageQueue.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/shell/TrayIcon.h"
#include "framework/gtk/CGtkPopupMenu.h"
#include "framework/gtk/CGtkTray.h"
#include "tests/gtk/TrayTestSupport.h"

using namespace orv;
using namespace orv::test;

namespace {

// WM_USER is 0x0400, so this is 0x0464, the number the click test checks literally.
constexpr UINT kTrayNotify = WM_USER + 100;
constexpr UINT kTrayId = 200;
constexpr const char* kItemIface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuIface = "com.canonical.dbusmenu";

// Adds an icon through the Shell_NotifyIconW interface, looks at it from the panel's side over
// D-Bus, and reads the owner's messages straight from the queue. The icon's state is asked of
// m_tray, which is new for each test.
class CGtkTrayTest : public ::testing::Test {
protected:
    // gtk_init_check reports a missing display instead of ending the process, so the suite fails
    // with an assertion.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    void SetUp() override
    {
        // The tests read the posted messages themselves: the event loop must not deliver them.
        orv::Platform();
        // Without a wake handler, posted messages stay in the queue until DrainMessages takes them
        // out.
        CMessageQueue::Instance().SetWakeHandler(nullptr);
        CMessageQueue::Instance().Clear();
        // Static, so the owner handle differs from test to test: 0x5010, then 0x5020. It is no
        // real window, just a value to recognise in messages.
        static std::intptr_t s_nextOwner = 0x5000;
        m_hFrame = reinterpret_cast<HWND>(s_nextOwner += 0x10);
    }

    void TearDown() override
    {
        // The icon leaves the tray before its HICON is destroyed. m_tray is still alive here,
        // since members are destroyed after TearDown.
        RemoveIcon();
        for (HICON icon : m_icons) DestroyIcon(icon);
        CMessageQueue::Instance().Clear();
        ResetResourceOverrides();
    }

    bool AddIcon(const CString& tip = L"Trò chơi Ver 1.0.0.1")
    {
        NOTIFYICONDATAW nid;
        nid.hWnd = m_hFrame;
        nid.uID = kTrayId;
        // The flags say which fields are filled in; the later tip change sets NIF_TIP alone.
        nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        nid.uCallbackMessage = kTrayNotify;
        nid.hIcon = LoadIconW(128);
        // Kept before the add is tried, so TearDown frees the icon even if the add fails.
        m_icons.push_back(nid.hIcon);
        SetNotifyIconTip(nid, tip);
        m_bAdded = Shell_NotifyIconW(NIM_ADD, &nid);
        return m_bAdded;
    }

    void RemoveIcon()
    {
        // Lets a test remove the icon itself and TearDown call this again without a second
        // NIM_DELETE.
        if (!m_bAdded) return;
        NOTIFYICONDATAW nid;
        // Window and id together name the icon, so no flags or other fields are needed to delete
        // it.
        nid.hWnd = m_hFrame;
        nid.uID = kTrayId;
        Shell_NotifyIconW(NIM_DELETE, &nid);
        m_bAdded = false;
    }

    CGtkTray::Mode Mode() const { return m_tray.GetMode(m_hFrame, kTrayId); }
    const CStatusNotifierItem* Item() const { return m_tray.GetStatusNotifierItem(m_hFrame, kTrayId); }
    // Looked up afresh on each call, and empty when there is no item, as after a removal.
    std::string Service() const { return Item() ? Item()->ServiceName() : std::string(); }

    // Adds the icon while `watcher` runs and waits until it has registered.
    void AddRegisteredIcon(CTestWatcher& watcher, const CString& tip = L"Trò chơi Ver 1.0.0.1")
    {
        ASSERT_TRUE(watcher.IsOwned());
        ASSERT_TRUE(AddIcon(tip));
        // Both sides are awaited, because the watcher can have the name on its list before the
        // tray has taken in the answer and switched its mode.
        ASSERT_TRUE(WaitUntil([&] { return !watcher.Services().empty() && Mode() == CGtkTray::Mode::StatusNotifier; }));
    }

    CGtkTray m_tray;
    HWND m_hFrame = nullptr;
    bool m_bAdded = false;
    // Owned by the test until TearDown; the last entry is the icon added most recently.
    std::vector<HICON> m_icons;
};

} // namespace

TEST_F(CGtkTrayTest, RegistersWithTheWatcherUnderItsOwnName)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    ASSERT_EQ(watcher.Services().size(), 1u);
    const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
    // A search limited to position 0 is a starts-with test. The part after the process id is left
    // open here and checked through WellKnownName below.
    EXPECT_EQ(watcher.Services()[0].rfind(prefix, 0), 0u) << watcher.Services()[0];
    EXPECT_EQ(watcher.Services()[0], Item()->WellKnownName());
    // One icon, not two: no XEmbed copy was made while the watcher answered.
    EXPECT_EQ(m_tray.GetXEmbedIcon(m_hFrame, kTrayId), nullptr);
    EXPECT_TRUE(IsNotifyIconShown(m_hFrame, kTrayId));
}

TEST_F(CGtkTrayTest, PanelClicksReachTheOwner)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    struct Case { const char* method; UINT mouse; };
    const Case cases[] = {
        {"Activate", WM_LBUTTONDOWN},
        {"SecondaryActivate", WM_LBUTTONDOWN},
        {"ContextMenu", WM_RBUTTONDOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        CallResult r;
        // The two numbers are the pointer position the panel passes along. They do not show up in
        // the message, which carries the icon id and a mouse message.
        Call(watcher.Bus(), Service(), "/StatusNotifierItem", kItemIface, c.method, g_variant_new("(ii)", 10, 20), r);
        EXPECT_TRUE(r.reply) << r.error;
        const auto messages = DrainMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].hwnd, m_hFrame);
        EXPECT_EQ(messages[0].message, 0x0464u);
        EXPECT_EQ(messages[0].wParam, WPARAM(kTrayId));
        EXPECT_EQ(messages[0].lParam, LPARAM(c.mouse));
    }
    CallResult scroll;
    Call(watcher.Bus(), Service(), "/StatusNotifierItem", kItemIface, "Scroll", g_variant_new("(is)", 1, "vertical"), scroll);
    // Scrolling gets a normal reply, so the panel sees no error, but the owner is told nothing.
    EXPECT_TRUE(scroll.reply) << scroll.error;
    EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(CGtkTrayTest, PropertiesDescribeTheIcon)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    struct Case { const char* name; const char* expected; };
    const Case strings[] = {{"Category", "ApplicationStatus"}, {"Status", "Active"}, {"Title", "Trò chơi Ver 1.0.0.1"}};
    for (const auto& c : strings) {
        SCOPED_TRACE(c.name);
        GVariant* value = GetProperty(watcher.Bus(), Service(), kItemIface, c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(g_variant_get_string(value, nullptr), c.expected);
        // The value returned by GetProperty is the test's to release; the string compared above
        // lives inside it.
        g_variant_unref(value);
    }
    GVariant* isMenu = GetProperty(watcher.Bus(), Service(), kItemIface, "ItemIsMenu");
    ASSERT_NE(isMenu, nullptr);
    // False tells the panel that a plain click should call Activate and not just open the menu.
    EXPECT_FALSE(g_variant_get_boolean(isMenu));
    g_variant_unref(isMenu);

    GVariant* menu = GetProperty(watcher.Bus(), Service(), kItemIface, "Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(g_variant_is_of_type(menu, G_VARIANT_TYPE_OBJECT_PATH));
    EXPECT_STREQ(g_variant_get_string(menu, nullptr), "/MenuBar");
    g_variant_unref(menu);

    GVariant* tip = GetProperty(watcher.Bus(), Service(), kItemIface, "ToolTip");
    ASSERT_NE(tip, nullptr);
    const char* title = nullptr;
    // The title is the third field; the null pointers skip the others. With &s the string is
    // borrowed from tip, so it has to be compared before the unref.
    g_variant_get(tip, "(&sa(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
    EXPECT_STREQ(title, "Trò chơi Ver 1.0.0.1");
    g_variant_unref(tip);
}

TEST_F(CGtkTrayTest, IconPixmapsAreNetworkOrderArgbInSeveralSizes)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    GVariant* pixmaps = GetProperty(watcher.Bus(), Service(), kItemIface, "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    ASSERT_GE(g_variant_n_children(pixmaps), 2u);
    std::vector<int> widths;
    for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
        gint32 w = 0;
        gint32 h = 0;
        GVariant* bytes = nullptr;
        // The @ form hands out a new reference to the byte array, released at the end of the pass.
        // The data pointer below points into it and is valid until then.
        g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, &bytes);
        gsize n = 0;
        const auto* data = static_cast<const unsigned char*>(g_variant_get_fixed_array(bytes, &n, 1));
        // Four bytes a pixel with no row padding: a 16 x 16 frame has to be 1024 bytes long.
        EXPECT_EQ(n, gsize(w) * gsize(h) * 4);
        widths.push_back(w);
        // Whatever icon the build carries, its frames are those of LoadIconW, byte for byte.
        const CIcon* icon = CIcon::FromHandle(m_icons.back());
        // The best frame for a width the panel was given must have exactly that width; a near
        // match would mean the picture had been scaled or made up.
        const IconFrame* frame = icon->BestFrame(w);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, w);
        EXPECT_TRUE(std::equal(frame->argb.begin(), frame->argb.end(), data));
        g_variant_unref(bytes);
    }
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
    g_variant_unref(pixmaps);
}

TEST_F(CGtkTrayTest, TipChangesReachThePanel)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    // Subscribed after the registration, so the count starts with the change made below.
    CSignalLog signals(watcher.Bus(), kItemIface);
    NOTIFYICONDATAW nid;
    nid.hWnd = m_hFrame;
    nid.uID = kTrayId;
    nid.uFlags = NIF_TIP;
    // 300 characters are cut to 127, as the tip field holds 128 with its terminator. In UTF-8 this
    // letter takes two bytes, 254 in all, so the text is widened before the comparison to count
    // characters.
    SetNotifyIconTip(nid, CString(300, L'ơ'));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    EXPECT_TRUE(WaitUntil([&] { return signals.Count("NewToolTip") == 1; }));
    GVariant* tip = GetProperty(watcher.Bus(), Service(), kItemIface, "ToolTip");
    ASSERT_NE(tip, nullptr);
    const char* title = nullptr;
    g_variant_get(tip, "(&sa(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
    EXPECT_EQ(Utf8ToWide(title), CString(127, L'ơ'));
    g_variant_unref(tip);
}

TEST_F(CGtkTrayTest, ExportedMenuCarriesTheTrayMenu)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    CSignalLog signals(watcher.Bus(), kMenuIface);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    // The loaded resource is a bar; the popup to export is its first submenu.
    ASSERT_TRUE(SetNotifyIconMenu(m_hFrame, kTrayId, *menu.GetSubMenu(0)));
    EXPECT_TRUE(WaitUntil([&] { return signals.Count("LayoutUpdated") == 1; }));

    CallResult r;
    // Parent 0 is the root, depth -1 asks for the whole tree, and the empty name list asks for all
    // properties.
    Call(watcher.Bus(), Service(), "/MenuBar", kMenuIface, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), r);
    ASSERT_TRUE(r.reply) << r.error;
    guint32 revision = 0;
    GVariant* root = nullptr;
    // Parts taken with @ are new references, which is why root, its properties and its children
    // are released one by one further down.
    g_variant_get(r.reply, "(u@(ia{sv}av))", &revision, &root);
    gint32 rootId = -1;
    GVariant* rootProps = nullptr;
    GVariant* children = nullptr;
    g_variant_get(root, "(i@a{sv}@av)", &rootId, &rootProps, &children);
    EXPECT_EQ(rootId, 0);
    const char* display = nullptr;
    // This property is what tells a panel that the root has entries to open.
    EXPECT_TRUE(g_variant_lookup(rootProps, "children-display", "&s", &display));
    EXPECT_STREQ(display, "submenu");
    ASSERT_EQ(g_variant_n_children(children), 3u);

    struct Expected { gint32 id; const char* label; const char* type; };
    // An id of -1 accepts whatever id the separator was given. A null label or type means that the
    // property must be missing, not empty.
    const Expected expected[] = {{201, "Hiển thị giao diện chính", nullptr}, {-1, nullptr, "separator"}, {57665, "Thoát", nullptr}};
    std::vector<gint32> ids;
    for (gsize i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GVariant* child = g_variant_get_child_value(children, i);
        // The children come as an array of variants, so each has to be unwrapped before its id,
        // properties and own children can be read.
        GVariant* layout = g_variant_get_variant(child);
        gint32 id = 0;
        GVariant* props = nullptr;
        GVariant* grand = nullptr;
        g_variant_get(layout, "(i@a{sv}@av)", &id, &props, &grand);
        ids.push_back(id);
        if (expected[i].id >= 0) {
            EXPECT_EQ(id, expected[i].id);
        }
        const char* label = nullptr;
        const char* type = nullptr;
        // The lookup returns whether the property exists, which is compared with whether one is
        // expected. On a miss the pointer stays null, so the text is compared only in the guarded
        // lines below.
        EXPECT_EQ(g_variant_lookup(props, "label", "&s", &label), expected[i].label != nullptr);
        EXPECT_EQ(g_variant_lookup(props, "type", "&s", &type), expected[i].type != nullptr);
        if (expected[i].label) {
            EXPECT_STREQ(label, expected[i].label);
        }
        if (expected[i].type) {
            EXPECT_STREQ(type, expected[i].type);
        }
        EXPECT_EQ(g_variant_n_children(grand), 0u);
        g_variant_unref(grand);
        g_variant_unref(props);
        g_variant_unref(layout);
        g_variant_unref(child);
    }
    EXPECT_NE(ids[1], 0); // the separator does not take the root's id
    g_variant_unref(children);
    g_variant_unref(rootProps);
    g_variant_unref(root);

    // Only the asked-for properties come back.
    CallResult group;
    const gint32 wanted[] = {201};
    // The ^as format reads names up to a null pointer, so the array has to end with one.
    const char* names[] = {"label", nullptr};
    Call(watcher.Bus(), Service(), "/MenuBar", kMenuIface, "GetGroupProperties",
         g_variant_new("(@ai^as)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, wanted, 1, sizeof(gint32)), names), group);
    ASSERT_TRUE(group.reply) << group.error;
    GVariant* list = g_variant_get_child_value(group.reply, 0);
    ASSERT_EQ(g_variant_n_children(list), 1u);
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get_child(list, 0, "(i@a{sv})", &id, &props);
    EXPECT_EQ(id, 201);
    // The same item also has to be known by its id, yet the one requested property is the whole
    // answer.
    EXPECT_EQ(g_variant_n_children(props), 1u);
    g_variant_unref(props);
    g_variant_unref(list);
}

TEST_F(CGtkTrayTest, MenuClicksArriveAsCommands)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    ASSERT_TRUE(SetNotifyIconMenu(m_hFrame, kTrayId, *menu.GetSubMenu(0)));
    // Gives the work set off by the new menu time to finish, then empties the queue, so the
    // messages counted below come from the events.
    Settle(50);
    DrainMessages();

    // A command of 0 stands for no message. Hovering and opening are accepted without one, while
    // an unknown id gets an error reply.
    struct Case { gint32 id; const char* event; bool ok; UINT command; };
    const Case cases[] = {
        {57665, "clicked", true, ID_APP_EXIT},
        {201, "clicked", true, 201},
        {201, "hovered", true, 0},
        {0, "opened", true, 0},
        {4242, "clicked", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.event);
        CallResult r;
        Call(watcher.Bus(), Service(), "/MenuBar", kMenuIface, "Event",
             g_variant_new("(isvu)", c.id, c.event, g_variant_new_int32(0), 0u), r);
        EXPECT_EQ(r.reply != nullptr, c.ok) << r.error;
        const auto messages = DrainMessages();
        if (c.command) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].hwnd, m_hFrame);
            EXPECT_EQ(messages[0].message, WM_COMMAND);
            EXPECT_EQ(messages[0].wParam, WPARAM(c.command));
            // A zero lParam is what marks a menu command; a button's WM_COMMAND carries its window
            // handle there.
            EXPECT_EQ(messages[0].lParam, 0);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(CGtkTrayTest, WithoutWatcherTheIconFallsBackAndRegistersWhenOneAppears)
{
    // The add succeeds with no panel present; the fallback is chosen afterwards, hence the wait.
    ASSERT_TRUE(AddIcon());
    // No panel on the bus: the XEmbed icon stands in (no tray manager runs
    // on this X server either, so it stays unembedded).
    ASSERT_TRUE(WaitUntil([&] { return Mode() == CGtkTray::Mode::XEmbed; }));
    const CXEmbedTrayIcon* xembed = m_tray.GetXEmbedIcon(m_hFrame, kTrayId);
    ASSERT_NE(xembed, nullptr);
    EXPECT_FALSE(xembed->IsEmbedded());

    {
        // The inner scope ends this watcher before the restarted one asks for the same bus name.
        CTestWatcher watcher;
        // No second NIM_ADD is made: the watcher's appearance alone must bring the registration.
        ASSERT_TRUE(WaitUntil([&] { return watcher.Services().size() == 1 && Mode() == CGtkTray::Mode::StatusNotifier; }));
        // The XEmbed icon is hidden but kept, so it can be looked up here and shown again when the
        // panel goes.
        EXPECT_FALSE(m_tray.GetXEmbedIcon(m_hFrame, kTrayId)->IsVisible());
        EXPECT_EQ(watcher.Services()[0], Service());
        watcher.Stop();
        // The panel went away: back to the XEmbed icon.
        ASSERT_TRUE(WaitUntil([&] { return Mode() == CGtkTray::Mode::XEmbed; }));
    }

    // A restarted panel gets the icon again.
    CTestWatcher restarted;
    ASSERT_TRUE(WaitUntil([&] { return restarted.Services().size() == 1 && Mode() == CGtkTray::Mode::StatusNotifier; }));
    CallResult r;
    // Shows that the item registered a second time still leads to the same owner.
    Call(restarted.Bus(), Service(), "/StatusNotifierItem", kItemIface, "Activate", g_variant_new("(ii)", 0, 0), r);
    const auto messages = DrainMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].lParam, LPARAM(WM_LBUTTONDOWN));
}

TEST_F(CGtkTrayTest, TheIconIsShownOnlyWhileTheWatcherHasAHost)
{
    // The watcher starts without a host: it accepts registrations, but nothing displays them.
    CTestWatcher watcher(false);
    ASSERT_TRUE(watcher.IsOwned());
    ASSERT_TRUE(AddIcon());
    // Registered with a watcher that nothing draws from: not shown, and the
    // XEmbed icon stands in (no tray manager takes it on this X server).
    ASSERT_TRUE(WaitUntil([&] { return watcher.Services().size() == 1 && Mode() == CGtkTray::Mode::XEmbed; }));
    // A notice that should not come cannot be waited for, so time is allowed for it to arrive
    // before the count is checked.
    Settle();
    EXPECT_FALSE(IsNotifyIconShown(m_hFrame, kTrayId));
    EXPECT_FALSE(IsAnyNotifyIconShown());
    // DrainMessages adds to this count and it is not reset in between: 0 while hidden, 1 once
    // shown, 2 when the host goes, and 4 after the icon has come back and gone again.
    int notices = 0;
    DrainMessages(&notices);
    EXPECT_EQ(notices, 0);

    // A panel's host comes: shown, and the owner hears of it.
    watcher.SetHost(true);
    ASSERT_TRUE(WaitUntil([&] { return IsNotifyIconShown(m_hFrame, kTrayId); }));
    EXPECT_TRUE(IsAnyNotifyIconShown());
    EXPECT_EQ(Mode(), CGtkTray::Mode::StatusNotifier);
    EXPECT_FALSE(m_tray.GetXEmbedIcon(m_hFrame, kTrayId)->IsVisible());
    auto messages = DrainMessages(&notices);
    EXPECT_EQ(notices, 1);
    // Notices are counted apart from the returned list, so an empty list here means that nothing
    // else was posted.
    EXPECT_TRUE(messages.empty());

    // The host goes, the watcher stays.
    watcher.SetHost(false);
    ASSERT_TRUE(WaitUntil([&] { return !IsNotifyIconShown(m_hFrame, kTrayId); }));
    EXPECT_EQ(Mode(), CGtkTray::Mode::XEmbed);
    DrainMessages(&notices);
    EXPECT_EQ(notices, 2);

    // Back again, then the whole panel quits.
    watcher.SetHost(true);
    ASSERT_TRUE(WaitUntil([&] { return IsNotifyIconShown(m_hFrame, kTrayId); }));
    watcher.Stop();
    // The fourth change comes from the watcher's name vanishing, not from a host signal, and must
    // be reported just the same.
    ASSERT_TRUE(WaitUntil([&] { return !IsNotifyIconShown(m_hFrame, kTrayId); }));
    DrainMessages(&notices);
    EXPECT_EQ(notices, 4);
}

TEST_F(CGtkTrayTest, RemovingTheIconGivesUpItsName)
{
    CTestWatcher watcher;
    AddRegisteredIcon(watcher);
    // Copied before the removal, because Service() has no item to ask afterwards.
    const std::string name = Service();
    // Asks the bus daemon and not the tray, so the answer is independent of the tray's own
    // records. A failed call counts as not owned; the check before the removal shows that the
    // question does work.
    auto hasOwner = [&] {
        CallResult r;
        Call(watcher.Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
             g_variant_new("(s)", name.c_str()), r);
        gboolean owned = FALSE;
        if (r.reply) g_variant_get(r.reply, "(b)", &owned);
        return bool(owned);
    };
    EXPECT_TRUE(hasOwner());
    RemoveIcon();
    // The mode changes within the removal call, while the bus gives up the name a little later and
    // has to be polled.
    EXPECT_EQ(Mode(), CGtkTray::Mode::Absent);
    EXPECT_TRUE(WaitUntil([&] { return !hasOwner(); }));

    CallResult r;
    Call(watcher.Bus(), name, "/StatusNotifierItem", kItemIface, "Activate", g_variant_new("(ii)", 0, 0), r);
    EXPECT_EQ(r.reply, nullptr);
    EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(CGtkTrayTest, PopupMenuReturnsTheChosenCommand)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    CMenu* tray = menu.GetSubMenu(0);
    // The user picks with the keyboard once the menu is on screen; the
    // separator is skipped, Escape dismisses.
    struct Case { const char* keys; BOOL expected; };
    // The first Down selects the top entry. The second has to pass over the separator to reach the
    // exit command, and Escape gives 0.
    const Case cases[] = {{"Down Return", 201}, {"Down Down Return", BOOL(ID_APP_EXIT)}, {"Escape", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        struct Pick {
            std::string command;
            bool sent = false;
            std::vector<std::string> labels;
        } pick;
        pick.command = std::string("xdotool key ") + c.keys;
        // TrackPopupMenu does not return until the menu is answered, so the keys have to come from
        // a timer that runs in the loop it keeps going. GLib takes a plain function here, so the
        // lambda captures nothing and gets pick through its data pointer.
        const guint source = g_timeout_add(20, [](void* data) -> gboolean {
            auto* p = static_cast<Pick*>(data);
            GtkMenu* popup = CGtkPopupMenu::Current();
            // Keys sent before the menu is on screen would miss it, so the timer tries again every
            // 20 ms.
            if (!popup || !gtk_widget_get_mapped(GTK_WIDGET(popup))) return G_SOURCE_CONTINUE;
            GList* items = gtk_container_get_children(GTK_CONTAINER(popup));
            for (GList* i = items; i; i = i->next) {
                const char* label = GTK_IS_SEPARATOR_MENU_ITEM(i->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(i->data));
                // The labels are copied now, because the menu is gone by the time they are
                // compared.
                p->labels.push_back(label ? label : "");
            }
            // Frees the list cells alone; the items still belong to the menu.
            g_list_free(items);
            // Started without waiting: the loop has to go on running to receive the keys that the
            // command sends.
            p->sent = g_spawn_command_line_async(p->command.c_str(), nullptr);
            return G_SOURCE_REMOVE;
        }, &pick);
        // With TPM_RETURNCMD the choice is the return value and no WM_COMMAND is posted, which the
        // empty queue at the end confirms.
        const BOOL answer = tray->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 0, 0, m_hFrame);
        // If the menu ended before the timer found it, the timer is still running with a pointer
        // to pick, which goes out of scope with this pass.
        if (!pick.sent) g_source_remove(source);
        ASSERT_TRUE(pick.sent);
        EXPECT_EQ(pick.labels, (std::vector<std::string> {"Hiển thị giao diện chính", "-", "Thoát"}));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(CGtkPopupMenu::Current(), nullptr);
    }
    EXPECT_TRUE(DrainMessages().empty());
}
