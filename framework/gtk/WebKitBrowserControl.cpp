/*
 * Shows web pages in a WebKitGTK view for a host and reports navigation, titles and failures to
 * its IBrowserEvents. The constructor makes only the box, settings and content manager; EnsureView
 * adds the view when a load or a preparation first needs one. Navigate either plays an about: load
 * itself or hands the address to the engine, whose signals come back through the static handlers.
 * The flags m_preparing, m_failureShown, m_provisional and m_committed decide which of those
 * signals reach the host. Queued work carries m_alive, which the destructor sets to null, to learn
 * whether the control still exists.
 */
#include "framework/gtk/WebKitBrowserControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/Text.h"
#include "framework/gtk/CGtkNativeChild.h"
#include "framework/gtk/WebKitSupport.h"
#include "framework/web/WebEngine.h"

namespace orv {

using namespace webkit;

namespace {

// The living controls in order of creation, entered by the constructor and removed by the
// destructor, so a pointer found here is valid.
std::vector<CWebKitBrowserControl*> g_controls;

std::string& PlayerDataName()
{
    static std::string name;
    return name;
}

// The web engine's context of this client: the engine's default one (its
// folders named after the program) without a player; with one, folders of
// the player's own beside them, so that two players' clients, which run side
// by side, never share cookies, storage or caches. Null: the default.
WebKitWebContext* ClientContext()
{
    // Tested ahead of the static, so a call made before a player is set does not fix the context.
    // Once made, the context stays for the life of the process, and a later change of the name no
    // longer moves its folders. Program "orvessa" with player "Ann" gives the folder
    // "orvessa-Ann".
    if (PlayerDataName().empty()) return nullptr;
    static WebKitWebContext* context = [] {
        const std::string folder = std::string(g_get_prgname() ? g_get_prgname() : "orvessa") + "-" + PlayerDataName();
        gchar* data = g_build_filename(g_get_user_data_dir(), folder.c_str(), nullptr);
        gchar* cache = g_build_filename(g_get_user_cache_dir(), folder.c_str(), nullptr);
        WebKitWebsiteDataManager* manager =
            webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
        g_free(data);
        g_free(cache);
        WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
        // The context keeps its own reference to the manager.
        g_object_unref(manager);
        return made;
    }();
    return context;
}

} // namespace

// Has to run before the first view or cache request that needs ClientContext, since the folders
// are settled there once.
void CWebKitBrowserControl::SetPlayer(const std::wstring& player)
{
    std::string name;
    // Works on UTF-8 bytes: "a/b" becomes "a_b", so the name stays a single folder. The cast
    // matters where char is signed: bytes of non-ASCII letters would be negative, count as below
    // 0x20 and be replaced.
    for (char c : WideToUtf8(player)) name += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    PlayerDataName() = name;
}

int CWebKitBrowserControl::OpenPopups()
{
    return OpenPopupCount();
}

CWebKitBrowserControl::CWebKitBrowserControl(IBrowserEvents& events, const BrowserOptions& options)
    : m_events(events)
    , m_alive(std::make_shared<CWebKitBrowserControl*>(this))
    , m_watch([this](const CString& url) {
        // Goes round Navigate, so the generation and the flags stay as the navigation left them.
        // Without a view there is nothing to load into.
        if (m_view) LoadHostAddress(url);
    })
{
    // Each interface is optional. One the host does not offer leaves its member unset, and the
    // code that uses it falls back to the engine's own behaviour.
    if (options.host) {
        void* p = nullptr;
        if (options.host->QueryInterface(IID_IDocHostUIHandler, &p) == S_OK) m_uiHandler = static_cast<IDocHostUIHandler*>(p);
        p = nullptr;
        if (options.host->QueryInterface(IID_IDocHostShowUI, &p) == S_OK) m_showUI = static_cast<IDocHostShowUI*>(p);
        p = nullptr;
        if (options.host->QueryInterface(IID_IInternetSecurityManager, &p) == S_OK)
            m_security = static_cast<IInternetSecurityManager*>(p);
    }
    IDispatch* external = nullptr;
    if (m_uiHandler && m_uiHandler->GetExternal(&external) == S_OK && external) {
        m_external = external;
        m_externalMethods = external->GetMemberNames();
    }

    m_cancellable = g_cancellable_new();
    m_box = gtk_event_box_new();
    // Turns the floating reference of a new widget into the control's own, so the box outlives its
    // removal from any parent until the destructor lets it go.
    g_object_ref_sink(m_box);
    g_signal_connect(m_box, "draw", G_CALLBACK(OnDrawBlank), this);

    m_settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(m_settings, TRUE);
    if (!GetWebEngineFeatures().hardwareAcceleration)
        webkit_settings_set_hardware_acceleration_policy(m_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    EnableNavigationEvents(m_settings);
    m_content = webkit_user_content_manager_new();
    // Each signal is connected before its handler is registered, so no message can arrive with
    // nobody listening.
    g_signal_connect(m_content, "script-message-received::orvessaFrames", G_CALLBACK(OnFrameNote), this);
    webkit_user_content_manager_register_script_message_handler(m_content, "orvessaFrames");
    g_signal_connect(m_content, "script-message-received::orvessaRetry", G_CALLBACK(OnRetryNote), this);
    webkit_user_content_manager_register_script_message_handler(m_content, "orvessaRetry");
    if (m_external) {
        g_signal_connect(m_content, "script-message-with-reply-received::orvessaExternal", G_CALLBACK(OnExternalCall), this);
        webkit_user_content_manager_register_script_message_handler_with_reply(m_content, "orvessaExternal", nullptr);
    }
    std::string methods = "[";
    // Builds a JSON array for the page script. The text is longer than the opening bracket only
    // once a name is in, so the first name gets no comma and the later ones do; without an
    // external object the array stays empty.
    for (const CString& name : m_externalMethods) methods += (methods.size() > 1 ? "," : "") + JsonString(Utf8(name));
    methods += "]";
    std::string script = ReplaceAll(kPageScript, "@METHODS@", methods);
    script = ReplaceAll(script, "@MAX_ARGS@", std::to_string(kMaxExternalArguments));
    // Injected at document start and into all frames, so it runs before the scripts of the page or
    // frame itself.
    WebKitUserScript* userScript = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, userScript);
    webkit_user_script_unref(userScript);
    ApplyHostPolicy();
    g_controls.push_back(this);
}

// The order matters. The shared pointer is cleared first so that queued work finds the control
// gone, and the signal handlers are cut before the box is destroyed, since destroying widgets can
// still emit signals that would reach a half-destroyed object.
CWebKitBrowserControl::~CWebKitBrowserControl()
{
    *m_alive = nullptr;
    g_controls.erase(std::remove(g_controls.begin(), g_controls.end(), this), g_controls.end());
    g_cancellable_cancel(m_cancellable);
    // Decisions still waiting are refused and released here. Their timeouts go first, because one
    // that fired later would use a deleted Held.
    for (Held* held : m_held) {
        if (held->timeout) g_source_remove(held->timeout);
        webkit_policy_decision_ignore(held->decision);
        g_object_unref(held->decision);
        delete held;
    }
    m_held.clear();
    if (m_view) g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_content, this);
    g_signal_handlers_disconnect_by_data(m_box, this);
    // The box is the view's container, so destroying it takes the view down too; that is why
    // m_view is never released by itself. The unref after it gives back the reference sunk in the
    // constructor.
    gtk_widget_destroy(m_box);
    g_object_unref(m_box);
    g_object_unref(m_content);
    g_object_unref(m_settings);
    g_object_unref(m_cancellable);
}

