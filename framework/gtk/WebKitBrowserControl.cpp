#include "framework/gtk/WebKitBrowserControl.h"

#include "framework/web/WebEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/Text.h"
#include "framework/gtk/CGtkNativeChild.h"
#include "framework/web/WebEngine.h"

namespace orv {

namespace {

// Put into every document of the view before its own scripts run.
// - Marks the navigations that land in a frame (see the header), through the
//   "orvessaFrames" handler, before the engine asks about them or within the
//   same task: a frame's own from its navigate event, the others' where they
//   start (links, forms, window.open, frame addresses).
// - Forwards window.open of a text that is no URL (the engine throws).
// - Offers window.external with the host's methods, through "orvessaExternal";
//   each call resolves to the client's answer.
// The prototypes it calls are taken before the page can replace them.
constexpr const char* kPageScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.orvessaFrames) return;
  var notes = handlers.orvessaFrames, calls = handlers.orvessaExternal;
  var METHODS = @METHODS@, MAX_ARGS = @MAX_ARGS@;
  var hasAttr = Element.prototype.hasAttribute, getAttr = Element.prototype.getAttribute;
  var formAction = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'action').get;
  var formSubmit = HTMLFormElement.prototype.submit, windowOpen = window.open;
  var isTop = window === window.top;

  function note(kind, url, anyQuery) {
    try { notes.postMessage({ k: kind, u: String(url), q: anyQuery ? 1 : 0 }); } catch (e) {}
  }
  function baseTarget() {
    var base = document.querySelector('base[target]');
    return base ? getAttr.call(base, 'target') : '';
  }
  function targetOf(el) {
    return hasAttr.call(el, 'target') ? getAttr.call(el, 'target') : baseTarget();
  }
  function hasFrameNamed(doc, name) {
    try {
      var list = doc.querySelectorAll('iframe,frame');
      for (var i = 0; i < list.length; i++) if (list[i].name === name) return true;
    } catch (e) {}
    return false;
  }
  // Whether a navigation started here with this target lands in a frame.
  function intoFrame(target) {
    var t = String(target || '').toLowerCase();
    if (t === '' || t === '_self') return !isTop;
    if (t === '_top' || t === '_blank') return false;
    if (t === '_parent') return window.parent !== window.top;
    if (window.name === target) return !isTop;
    if (hasFrameNamed(document, target)) return true;
    try { if (hasFrameNamed(window.top.document, target)) return true; } catch (e) {}
    try { if (hasFrameNamed(window.parent.document, target)) return true; } catch (e) {}
    return false;
  }
  function noteFrame(el) {
    if ((el.localName === 'iframe' || el.localName === 'frame') && el.src) note('frame', el.src, false);
  }

  // A frame's own navigations (script location, meta refresh, history) are
  // announced in its document before the engine asks about them.
  var navigation = window.navigation;
  if (!isTop && navigation && typeof navigation.addEventListener === 'function') {
    navigation.addEventListener('navigate', function (e) {
      try { note('frame', e.destination.url, false); } catch (x) {}
    });
  }

  window.addEventListener('click', function (e) {
    if (e.defaultPrevented) return;
    var el = e.target;
    while (el && el.nodeType === 1 && el.localName !== 'a' && el.localName !== 'area') el = el.parentNode;
    if (!el || el.nodeType !== 1 || !hasAttr.call(el, 'href') || typeof el.href !== 'string') return;
    if (intoFrame(targetOf(el))) note('frame', el.href, false);
  }, false);

  window.addEventListener('submit', function (e) {
    var form = e.target, by = e.submitter;
    if (e.defaultPrevented || !(form instanceof HTMLFormElement)) return;
    var target = by && hasAttr.call(by, 'formtarget') ? getAttr.call(by, 'formtarget') : targetOf(form);
    var action = by && hasAttr.call(by, 'formaction') ? by.formAction : formAction.call(form);
    if (intoFrame(target)) note('frame', action, true);
  }, false);

  HTMLFormElement.prototype.submit = function () {
    try { if (intoFrame(targetOf(this))) note('frame', formAction.call(this), true); } catch (e) {}
    return formSubmit.apply(this, arguments);
  };

  new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var r = records[i];
      if (r.type === 'attributes') { noteFrame(r.target); continue; }
      for (var j = 0; j < r.addedNodes.length; j++) {
        var n = r.addedNodes[j];
        if (n.nodeType !== 1) continue;
        noteFrame(n);
        var inner = n.querySelectorAll('iframe,frame');
        for (var k = 0; k < inner.length; k++) noteFrame(inner[k]);
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });

  window.open = function (url, name) {
    var text = '';
    try { text = url === undefined ? '' : String(url); } catch (e) {}
    try {
      if (name !== undefined && intoFrame(String(name))) note('frame', new URL(text, document.baseURI).href, false);
    } catch (e) {}
    try {
      return windowOpen.apply(window, arguments);
    } catch (e) {
      if (e && e.name === 'SyntaxError' && text) { note('open', text, false); return null; }
      throw e;
    }
  };

  if (!calls || !METHODS.length) return;
  function pack(v) {
    switch (typeof v) {
      case 'string': return { t: 's', v: v };
      case 'number': return { t: 'n', v: v };
      case 'boolean': return { t: 'b', v: v };
      case 'undefined': return { t: 'u' };
      case 'function': return { t: 'f' };
      default: return v === null ? { t: 'z' } : { t: 'o' };
    }
  }
  var external = {};
  METHODS.forEach(function (name) {
    external[name] = function () {
      var args = [];
      for (var i = 0; i < arguments.length && i < MAX_ARGS; i++) args.push(pack(arguments[i]));
      try { return calls.postMessage({ m: name, a: args }); } catch (e) { return undefined; }
    };
  });
  try {
    Object.defineProperty(window, 'external', { value: Object.freeze(external), enumerable: true });
  } catch (e) {}
})();)JS";

