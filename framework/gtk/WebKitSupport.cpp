/*
 * Supplies the script that every document of the view runs, and the native helpers around it: text
 * and URL handling, sorting of load errors, values across window.external, and pop-up windows. The
 * script packs each argument of an external call as an object with a type letter t and, where
 * needed, a value v; FromPacked reads that form and ToJs builds the script value for an answer.
 * The script text holds the placeholders @METHODS@ and @MAX_ARGS@, which must be filled in before
 * it can run. The pop-up functions share one counter, raised in OpenPopup and lowered when a
 * window is destroyed.
 */
#include "framework/gtk/WebKitSupport.h"

#include <cstdio>
#include <cstring>

#include "framework/core/Text.h"

namespace orv::webkit {

// Put into every document of the view before its own scripts run.
// - Marks the navigations that land in a frame (see the header), through the
//   "orvessaFrames" handler, before the engine asks about them or within the
//   same task: a frame's own from its navigate event, the others' where they
//   start (links, forms, window.open, frame addresses).
// - Forwards window.open of a text that is no URL (the engine throws).
// - Offers window.external with the host's methods, through "orvessaExternal";
//   each call resolves to the client's answer.
// The prototypes it calls are taken before the page can replace them.
const char* const kPageScript = R"JS((function () {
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
    // A parent of another origin still finds its own frames by name.
    for (var w = window; w !== window.top; w = w.parent) {
      try { if (w.parent[target] && w.parent[target] !== window.top) return true; } catch (e) {}
    }
    return false;
  }
  function noteFrame(el) {
    if ((el.localName === 'iframe' || el.localName === 'frame') && el.src) note('frame', el.src, false);
  }

  // A frame's own navigations (script location, meta refresh) are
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

namespace {

// Counts pop-ups from creation to destruction, including those not shown yet. There is no lock, so
// the pop-up functions must all run on the GTK thread.
int g_openPopups = 0;

} // namespace

int OpenPopupCount()
{
    return g_openPopups;
}

std::string Utf8(const CString& text)
{
    return WideToUtf8(text);
}

// Null gives an empty string, so results of C calls that may be null can be passed straight in.
CString Wide(const char* text)
{
    return text ? Utf8ToWide(text) : CString();
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // The unsigned type matters: as negative signed chars, UTF-8 bytes would pass the test for
    // less than 0x20 and be escaped as control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Holds the six characters of one escape and the terminating null.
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
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" turns "aba" into "aabaa". The searched text must not
    // be empty, since an empty one is found at every position and the loop would not end.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool IsAboutAddress(const CString& url)
{
    // Only the first six characters are compared, in lower case, so "About:Blank" matches too. A
    // shorter or empty address just compares unequal.
    return LowerAscii(url.substr(0, 6)) == L"about:";
}

// The player's kind of a failure, from the engine's, the network stack's
// and the resolver's errors.
LoadFailure LoadFailureOf(const GError* error)
{
    if (!error) return LoadFailure::Other;
    // A name the resolver does not know points to a mistyped address; its other errors, such as a
    // temporary failure, mean that the lookup itself did not work.
    if (error->domain == G_RESOLVER_ERROR)
        return error->code == G_RESOLVER_ERROR_NOT_FOUND ? LoadFailure::BadAddress : LoadFailure::NoNetwork;
    if (error->domain == G_TLS_ERROR) return LoadFailure::Certificate;
    // Error codes are numbered separately in each domain, so the domain has to be settled before
    // the code is compared.
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        // A host not found that is reported in this domain counts as NoNetwork, unlike the
        // resolver's own NOT_FOUND above.
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_HOST_NOT_FOUND: return LoadFailure::NoNetwork;
        case G_IO_ERROR_INVALID_ARGUMENT:
        case G_IO_ERROR_NOT_SUPPORTED: return LoadFailure::BadAddress;
        default: return LoadFailure::NoAnswer; // refused, timed out, closed, reset
        }
    }
    // g_error_matches compares domain and code together, so these tests can stand in one
    // condition. Engine errors not named here or in the next test end as Other.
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
    // Without a '#', find gives npos and substr returns the whole text. "p?a=1#x" becomes "p?a=1".
    return url.substr(0, url.find('#'));
}