// Hands out the box and not the view, so the host can place the control before any view exists and
// keeps the same widget once there is one.
std::unique_ptr<INativeChild> CWebKitBrowserControl::CreateNativeChild()
{
    return std::make_unique<gtk::CGtkNativeChild>(m_box);
}

// Called once, at the end of construction, so the host's answers are in the settings and content
// manager before a view is made from them.
void CWebKitBrowserControl::ApplyHostPolicy()
{
    if (m_uiHandler) {
        DOCHOSTUIINFO info;
        info.cbSize = DOCHOSTUIINFO_SIZE;
        if (m_uiHandler->GetHostInfo(&info) == S_OK && (info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO)) {
            WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
                kNoScrollBarsStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
            webkit_user_content_manager_add_style_sheet(m_content, sheet);
            webkit_user_style_sheet_unref(sheet);
        }
    }
    if (m_security) {
        // Starts as allowed, and a host that does not answer S_OK leaves the engine's setting
        // untouched. After S_OK, any value other than URLPOLICY_ALLOW switches scripts off.
        DWORD policy = URLPOLICY_ALLOW;
        if (m_security->ProcessUrlAction({}, URLACTION_SCRIPT_RUN, reinterpret_cast<BYTE*>(&policy), sizeof policy, nullptr,
                                         0, 0, 0) == S_OK)
            webkit_settings_set_enable_javascript(m_settings, policy == URLPOLICY_ALLOW);
    }
}