// The outermost document shows no scroll bars (and so cannot be scrolled by the player).
constexpr const char* kNoScrollBarsStyle = "html { overflow: hidden !important; }";

// A navigation waits at most this long for its frame marks.
constexpr guint kHoldTimeoutMs = 1500;
// Marks older than this belong to navigations that never came.
constexpr gint64 kMarkLifetimeUs = 10 * G_USEC_PER_SEC;
constexpr std::size_t kMaxMarks = 64;

int g_openPopups = 0;
std::vector<CWebKitBrowserControl*> g_controls;

std::string Utf8(const CString& text)
{
    return WideToUtf8(text);
}

CString Wide(const char* text)
{
    return text ? Utf8ToWide(text) : CString();
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool IsAboutAddress(const CString& url)
{
    return LowerAscii(url.substr(0, 6)) == L"about:";
}

// The player's kind of a failure, from the engine's, the network stack's
// and the resolver's errors.
LoadFailure LoadFailureOf(const GError* error)
{
    if (!error) return LoadFailure::Other;
    if (error->domain == G_RESOLVER_ERROR)
        return error->code == G_RESOLVER_ERROR_NOT_FOUND ? LoadFailure::BadAddress : LoadFailure::NoNetwork;
    if (error->domain == G_TLS_ERROR) return LoadFailure::Certificate;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_HOST_NOT_FOUND: return LoadFailure::NoNetwork;
        case G_IO_ERROR_INVALID_ARGUMENT:
        case G_IO_ERROR_NOT_SUPPORTED: return LoadFailure::BadAddress;
        default: return LoadFailure::NoAnswer; // refused, timed out, closed, reset
        }
    }
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI))
        return LoadFailure::BadAddress;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT)) return LoadFailure::NoAnswer;
    return LoadFailure::Other;
}

// A text no page can guess: 128 random bits in hex.
std::string NewToken()
{
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", unsigned(g_random_int()));
        token += part;
    }
    return token;
}

std::string WithoutFragment(const std::string& url)
{
    return url.substr(0, url.find('#'));
}

