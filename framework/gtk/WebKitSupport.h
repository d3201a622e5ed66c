#pragma once
// What the web view's files share: the script every document gets, text
// helpers, values across window.external, the view's own pop-up windows, the
// player's kind of a failure, and the records of a held navigation.
#include <string>

#include <webkit2/webkit2.h>

#include "framework/gtk/WebKitBrowserControl.h"

namespace orv::webkit {

// Put into every document of the view before its own scripts run (see
// WebKitSupport.cpp).
extern const char* const kPageScript;

// The outermost document shows no scroll bars (and so cannot be scrolled by the player).
constexpr const char* kNoScrollBarsStyle = "html { overflow: hidden !important; }";

// A navigation waits at most this long for its frame marks.
constexpr guint kHoldTimeoutMs = 1500;
// Marks older than this belong to navigations that never came.
constexpr gint64 kMarkLifetimeUs = 10 * G_USEC_PER_SEC;
constexpr std::size_t kMaxMarks = 64;

std::string Utf8(const CString& text);
CString Wide(const char* text);
std::string JsonString(const std::string& text);
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);
bool IsAboutAddress(const CString& url);
// The player's kind of a failure, from the engine's, the network stack's
// and the resolver's errors.
LoadFailure LoadFailureOf(const GError* error);
// A text no page can guess: 128 random bits in hex.
std::string NewToken();
std::string WithoutFragment(const std::string& url);
std::string WithoutQuery(const std::string& url);
const char* RequestUri(WebKitNavigationAction* action);
// The Navigation API's navigate event tells a frame's own navigations; the
// engine has it behind a feature switch.
void EnableNavigationEvents(WebKitSettings* settings);

// Pop-up windows the view opens itself: plain browser windows.
GtkWidget* OpenPopup(WebKitWebView* opener);
int OpenPopupCount();

// Values across window.external.
ExternalValue FromPacked(JSCValue* packed);
JSCValue* ToJs(JSCContext* context, const ExternalValue& value);
std::string StringProperty(JSCValue* object, const char* name);

} // namespace orv::webkit

namespace orv {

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

} // namespace orv