// Does nothing when the view exists, so callers may call it freely. The view is built on
// m_settings and m_content, so what the constructor put there holds from its first load.
void CWebKitBrowserControl::EnsureView()
{
    if (m_view) return;
    WebKitWebView* related = nullptr;
    // Any other control's view will do: the first took the client's context, and each later one
    // joins it through the view it is related to.
    for (CWebKitBrowserControl* other : g_controls)
        if (other != this && other->m_view) {
            related = other->m_view;
            break;
        }
    // A related view shares its context; the first one takes the client's.
    m_view = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                    m_settings, "user-content-manager", m_content, nullptr))
                     : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ClientContext(), "settings",
                                                    m_settings, "user-content-manager", m_content, nullptr));
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsFailed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(m_view, "notify::uri", G_CALLBACK(OnUri), this);
    g_signal_connect(m_view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(OnContextMenu), this);
    // A colour set before the view existed was only stored, so it is applied now.
    webkit_web_view_set_background_color(m_view, &m_background);
    gtk_container_add(GTK_CONTAINER(m_box), GTK_WIDGET(m_view));
    gtk_widget_show(GTK_WIDGET(m_view));
}

void CWebKitBrowserControl::SetBackgroundColor(COLORREF colour)
{
    // The channels go from 0..255 to 0..1, so 51 becomes 0.2. The value is kept because EnsureView
    // needs it if no view exists yet.
    m_background = {GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, 1};
    if (m_view) webkit_web_view_set_background_color(m_view, &m_background);
}

// Starts the engine ahead of need with a blank page. A control that already has a view is left
// alone, or the load would replace its page.
void CWebKitBrowserControl::PrepareView()
{
    if (m_view) return;
    EnsureView();
    // Set before the load, so that the blank page's own signals are already held back from the
    // host. Navigate and ShowFailurePage clear it.
    m_preparing = true;
    webkit_web_view_load_uri(m_view, "about:blank");
}

// Queues one pass over the controls at low priority, so that events and drawing go first. Calls
// made while a pass is waiting are absorbed by the flag, which is cleared when the pass ends.
void CWebKitBrowserControl::PrepareIdleViews()
{
    static bool scheduled = false;
    if (scheduled) return;
    scheduled = true;
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            // A copy: a host may make or drop controls meanwhile.
            const std::vector<CWebKitBrowserControl*> controls = g_controls;
            // A pointer from the copy is used only if it is still in g_controls, as its control
            // may have gone by the time its turn comes.
            for (CWebKitBrowserControl* control : controls)
                if (std::find(g_controls.begin(), g_controls.end(), control) != g_controls.end()) control->PrepareView();
            scheduled = false;
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

// --- Commands ---

void CWebKitBrowserControl::Navigate(const CString& url, bool silent)
{
    // The flags are cleared before any load starts; left set, they would make the handlers swallow
    // the signals of this navigation too. The new generation makes a synthetic load that is still
    // queued void.
    m_preparing = false;
    m_failureShown = false;
    m_silent = silent;
    ++m_generation;
    // An about: address is played without the engine, with one exception: about:blank goes to the
    // engine once a view exists. Before that, even about:blank is played, so an empty control need
    // not start a view.
    if (IsAboutAddress(url) && !(m_view && LowerAscii(url) == L"about:blank")) {
        m_watch.Settled();
        StartSyntheticLoad(url);
        return;
    }
    EnsureView();
    LoadHostAddress(url);
    m_watch.Asked(url);
}

void CWebKitBrowserControl::LoadHostAddress(const CString& url)
{
    // Remembered so that its policy decision is taken at once (OnDecidePolicy).
    m_hostLoad = Utf8(url);
    webkit_web_view_load_uri(m_view, m_hostLoad.c_str());
}

// Runs from the idle queue, so the host gets the events after Navigate has returned and not from
// inside its own call. The ticket shares m_alive and so may outlive the control; the destroy
// notify frees it after its single run.
void CWebKitBrowserControl::StartSyntheticLoad(const CString& url)
{
    auto* ticket = new Ticket { m_alive, m_generation, url };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* t = static_cast<Ticket*>(data);
            if (CWebKitBrowserControl* self = *t->alive) self->RunSyntheticLoad(t->url, t->id);
            return G_SOURCE_REMOVE;
        },
        ticket, [](gpointer data) { delete static_cast<Ticket*>(data); });
}