std::string WithoutQuery(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

const char* RequestUri(WebKitNavigationAction* action)
{
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// The Navigation API's navigate event tells a frame's own navigations; the
// engine has it behind a feature switch.
void EnableNavigationEvents(WebKitSettings* settings)
{
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::strcmp(webkit_feature_get_identifier(feature), "NavigationAPI") == 0)
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
}

// --- Pop-up windows the view opens itself: plain browser windows. ---

GtkWidget* OpenPopup(WebKitWebView* opener);

GtkWidget* OnPopupCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer)
{
    return OpenPopup(view);
}

void OnPopupReady(WebKitWebView* popup, gpointer window)
{
    GdkRectangle geometry {};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &geometry);
    if (geometry.width > 0 && geometry.height > 0)
        gtk_window_set_default_size(GTK_WINDOW(window), geometry.width, geometry.height);
    gtk_widget_show_all(GTK_WIDGET(window));
}

void OnPopupClose(WebKitWebView*, gpointer window)
{
    gtk_widget_destroy(GTK_WIDGET(window));
}

void OnPopupTitle(GObject* popup, GParamSpec*, gpointer window)
{
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(popup));
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

void OnPopupDestroyed(GtkWidget*, gpointer)
{
    if (g_openPopups > 0) --g_openPopups;
}

GtkWidget* OpenPopup(WebKitWebView* opener)
{
    if (g_openPopups >= kMaxBrowserPopups) return nullptr;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* popup = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                               webkit_web_view_get_settings(opener), "user-content-manager", content,
                                               nullptr));
    g_object_unref(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), popup);
    ++g_openPopups;
    g_signal_connect(window, "destroy", G_CALLBACK(OnPopupDestroyed), nullptr);
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(OnPopupReady), window);
    g_signal_connect(popup, "close", G_CALLBACK(OnPopupClose), window);
    g_signal_connect(popup, "notify::title", G_CALLBACK(OnPopupTitle), window);
    g_signal_connect(popup, "create", G_CALLBACK(OnPopupCreate), nullptr);
    return popup;
}

// --- Values across window.external ---

ExternalValue FromPacked(JSCValue* packed)
{
    if (!packed || !jsc_value_is_object(packed)) return ExternalValue::Undefined();
    JSCValue* type = jsc_value_object_get_property(packed, "t");
    JSCValue* value = jsc_value_object_get_property(packed, "v");
    char* t = jsc_value_is_string(type) ? jsc_value_to_string(type) : nullptr;
    ExternalValue result;
    const std::string kind = t ? t : "";
    if (kind == "s" && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        result = ExternalValue::String(Wide(text));
        g_free(text);
    } else if (kind == "n" && jsc_value_is_number(value)) {
        result = ExternalValue::Number(jsc_value_to_double(value));
    } else if (kind == "b" && jsc_value_is_boolean(value)) {
        result = ExternalValue::Bool(jsc_value_to_boolean(value));
    } else if (kind == "z") {
        result = ExternalValue::Null();
    } else if (kind == "o") {
        result = ExternalValue::Object();
    } else if (kind == "f") {
        result = ExternalValue::Function();
    }
    g_free(t);
    g_object_unref(type);
    g_object_unref(value);
    return result;
}

JSCValue* ToJs(JSCContext* context, const ExternalValue& value)
{
    switch (value.kind) {
    case ExternalValue::Kind::Null:
        return jsc_value_new_null(context);
    case ExternalValue::Kind::Boolean:
        return jsc_value_new_boolean(context, value.boolean);
    case ExternalValue::Kind::Number:
        return jsc_value_new_number(context, value.number);
    case ExternalValue::Kind::String:
        return jsc_value_new_string(context, Utf8(value.text).c_str());
    default:
        return jsc_value_new_undefined(context);
    }
}

std::string StringProperty(JSCValue* object, const char* name)
{
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string result;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        result = text;
        g_free(text);
    }
    g_object_unref(value);
    return result;
}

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
        g_object_unref(manager);
        return made;
    }();
    return context;
}

} // namespace