std::string WithoutQuery(const std::string& url)
{
    // Cuts at whichever of the two characters comes first, so the fragment goes as well: "p?a=1#x"
    // and "p#x?y" both become "p".
    return url.substr(0, url.find_first_of("?#"));
}

// Gives an empty string, never null, when the action, its request or the address is missing. The
// text belongs to the request, so a caller that needs it longer must copy it.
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
    // The list is handed over to the caller and is released after the loop; the features in it are
    // only borrowed. If no feature has the identifier, the settings stay as they are, and the page
    // script, which tests for window.navigation, does without the event.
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

// Lets a pop-up open further pop-ups. They count towards the same limit, and a null answer refuses
// the new window.
GtkWidget* OnPopupCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer)
{
    return OpenPopup(view);
}

// The window is first shown here, because the size the page asked for is known only once the
// engine reports the view ready.
void OnPopupReady(WebKitWebView* popup, gpointer window)
{
    GdkRectangle geometry {};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &geometry);
    // Both sides must be given; a request of 400 by 0 keeps the 800 by 600 set in OpenPopup.
    if (geometry.width > 0 && geometry.height > 0)
        gtk_window_set_default_size(GTK_WINDOW(window), geometry.width, geometry.height);
    gtk_widget_show_all(GTK_WIDGET(window));
}

void OnPopupClose(WebKitWebView*, gpointer window)
{
    // This also runs OnPopupDestroyed through the window's "destroy" signal, so the counter must
    // not be lowered here as well.
    gtk_widget_destroy(GTK_WIDGET(window));
}

void OnPopupTitle(GObject* popup, GParamSpec*, gpointer window)
{
    // The title is null as long as the page has none.
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(popup));
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

// Reached whether the user or the page closes the window, which makes it the one place that lowers
// the counter.
void OnPopupDestroyed(GtkWidget*, gpointer)
{
    if (g_openPopups > 0) --g_openPopups;
}

// Builds the window and its view but leaves showing it to OnPopupReady. Returns the view, not the
// window, since that is what the engine's "create" signal expects as the place to load the new
// page.
GtkWidget* OpenPopup(WebKitWebView* opener)
{
    if (g_openPopups >= kMaxBrowserPopups) return nullptr;
    // The pop-up gets a fresh content manager of its own, so the page script and its message
    // handlers are not carried over from the opener.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The engine requires a view returned from "create" to be related to its opener. The settings
    // object is shared, so later changes to the opener's settings reach the pop-up too.
    GtkWidget* popup = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                               webkit_web_view_get_settings(opener), "user-content-manager", content,
                                               nullptr));
    // The view holds its own reference by now.
    g_object_unref(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    // The container takes over the view's floating reference, so the view goes away with the
    // window.
    gtk_container_add(GTK_CONTAINER(window), popup);
    // The count goes up together with connecting "destroy", so each increase has its matching
    // decrease. An early return between the two would use up a place for good.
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
    // Anything but an object, including null, counts as undefined.
    if (!packed || !jsc_value_is_object(packed)) return ExternalValue::Undefined();
    // Both calls return a new reference, even for a missing property, which comes back as an
    // undefined value. That is why both are released at the end whatever the kind was.
    JSCValue* type = jsc_value_object_get_property(packed, "t");
    JSCValue* value = jsc_value_object_get_property(packed, "v");
    char* t = jsc_value_is_string(type) ? jsc_value_to_string(type) : nullptr;
    ExternalValue result;
    const std::string kind = t ? t : "";
    // The value's real type is checked against its letter, because the conversion would otherwise
    // coerce it: a letter "n" with the text "5" matches no branch and leaves the default result.
    // Objects and functions arrive only as their kind, without content.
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

// The caller owns the returned value and has to release it.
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
    // Objects and functions have no script form here and become undefined, like Undefined itself.
    default:
        return jsc_value_new_undefined(context);
    }
}

std::string StringProperty(JSCValue* object, const char* name)
{
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string result;
    // A missing property or one of another type gives an empty string instead of being converted
    // to text.
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        result = text;
        g_free(text);
    }
    g_object_unref(value);
    return result;
}


} // namespace orv::webkit