void CWebKitBrowserControl::RunSyntheticLoad(const CString& url, unsigned generation)
{
    if (generation != m_generation) return; // a later navigation took over
    // A copy of its own, because a handler of the host may delete the control and m_alive with it.
    // After each event *alive is tested before any member is touched again.
    auto alive = m_alive;
    bool cancel = false;
    m_events.OnBeforeNavigate(url, true, cancel);
    if (!*alive || cancel) return;
    // With a view, this load raises the engine's signals and OnLoadChanged reports from them.
    // Without one, the two completion events are sent by hand below.
    if (m_view) {
        // The engine shows no unknown about: page; an empty one stands in under its address.
        webkit_web_view_load_alternate_html(m_view, "", Utf8(url).c_str(), nullptr);
        return;
    }
    m_location = url;
    m_events.OnNavigateComplete(url);
    if (!*alive) return;
    m_events.OnDocumentComplete(url);
}

void CWebKitBrowserControl::Refresh()
{
    // A prepared view has no page of the host's to refresh.
    if (!m_view || m_preparing) return;
    // The failure page sits under the failed address, so a fresh load of that address is needed to
    // try the site again. The flag is cleared first, or the signals of the new attempt would be
    // ignored.
    if (m_failureShown && !m_failedUri.empty()) {
        // The engine's reload of a failure page would reload that page.
        m_failureShown = false;
        webkit_web_view_load_uri(m_view, m_failedUri.c_str());
        return;
    }
    m_failureShown = false;
    webkit_web_view_reload(m_view);
}

CString CWebKitBrowserControl::GetLocationURL() const
{
    return m_location;
}

// Runs in steps: fetch the list of sites with cached data, find the first one the filter names,
// remove its cache, then Finish. An empty filter calls done at once, before this method returns; a
// filter that matches nothing still calls it, only later. Cookies and storage are not among the
// types and stay.
void CWebKitBrowserControl::ClearSiteCache(const CString& filter, std::function<void()> done)
{
    if (filter.empty()) {
        if (done) done();
        return;
    }
    // Travels through both asynchronous calls as their data and deletes itself in Finish, so each
    // path has to reach Finish exactly once.
    struct Request {
        WebKitWebsiteDataManager* manager;
        CString filter;
        std::function<void()> done;
        std::shared_ptr<CWebKitBrowserControl*> alive;
        // What done was given for may have gone with the control.
        void Finish()
        {
            if (done && *alive) done();
            g_object_unref(manager);
            delete this;
        }
    };
    // The view's own context comes first, then the player's, and the engine's default one if there
    // is no player.
    WebKitWebContext* context = m_view ? webkit_web_view_get_context(m_view) : ClientContext();
    if (!context) context = webkit_web_context_get_default();
    auto* request = new Request { webkit_web_context_get_website_data_manager(context), filter, std::move(done), m_alive };
    // The control and its view may go while the request runs, so the request holds the manager
    // itself until Finish.
    g_object_ref(request->manager);
    constexpr auto kTypes = WebKitWebsiteDataTypes(WEBKIT_WEBSITE_DATA_DISK_CACHE | WEBKIT_WEBSITE_DATA_MEMORY_CACHE);
    webkit_website_data_manager_fetch(
        request->manager, kTypes, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* request = static_cast<Request*>(data);
            auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(source);
            GList* sites = webkit_website_data_manager_fetch_finish(manager, result, nullptr);
            WebKitWebsiteData* match = nullptr;
            for (GList* it = sites; it && !match; it = it->next) {
                auto* site = static_cast<WebKitWebsiteData*>(it->data);
                if (CacheFilterNamesSite(Wide(webkit_website_data_get_name(site)), request->filter)) match = site;
            }
            if (!match) {
                g_list_free_full(sites, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                request->Finish();
                return;
            }
            // A list of just the match, so that the caches of the other sites stay.
            GList one {};
            one.data = match;
            webkit_website_data_manager_remove(
                manager, kTypes, &one, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* request = static_cast<Request*>(data);
                    webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                    request->Finish();
                },
                request);
            g_list_free_full(sites, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        },
        request);
}