void CWebKitBrowserControl::SetPlayer(const std::wstring& player)
{
    std::string name;
    for (char c : WideToUtf8(player)) name += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    PlayerDataName() = name;
}

// One navigation waiting for its frame marks.
struct CWebKitBrowserControl::Held {
    unsigned id;
    WebKitPolicyDecision* decision;
    std::string url;
    guint timeout;
    bool preparing;  // the about:blank load of PrepareView
};

// What an engine callback carries back to the control.
struct CWebKitBrowserControl::Ticket {
    std::shared_ptr<CWebKitBrowserControl*> alive;
    unsigned id;
    CString url;
};

int CWebKitBrowserControl::OpenPopups()
{
    return g_openPopups;
}

CWebKitBrowserControl::CWebKitBrowserControl(IBrowserEvents& events, const BrowserOptions& options)
    : m_events(events)
    , m_alive(std::make_shared<CWebKitBrowserControl*>(this))
    , m_watch([this](const CString& url) {
        if (!m_view) return;
        m_hostLoad = Utf8(url);
        webkit_web_view_load_uri(m_view, m_hostLoad.c_str());
    })
{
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
    g_object_ref_sink(m_box);
    g_signal_connect(m_box, "draw", G_CALLBACK(OnDrawBlank), this);

    m_settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(m_settings, TRUE);
    if (!GetWebEngineFeatures().hardwareAcceleration)
        webkit_settings_set_hardware_acceleration_policy(m_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    EnableNavigationEvents(m_settings);
    m_content = webkit_user_content_manager_new();
    g_signal_connect(m_content, "script-message-received::orvessaFrames", G_CALLBACK(OnFrameNote), this);
    webkit_user_content_manager_register_script_message_handler(m_content, "orvessaFrames");
    g_signal_connect(m_content, "script-message-received::orvessaRetry", G_CALLBACK(OnRetryNote), this);
    webkit_user_content_manager_register_script_message_handler(m_content, "orvessaRetry");
    if (m_external) {
        g_signal_connect(m_content, "script-message-with-reply-received::orvessaExternal", G_CALLBACK(OnExternalCall), this);
        webkit_user_content_manager_register_script_message_handler_with_reply(m_content, "orvessaExternal", nullptr);
    }
    std::string methods = "[";
    for (const CString& name : m_externalMethods) methods += (methods.size() > 1 ? "," : "") + JsonString(Utf8(name));
    methods += "]";
    std::string script = ReplaceAll(kPageScript, "@METHODS@", methods);
    script = ReplaceAll(script, "@MAX_ARGS@", std::to_string(kMaxExternalArguments));
    WebKitUserScript* userScript = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, userScript);
    webkit_user_script_unref(userScript);
    ApplyHostPolicy();
    g_controls.push_back(this);
}

CWebKitBrowserControl::~CWebKitBrowserControl()
{
    *m_alive = nullptr;
    g_controls.erase(std::remove(g_controls.begin(), g_controls.end(), this), g_controls.end());
    g_cancellable_cancel(m_cancellable);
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
    gtk_widget_destroy(m_box);
    g_object_unref(m_box);
    g_object_unref(m_content);
    g_object_unref(m_settings);
    g_object_unref(m_cancellable);
}

std::unique_ptr<INativeChild> CWebKitBrowserControl::CreateNativeChild()
{
    return std::make_unique<gtk::CGtkNativeChild>(m_box);
}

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
        DWORD policy = URLPOLICY_ALLOW;
        if (m_security->ProcessUrlAction({}, URLACTION_SCRIPT_RUN, reinterpret_cast<BYTE*>(&policy), sizeof policy, nullptr,
                                         0, 0, 0) == S_OK)
            webkit_settings_set_enable_javascript(m_settings, policy == URLPOLICY_ALLOW);
    }
}

