#include "framework/gtk/CGtkPlatform.h"

#include <gtk/gtk.h>

#include "framework/window/CWnd.h"
#include "framework/draw/Icon.h"
#include "framework/shell/MessageBox.h"
#include "framework/core/Text.h"
#include "framework/system/BusName.h"
#include "framework/gtk/CGtkNativeWindow.h"
#include "framework/gtk/CGtkTray.h"
#include "framework/gtk/GtkShell.h"
#include "framework/gtk/WebKitBrowserControl.h"

namespace orv {

std::unique_ptr<IPlatform> CreatePlatform() { return std::make_unique<gtk::CGtkPlatform>(); }

bool InitBackEnd(int& argc, char**& argv)
{
    // The skinned windows place themselves and their page pop-up at screen
    // positions, which Wayland does not let a client do: prefer X11 (XWayland
    // on a Wayland desktop) and fall back to whatever the desktop offers.
    gdk_set_allowed_backends("x11,*");
    // The back-end choice above has to come before this call, which opens the display. On failure
    // it returns false instead of ending the process, and none of the handlers below is installed.
    if (!gtk_init_check(&argc, &argv)) return false;
    SetMessageBoxHandler(&gtk::CGtkPlatform::MessageBox);
    gtk::InstallUrlOpener();
    gtk::InstallLauncherMarker();
    // The tray back end lives as long as the process: icons are removed by
    // their owners before exit, and GLib may be gone by static destruction.
    static CGtkTray* s_tray = new CGtkTray;
    (void)s_tray;
    Platform();
    return true;
}

} // namespace orv

namespace orv::gtk {

namespace {

// The cast relies on the owner having been made by CreateNativeWindow. A null or hidden owner
// gives null, so the dialog is then shown without a parent instead of being tied to a window that
// is not on screen.
GtkWindow* OwnerWindow(INativeWindow* owner)
{
    auto* native = static_cast<CGtkNativeWindow*>(owner);
    if (!native || !gtk_widget_get_visible(GTK_WIDGET(native->Window()))) return nullptr;
    return native->Window();
}

// A handle may name a child control, so the search goes up to its top-level parent, whose native
// window is the one GTK can attach a dialog to.
GtkWindow* OwnerWindow(HWND owner)
{
    CWnd* wnd = CWnd::FromHandle(owner);
    if (!wnd) return nullptr;
    return OwnerWindow(wnd->GetTopLevelParent()->GetNativeWindow());
}

// Returns a new reference that the caller must unref, or null when there is no icon or its PNG
// data cannot be decoded.
GdkPixbuf* IconPixbuf(UINT id, int wanted)
{
    if (!id) return nullptr;
    auto images = GetIconImages(LoadIconResource(id));
    const IconImage* best = nullptr;
    // Moves on to a larger image only while the current one is too small. For a wanted size of 32
    // and images of 16, 24, 48 and 256 it goes 16, 24, 48 and stops there, since 48 is enough. If
    // all are smaller, the largest wins and is scaled up.
    for (const auto& image : images)
        if (!best || (best->size < wanted && image.size > best->size)) best = &image;
    if (!best) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, best->png.data(), best->png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        // The loader owns this pixbuf; the scaled copy is a separate object, which is why the
        // loader can be released before returning.
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) pixbuf = gdk_pixbuf_scale_simple(pixbuf, wanted, wanted, GDK_INTERP_BILINEAR);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

CGtkPlatform::~CGtkPlatform()
{
    // Removing a source also runs its destroy notify, which deletes the Timer. The sources and the
    // network monitor belong to the process, so left in place they would call into a destroyed
    // platform.
    for (auto& t : m_timers) g_source_remove(t.second);
    if (m_networkHandler) g_signal_handler_disconnect(g_network_monitor_get_default(), m_networkHandler);
}

std::unique_ptr<INativeWindow> CGtkPlatform::CreateNativeWindow(const NativeWindowParams& params,
                                                                INativeWindowDelegate* delegate)
{
    if (!gdk_display_get_default()) return nullptr;
    return std::make_unique<CGtkNativeWindow>(params, delegate);
}

// The monotonic clock counts microseconds and ignores changes to the system time, so differences
// between two readings stay valid.
std::uint64_t CGtkPlatform::NowMs() { return std::uint64_t(g_get_monotonic_time() / 1000); }

gboolean CGtkPlatform::OnTimer(gpointer data)
{
    auto* timer = static_cast<Timer*>(data);
    // Stopping the timer removes its source and may delete the Timer at once, and with it the
    // function being run. The local copy keeps that function and its captures alive until it
    // returns.
    auto callback = timer->callback;  // the timer may be stopped inside
    callback();
    return G_SOURCE_CONTINUE;
}

// The returned id comes from a counter of its own and is not the GLib source id; m_timers links
// the two. A period of 0 is raised to 1 ms. GLib owns the Timer from here on and deletes it when
// the source is removed.
unsigned CGtkPlatform::StartTimer(unsigned periodMs, std::function<void()> callback)
{
    unsigned id = m_nextTimer++;
    auto* timer = new Timer{this, id, std::move(callback)};
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, std::max(1u, periodMs), OnTimer, timer,
                                      [](gpointer data) { delete static_cast<Timer*>(data); });
    m_timers[id] = source;
    return id;
}

void CGtkPlatform::StopTimer(unsigned id)
{
    auto it = m_timers.find(id);
    // An unknown or already stopped id is ignored, and g_source_remove is not called with a source
    // that is gone.
    if (it == m_timers.end()) return;
    g_source_remove(it->second);
    m_timers.erase(it);
}

gboolean CGtkPlatform::OnWake(gpointer data)
{
    // The flag is cleared before the work is done. A Wake that comes during ProcessPendingWork
    // then adds a new idle source; cleared afterwards, that request would be swallowed and its
    // message left waiting.
    static_cast<CGtkPlatform*>(data)->m_wakePending = false;
    ProcessPendingWork();
    return G_SOURCE_REMOVE;
}

void CGtkPlatform::Wake()
{
    // Any thread: an idle source on the default context, which wakes its loop.
    if (!m_wakePending.exchange(true)) g_idle_add_full(G_PRIORITY_DEFAULT, OnWake, this, nullptr);
}

// A quit that was asked for before the loop began is used up here: this call returns at once and
// the next one runs normally.
void CGtkPlatform::RunLoop()
{
    if (m_quitEarly) {
        m_quitEarly = false;
        return;
    }
    gtk_main();
}

// The nested loop of a dialog is not counted by gtk_main_level. With no gtk_main running the
// request is therefore remembered for RunLoop, and with one running under an open dialog, gtk_main
// returns only after the dialog has ended.
void CGtkPlatform::QuitLoop()
{
    if (gtk_main_level() > 0) gtk_main_quit();
    else m_quitEarly = true;
}

RECT CGtkPlatform::GetPrimaryWorkArea()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display need not name a primary monitor; the first one is used then. With no monitor at
    // all the result is an empty rectangle.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // GDK gives a position and a size, RECT wants edges. An area at (0, 27) of 1920 by 1053
    // becomes {0, 27, 1920, 1080}.
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

POINT CGtkPlatform::GetCursorPos()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
    return {x, y};
}