// --- Load events ---

void CWebKitBrowserControl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    // The blank page of PrepareView and the failure page are not the host's navigations, so their
    // load events stop here.
    if (self->m_preparing || self->m_failureShown) return;
    const char* uri = webkit_web_view_get_uri(view);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // Between start and commit the view may already give the new address while the old page
        // still shows; OnUri leaves m_location alone during that time.
        self->m_provisional = true;
        self->m_committed = false;
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    case WEBKIT_LOAD_COMMITTED:
        self->m_watch.Settled();
        self->m_provisional = false;
        self->m_committed = true;
        // A page has arrived, so the address of an earlier failure no longer applies to Refresh or
        // to a later failure page.
        self->m_failedUri.clear();
        self->m_location = Wide(uri);
        self->m_events.OnNavigateComplete(self->m_location);
        break;
    case WEBKIT_LOAD_FINISHED:
        self->m_provisional = false;
        // A load that failed before committing finishes too; it completed no document.
        if (!self->m_committed) break;
        // The state is put in order before the event, because the host's handler may start another
        // load or drop the control. Nothing of self is used after it.
        self->m_committed = false;
        PrepareIdleViews();
        self->m_events.OnDocumentComplete(Wide(uri));
        break;
    }
}

gboolean CWebKitBrowserControl::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    // A load that failed reached an answer: what follows is the failure's.
    self->m_watch.Settled();
    // A navigation the client cancelled or replaced, or that became a
    // download, is no failure; the engine's own error page never shows.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return TRUE;
    self->ReportLoadFailure(uri, LoadFailureOf(error));
    return TRUE;
}

void CWebKitBrowserControl::OnTitle(GObject* view, GParamSpec*, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    // Titles of the prepared blank page and of the failure page are kept from the host.
    if (self->m_preparing || self->m_failureShown) return;
    self->m_events.OnTitleChange(Wide(webkit_web_view_get_title(WEBKIT_WEB_VIEW(view))));
}

void CWebKitBrowserControl::OnUri(GObject* view, GParamSpec*, gpointer data)
{
    // Navigations inside the document (fragments, history state) change the
    // address without a load; a provisional load's address is not the page's yet.
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (!self->m_provisional && !self->m_preparing && !self->m_failureShown) self->m_location = Wide(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)));
}

// --- The host's say in the engine's own user interface ---

gboolean CWebKitBrowserControl::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    // FALSE leaves the dialog to the engine. That covers a host without the interface and the
    // other dialog types, such as prompts, which need more than a yes or no.
    if (!self->m_showUI || (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) return FALSE;
    // Starts as a refusal, so a confirm counts as accepted only if the host sets IDOK.
    LRESULT result = IDCANCEL;
    if (self->m_showUI->ShowMessage(nullptr, Wide(webkit_script_dialog_get_message(dialog)), {},
                                    type == WEBKIT_SCRIPT_DIALOG_ALERT ? MB_OK : MB_OKCANCEL, {}, 0, &result) != S_OK)
        return FALSE;
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, result == IDOK);
    return TRUE;
}