void CWebKitBrowserControl::EnsureView()
{
    if (m_view) return;
    WebKitWebView* related = nullptr;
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
    webkit_web_view_set_background_color(m_view, &m_background);
    gtk_container_add(GTK_CONTAINER(m_box), GTK_WIDGET(m_view));
    gtk_widget_show(GTK_WIDGET(m_view));
}

void CWebKitBrowserControl::SetBackgroundColor(COLORREF colour)
{
    m_background = {GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, 1};
    if (m_view) webkit_web_view_set_background_color(m_view, &m_background);
}

void CWebKitBrowserControl::PrepareView()
{
    if (m_view) return;
    EnsureView();
    m_preparing = true;
    webkit_web_view_load_uri(m_view, "about:blank");
}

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
    m_preparing = false;
    m_failureShown = false;
    m_silent = silent;
    ++m_generation;
    if (IsAboutAddress(url) && !(m_view && LowerAscii(url) == L"about:blank")) {
        m_watch.Settled();
        StartSyntheticLoad(url);
        return;
    }
    EnsureView();
    m_hostLoad = Utf8(url);
    webkit_web_view_load_uri(m_view, m_hostLoad.c_str());
    m_watch.Asked(url);
}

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
    auto alive = m_alive;
    bool cancel = false;
    m_events.OnBeforeNavigate(url, true, cancel);
    if (!*alive || cancel) return;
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

void CWebKitBrowserControl::ClearSiteCache(const CString& filter, std::function<void()> done)
{
    if (filter.empty()) {
        if (done) done();
        return;
    }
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
    WebKitWebContext* context = m_view ? webkit_web_view_get_context(m_view) : ClientContext();
    if (!context) context = webkit_web_context_get_default();
    auto* request = new Request { webkit_web_context_get_website_data_manager(context), filter, std::move(done), m_alive };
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

// --- Navigation decisions ---

gboolean CWebKitBrowserControl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The host's own failure page goes in as it is.
    if (self->m_failureShown && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string url = RequestUri(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        if (!self->AskNewWindow(url)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // The create signal follows for the same request; it is not asked twice.
        self->m_askedNewWindow = url;
        return FALSE;
    }
    if (webkit_navigation_action_is_redirect(action)) {
        self->DecideNavigation(decision, url, self->m_provisional);
        return TRUE;
    }
    // The host's own load is the page's by definition: nothing to wait for.
    if (!self->m_hostLoad.empty() && url == self->m_hostLoad) {
        self->m_hostLoad.clear();
        self->DecideNavigation(decision, url, true);
        return TRUE;
    }
    self->HoldNavigation(decision, url);
    return TRUE;
}

void CWebKitBrowserControl::HoldNavigation(WebKitPolicyDecision* decision, const std::string& url)
{
    auto* held = new Held { m_nextHeld++, WEBKIT_POLICY_DECISION(g_object_ref(decision)), url, 0, m_preparing };
    held->timeout = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kHoldTimeoutMs,
        [](gpointer data) -> gboolean {
            auto* t = static_cast<Ticket*>(data);
            if (CWebKitBrowserControl* self = *t->alive) {
                for (Held* h : self->m_held)
                    if (h->id == t->id) h->timeout = 0; // this source is ending
                self->ReleaseHeld(t->id);
            }
            return G_SOURCE_REMOVE;
        },
        new Ticket { m_alive, held->id, {} }, [](gpointer data) { delete static_cast<Ticket*>(data); });
    m_held.push_back(held);
    // Whatever the page's scripts post before this reply has reached us. The
    // question needs no JavaScript engine on this side (a script's result
    // would start one here: megabytes). Even a new view's first navigation,
    // which has no frames, waits for it: decided sooner, that load stalls
    // for about half a second in the engine.
    webkit_web_view_can_execute_editing_command(
        m_view, WEBKIT_EDITING_COMMAND_COPY, m_cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* t = static_cast<Ticket*>(data);
            webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (CWebKitBrowserControl* self = *t->alive) self->ReleaseHeld(t->id);
            delete t;
        },
        new Ticket { m_alive, held->id, {} });
}