unsigned CGtkPlatform::DoubleClickTimeMs()
{
    // This value stands when there are no settings to read, as without a display.
    gint ms = 400;
    if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-double-click-time", &ms, nullptr);
    return unsigned(ms);
}

void CGtkPlatform::SetAppID(const std::wstring& id)
{
    std::string name = WideToUtf8(id);
    // An empty id leaves the names as they are.
    if (name.empty()) return;
    // WM_CLASS of the windows made from now on, and the desktop's application id.
    g_set_prgname(name.c_str());
    gdk_set_program_class(name.c_str());
}

// Blocks in a nested main loop until the user answers. Closing the window or pressing Escape gives
// a response other than OK and so counts as IDCANCEL.
int CGtkPlatform::RunDialog(const DialogTemplate& dialog, INativeWindow* owner)
{
    GtkWidget* window = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(window), WideToUtf8(dialog.caption).c_str());
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    if (GtkWindow* parent = OwnerWindow(owner)) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    if (GdkPixbuf* icon = IconPixbuf(dialog.iconId, 32)) {
        GtkWidget* image = gtk_image_new_from_pixbuf(icon);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
        // The image widget holds its own reference, so the one from IconPixbuf is given back here.
        g_object_unref(icon);
    }
    GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    for (const auto& line : dialog.lines) {
        GtkWidget* label = gtk_label_new(WideToUtf8(line).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_box_pack_start(GTK_BOX(lines), label, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(row), lines, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), row, TRUE, TRUE, 0);
    gtk_dialog_add_button(GTK_DIALOG(window), WideToUtf8(dialog.okText).c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    gtk_widget_show_all(window);
    gint response = gtk_dialog_run(GTK_DIALOG(window));
    gtk_widget_destroy(window);
    return response == GTK_RESPONSE_OK ? IDOK : IDCANCEL;
}

bool CGtkPlatform::RegisterHotKey(int, UINT, UINT, std::function<void()>)
{
    // No desktop-wide key bindings from a GTK 3 client.
    return false;
}

void CGtkPlatform::UnregisterHotKey(int) {}

InstanceRole CGtkPlatform::ClaimInstance(const std::wstring& program, const std::wstring& player,
                                         const std::wstring& address,
                                         std::function<void(const std::wstring& address)> onLaterStart)
{
    // The player's client is the player's alone, and so is its web data.
    CWebKitBrowserControl::SetPlayer(player);
    // The bus name is built from both program and player, so the claim is made for that pair and
    // not for the program alone.
    return m_instance.Claim(ClientBusName(program, player), address, std::move(onLaterStart));
}

void CGtkPlatform::ReleaseInstance()
{
    m_instance.Release();
}

namespace {

// GTK 3 no longer draws the kind of a message box; the theme's picture of it
// goes beside the text, as the player knows it from other desktops.
void ShowKindPicture(GtkWidget* box, GtkMessageType kind)
{
    const char* name = nullptr;
    switch (kind) {
    case GTK_MESSAGE_QUESTION: name = "dialog-question"; break;
    case GTK_MESSAGE_ERROR: name = "dialog-error"; break;
    case GTK_MESSAGE_WARNING: name = "dialog-warning"; break;
    case GTK_MESSAGE_INFO: name = "dialog-information"; break;
    // A box without a kind gets no picture.
    default: return;
    }
    // Without this check a theme that lacks the icon would show its broken-image placeholder.
    if (!gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name)) return;
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    // GTK 3 marks the call below as deprecated; the macros silence that one warning.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
}

// A short text makes a narrow box, whose title bar the window manager then
// cuts ("Orves....0.0.1"): the box is kept as wide as the title in bold
// type and the bar's own icon and buttons beside it.
void FitTitle(GtkWidget* box, const std::string& title)
{
    // Pixels added to the measured title: a title 200 pixels wide gives a box of at least 360. The
    // size request is a minimum, so a longer message can still widen the box.
    constexpr int kTitleBarExtras = 160;
    PangoLayout* layout = gtk_widget_create_pango_layout(box, title.c_str());
    PangoFontDescription* font = pango_font_description_copy(pango_context_get_font_description(pango_layout_get_context(layout)));
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    pango_font_description_free(font);
    g_object_unref(layout);
    gtk_widget_set_size_request(box, width + kTitleBarExtras, -1);
}

} // namespace