gboolean CWebKitBrowserControl::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*,
                                              gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (!self->m_uiHandler) return FALSE;
    POINT pt;
    gdouble x = 0, y = 0;
    if (event && gdk_event_get_root_coords(event, &x, &y)) pt = { LONG(x), LONG(y) };
    // S_OK means the host dealt with the menu, and the TRUE that results keeps the engine's own
    // from opening. Any other answer lets the engine show its menu.
    return self->m_uiHandler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr) == S_OK;
}

gboolean CWebKitBrowserControl::OnDrawBlank(GtkWidget*, cairo_t* cr, gpointer data)
{
    // Before the engine exists the view shows what about:blank shows.
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    // Once there is a view it draws itself. FALSE in both cases lets GTK go on to draw the
    // children of the box.
    if (self->m_view) return FALSE;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    return FALSE;
}

// --- Failures ---

gboolean CWebKitBrowserControl::OnTlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                            gpointer data)
{
    // Reported with its own reason; TRUE marks the signal as handled, so the same failure does not
    // come again through load-failed.
    static_cast<CWebKitBrowserControl*>(data)->ReportLoadFailure(uri, LoadFailure::Certificate);
    return TRUE;
}

void CWebKitBrowserControl::ReportLoadFailure(const char* uri, LoadFailure reason)
{
    // A failure of the blank page that PrepareView loads means nothing to the host, which asked
    // for no page.
    if (m_preparing) return;
    // The engine still sends a finished event after a failure. With m_committed cleared,
    // OnLoadChanged does not take it for a completed document.
    m_provisional = false;
    m_committed = false;
    // Kept past this call: ShowFailurePage uses it as the page's address and Refresh loads it
    // again. A null address is stored as empty.
    m_failedUri = uri ? uri : "";
    m_events.OnLoadFailed(Wide(m_failedUri.c_str()), reason);
}

void CWebKitBrowserControl::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                   gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    // An end that the program itself asked for through the API is no crash, and a lost blank page
    // concerns no host.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->m_preparing) return;
    self->m_provisional = false;
    self->m_committed = false;
    self->m_events.OnWebProcessGone();
}

// Can be called before any navigation, hence EnsureView. From here on the view's load, title and
// address signals are ignored until Navigate or Refresh clears m_failureShown, so GetLocationURL
// keeps the last address of the host's pages.
void CWebKitBrowserControl::ShowFailurePage(const std::string& html)
{
    EnsureView();
    m_preparing = false;
    m_failureShown = true;
    m_provisional = false;
    m_committed = false;
    // Drawn anew for each failure page, so a late click message from an earlier one no longer
    // matches.
    m_failureToken = NewToken();
    // The button's message carries this page's token; a page of the site
    // (which may run under the same address later) never learns it.
    const std::string script = "<script>(function(){var b=document.getElementById('retry');if(b)b.addEventListener("
                               "'click',function(){window.webkit.messageHandlers.orvessaRetry.postMessage('" +
                               m_failureToken + "');});})();</script>";
    std::string page = html;
    // Looks for the last closing tag, so the script comes after the button it searches for. HTML
    // without that tag gets the script at its very end.
    const auto end = page.rfind("</body>");
    page.insert(end == std::string::npos ? page.size() : end, script);
    // Under the failed address, so that the engine's history and a reload
    // stay on it; before any page, under a blank one.
    std::string uri = m_failedUri;
    if (uri.empty()) uri = m_location.empty() ? "about:blank" : Utf8(m_location);
    webkit_web_view_load_alternate_html(m_view, page.c_str(), uri.c_str(), nullptr);
}

// The handler is registered for the whole view, so a message counts only if a failure page is
// showing, the value is a string and it equals that page's token. Anything else is dropped in
// silence.
void CWebKitBrowserControl::OnRetryNote(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (!self->m_failureShown || self->m_failureToken.empty()) return;
    JSCValue* note = webkit_javascript_result_get_js_value(result);
    if (!note || !jsc_value_is_string(note)) return;
    char* text = jsc_value_to_string(note);
    // Compared before the text is freed; the result is all that is needed for the event.
    const bool ours = text && self->m_failureToken == text;
    g_free(text);
    if (ours) self->m_events.OnRetryRequested();
}

} // namespace orv