void CWebKitBrowserControl::ReleaseHeld(unsigned id)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(), [id](Held* h) { return h->id == id; });
    if (it == m_held.end()) return;
    Held* held = *it;
    m_held.erase(it);
    if (held->timeout) g_source_remove(held->timeout);
    if (held->preparing) {
        // The host navigated meanwhile: its load has replaced this one.
        if (m_preparing) webkit_policy_decision_use(held->decision);
        else webkit_policy_decision_ignore(held->decision);
        g_object_unref(held->decision);
        delete held;
        return;
    }
    const bool frame = ConsumeMark(held->url);
    WebKitPolicyDecision* decision = held->decision;
    const std::string url = held->url;
    delete held;
    DecideNavigation(decision, url, !frame);
    g_object_unref(decision);
}

void CWebKitBrowserControl::DecideNavigation(WebKitPolicyDecision* decision, const std::string& url, bool mainFrame)
{
    bool cancel = false;
    auto alive = m_alive;
    m_events.OnBeforeNavigate(Wide(url.c_str()), mainFrame, cancel);
    // A page navigation the host took over (a command) starts no load.
    if (*alive && mainFrame && cancel) m_watch.Settled();
    if (cancel)
        webkit_policy_decision_ignore(decision);
    else
        webkit_policy_decision_use(decision);
}

bool CWebKitBrowserControl::ConsumeMark(const std::string& url)
{
    const gint64 now = g_get_monotonic_time();
    while (!m_marks.empty() && now - m_marks.front().time > kMarkLifetimeUs) m_marks.pop_front();
    const std::string exact = WithoutFragment(url);
    const std::string bare = WithoutQuery(url);
    const auto it = std::find_if(m_marks.begin(), m_marks.end(), [&](const Mark& mark) {
        return mark.anyQuery ? WithoutQuery(mark.url) == bare : WithoutFragment(mark.url) == exact;
    });
    if (it == m_marks.end()) return false;
    m_marks.erase(it);
    return true;
}

bool CWebKitBrowserControl::AskNewWindow(const std::string& url)
{
    bool cancel = false;
    m_events.OnNewWindow(Wide(url.c_str()), cancel);
    return !cancel;
}

GtkWidget* CWebKitBrowserControl::OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    const std::string url = RequestUri(action);
    const bool asked = !self->m_askedNewWindow.empty() && self->m_askedNewWindow == url;
    self->m_askedNewWindow.clear();
    if (!asked) {
        auto alive = self->m_alive;
        if (!self->AskNewWindow(url) || !*alive) return nullptr;
    }
    return OpenPopup(view);
}

// --- Load events ---

void CWebKitBrowserControl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (self->m_preparing || self->m_failureShown) return;
    const char* uri = webkit_web_view_get_uri(view);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        self->m_provisional = true;
        self->m_committed = false;
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    case WEBKIT_LOAD_COMMITTED:
        self->m_watch.Settled();
        self->m_provisional = false;
        self->m_committed = true;
        self->m_failedUri.clear();
        self->m_location = Wide(uri);
        self->m_events.OnNavigateComplete(self->m_location);
        break;
    case WEBKIT_LOAD_FINISHED:
        self->m_provisional = false;
        // A load that failed before committing finishes too; it completed no document.
        if (!self->m_committed) break;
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
    if (!self->m_showUI || (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) return FALSE;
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
    return self->m_uiHandler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr) == S_OK;
}

gboolean CWebKitBrowserControl::OnDrawBlank(GtkWidget*, cairo_t* cr, gpointer data)
{
    // Before the engine exists the view shows what about:blank shows.
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (self->m_view) return FALSE;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    return FALSE;
}

// --- Messages from the document script ---