bool CGtkPlatform::NetworkAvailable()
{
    return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

unsigned CGtkPlatform::WatchNetwork(std::function<void(bool available)> changed)
{
    // One signal handler serves all watchers. It is connected for the first of them, and
    // UnwatchNetwork disconnects it after the last.
    if (!m_networkHandler)
        m_networkHandler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                            G_CALLBACK(OnNetworkChanged), this);
    const unsigned id = m_nextNetworkWatcher++;
    m_networkWatchers[id] = std::move(changed);
    return id;
}

void CGtkPlatform::UnwatchNetwork(unsigned id)
{
    m_networkWatchers.erase(id);
    // The handler id has to go back to 0, or the next WatchNetwork would believe it is still
    // connected.
    if (m_networkWatchers.empty() && m_networkHandler) {
        g_signal_handler_disconnect(g_network_monitor_get_default(), m_networkHandler);
        m_networkHandler = 0;
    }
}

void CGtkPlatform::OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data)
{
    auto* self = static_cast<CGtkPlatform*>(data);
    // A copy: a watcher may unwatch meanwhile.
    const auto watchers = self->m_networkWatchers;
    // Walking the copy keeps the iteration valid, and the lookup in the live map skips a watcher
    // that an earlier callback removed. One added during the pass waits for the next change.
    for (const auto& [id, changed] : watchers)
        if (self->m_networkWatchers.count(id)) changed(available != FALSE);
}

int CGtkPlatform::MessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    GtkMessageType kind = GTK_MESSAGE_OTHER;
    switch (type & 0xF0) {
    case MB_ICONERROR: kind = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; break;
    case MB_ICONWARNING: kind = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: kind = GTK_MESSAGE_INFO; break;
    default: break;
    }
    bool asks = (type & 0xF) == MB_OKCANCEL;
    GtkWindow* parent = OwnerWindow(owner);
    // The text is data, never a format. The toolkit's own buttons carry its
    // translations: their labels follow the desktop's language.
    GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            kind, asks ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                            WideToUtf8(text).c_str());
    const std::string title = WideToUtf8(caption);
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    ShowKindPicture(box, kind);
    FitTitle(box, title);
    gtk_dialog_set_default_response(GTK_DIALOG(box),
                                    asks && (type & MB_DEFBUTTON2) ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
    if (type & MB_SYSTEMMODAL) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    // Without a window manager nobody gives the box the keys, nor gives them
    // back to the window that had them once it is gone: the client does, as
    // for its own windows.
    GtkWidget* had = nullptr;
    if (!CGtkNativeWindow::ScreenManaged(gtk_widget_get_screen(box))) {
        g_signal_connect(box, "map-event", G_CALLBACK(+[](GtkWidget* shown, GdkEvent*, gpointer) {
                             CGtkNativeWindow::FocusUnmanaged(shown);
                             return gboolean(FALSE);
                         }),
                         nullptr);
        if (GtkWindow* focused = CGtkNativeWindow::FocusedWindow()) {
            had = GTK_WIDGET(focused);
            g_object_add_weak_pointer(G_OBJECT(had), reinterpret_cast<gpointer*>(&had));
        }
    }
    gint response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    if (had) {
        g_object_remove_weak_pointer(G_OBJECT(had), reinterpret_cast<gpointer*>(&had));
        if (gtk_widget_get_visible(had)) CGtkNativeWindow::FocusUnmanaged(had);
    }
    if (!asks) return IDOK;
    return response == GTK_RESPONSE_OK ? IDOK : IDCANCEL;
}

std::unique_ptr<CBrowserControl> CGtkPlatform::CreateBrowserControl(IBrowserEvents& events,
                                                                const BrowserOptions& options)
{
    return std::make_unique<CWebKitBrowserControl>(events, options);
}

} // namespace orv::gtk