void CWebKitBrowserControl::OnFrameNote(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    JSCValue* note = webkit_javascript_result_get_js_value(result);
    if (!note || !jsc_value_is_object(note)) return;
    const std::string kind = StringProperty(note, "k");
    const std::string url = StringProperty(note, "u");
    if (url.empty()) return;
    if (kind == "frame") {
        JSCValue* q = jsc_value_object_get_property(note, "q");
        const bool anyQuery = jsc_value_is_number(q) && jsc_value_to_int32(q) == 1;
        g_object_unref(q);
        if (self->m_marks.size() >= kMaxMarks) self->m_marks.pop_front();
        self->m_marks.push_back({ url, anyQuery, g_get_monotonic_time() });
    } else if (kind == "open") {
        // A text that is no URL cannot open a window either way.
        self->AskNewWindow(url);
    }
}

gboolean CWebKitBrowserControl::OnExternalCall(WebKitUserContentManager*, JSCValue* message,
                                               WebKitScriptMessageReply* reply, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    JSCContext* context = jsc_value_get_context(message);
    ExternalValue answer;
    if (self->m_external && jsc_value_is_object(message)) {
        const CString method = Wide(StringProperty(message, "m").c_str());
        const auto& names = self->m_externalMethods;
        if (std::find(names.begin(), names.end(), method) != names.end()) {
            std::vector<ExternalValue> args;
            JSCValue* list = jsc_value_object_get_property(message, "a");
            if (jsc_value_is_array(list)) {
                JSCValue* length = jsc_value_object_get_property(list, "length");
                const int count = std::clamp(jsc_value_to_int32(length), 0, kMaxExternalArguments);
                g_object_unref(length);
                for (int i = 0; i < count; ++i) {
                    JSCValue* item = jsc_value_object_get_property_at_index(list, guint(i));
                    args.push_back(FromPacked(item));
                    g_object_unref(item);
                }
            }
            g_object_unref(list);
            answer = self->m_external->Invoke(method, args);
        }
    }
    JSCValue* value = ToJs(context, answer);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

// --- Failures ---

gboolean CWebKitBrowserControl::OnTlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                            gpointer data)
{
    static_cast<CWebKitBrowserControl*>(data)->ReportLoadFailure(uri, LoadFailure::Certificate);
    return TRUE;
}

void CWebKitBrowserControl::ReportLoadFailure(const char* uri, LoadFailure reason)
{
    if (m_preparing) return;
    m_provisional = false;
    m_committed = false;
    m_failedUri = uri ? uri : "";
    m_events.OnLoadFailed(Wide(m_failedUri.c_str()), reason);
}

void CWebKitBrowserControl::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                   gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->m_preparing) return;
    self->m_provisional = false;
    self->m_committed = false;
    self->m_events.OnWebProcessGone();
}

void CWebKitBrowserControl::ShowFailurePage(const std::string& html)
{
    EnsureView();
    m_preparing = false;
    m_failureShown = true;
    m_provisional = false;
    m_committed = false;
    m_failureToken = NewToken();
    // The button's message carries this page's token; a page of the site
    // (which may run under the same address later) never learns it.
    const std::string script = "<script>(function(){var b=document.getElementById('retry');if(b)b.addEventListener("
                               "'click',function(){window.webkit.messageHandlers.orvessaRetry.postMessage('" +
                               m_failureToken + "');});})();</script>";
    std::string page = html;
    const auto end = page.rfind("</body>");
    page.insert(end == std::string::npos ? page.size() : end, script);
    // Under the failed address, so that the engine's history and a reload
    // stay on it; before any page, under a blank one.
    std::string uri = m_failedUri;
    if (uri.empty()) uri = m_location.empty() ? "about:blank" : Utf8(m_location);
    webkit_web_view_load_alternate_html(m_view, page.c_str(), uri.c_str(), nullptr);
}

void CWebKitBrowserControl::OnRetryNote(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    if (!self->m_failureShown || self->m_failureToken.empty()) return;
    JSCValue* note = webkit_javascript_result_get_js_value(result);
    if (!note || !jsc_value_is_string(note)) return;
    char* text = jsc_value_to_string(note);
    const bool ours = text && self->m_failureToken == text;
    g_free(text);
    if (ours) self->m_events.OnRetryRequested();
}

} // namespace orv
