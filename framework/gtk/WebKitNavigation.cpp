/*
 * Answers the engine's questions about navigations and new windows by asking the host, and serves
 * the notes and calls that scripts post. An ordinary navigation is held until the page's process
 * replies or a timer runs out, so that a frame's mark can arrive first; its release spends the
 * mark and asks the host. Redirects, the host's own loads and history moves to addresses the page
 * does not hold skip that wait. Marks, held decisions and the last allowed new-window address stay
 * in the control between callbacks.
 */
#include "framework/gtk/WebKitBrowserControl.h"

#include <algorithm>

#include "framework/core/Text.h"
#include "framework/gtk/WebKitSupport.h"

namespace orv {

using namespace webkit;

// --- Navigation decisions ---

gboolean CWebKitBrowserControl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<CWebKitBrowserControl*>(data);
    // FALSE leaves the decision to the engine's default; TRUE means it is answered here, now or
    // later. Responses must leave before the cast below, since their decision object is not a
    // navigation one.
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
    // A history move is started by the engine, ahead of any script of the
    // frame's. The list holds the page's own addresses only: a frame's moves
    // go to addresses it does not hold.
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD &&
        !self->InPageHistory(url)) {
        self->DecideNavigation(decision, url, false);
        return TRUE;
    }
    // The host's own load is the page's by definition: nothing to wait for.
    if (!self->m_hostLoad.empty() && url == self->m_hostLoad) {
        // Good for one navigation only: if the page later goes to the same address by itself, that
        // one is held like any other.
        self->m_hostLoad.clear();
        self->DecideNavigation(decision, url, true);
        return TRUE;
    }
    self->HoldNavigation(decision, url);
    return TRUE;
}

// Keeps a reference to the decision and starts two triggers, the timer and the engine's reply;
// whichever comes first releases it. Both carry the id, not the pointer: if the timer releases id
// 1, the later reply finds no id 1 and does nothing.
void CWebKitBrowserControl::HoldNavigation(WebKitPolicyDecision* decision, const std::string& url)
{
    auto* held = new Held { m_nextHeld++, WEBKIT_POLICY_DECISION(g_object_ref(decision)), url, 0, m_preparing };
    held->timeout = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kHoldTimeoutMs,
        [](gpointer data) -> gboolean {
            auto* t = static_cast<Ticket*>(data);
            if (CWebKitBrowserControl* self = *t->alive) {
                // Zeroed so that ReleaseHeld does not remove the source that is running right now.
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
            // The answer itself does not matter, only that it has arrived. The ticket is deleted
            // even when the control has gone.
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
    // Removing the timer also deletes its ticket, through the destroy function given with it.
    if (held->timeout) g_source_remove(held->timeout);
    // Neither branch asks the host or spends a mark.
    if (held->preparing) {
        // The host navigated meanwhile: its load has replaced this one.
        if (m_preparing) webkit_policy_decision_use(held->decision);
        else webkit_policy_decision_ignore(held->decision);
        g_object_unref(held->decision);
        delete held;
        return;
    }
    // Looked up only now, because the mark may have been posted while the navigation was held.
    const bool frame = ConsumeMark(held->url);
    WebKitPolicyDecision* decision = held->decision;
    const std::string url = held->url;
    // The entry is gone and its values are in locals before the host is asked, as the host's
    // handler may end the control. The reference taken in HoldNavigation lasts until the decision
    // has been answered.
    delete held;
    DecideNavigation(decision, url, !frame);
    g_object_unref(decision);
}

void CWebKitBrowserControl::DecideNavigation(WebKitPolicyDecision* decision, const std::string& url, bool mainFrame)
{
    bool cancel = false;
    // This copy outlives the control, so it can tell after the event whether members may still be
    // touched. The decision is answered in either case.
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
    // Marks are appended in time order, so the expired ones are all at the front.
    const gint64 now = g_get_monotonic_time();
    while (!m_marks.empty() && now - m_marks.front().time > kMarkLifetimeUs) m_marks.pop_front();
    const std::string exact = WithoutFragment(url);
    const std::string bare = WithoutQuery(url);
    const auto it = std::find_if(m_marks.begin(), m_marks.end(), [&](const Mark& mark) {
        return mark.anyQuery ? WithoutQuery(mark.url) == bare : WithoutFragment(mark.url) == exact;
    });
    if (it == m_marks.end()) return false;
    // One mark accounts for one navigation: two frame loads of the same address need two marks.
    m_marks.erase(it);
    return true;
}

// True if the back list, the current item or the forward list holds the address, fragments aside.
// Each item is compared by its final and its original address, so an entry that was redirected
// matches under both.
bool CWebKitBrowserControl::InPageHistory(const std::string& url) const
{
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(m_view);
    const std::string exact = WithoutFragment(url);
    auto holds = [&](GList* items) {
        bool found = false;
        for (GList* it = items; it && !found; it = it->next) {
            auto* item = WEBKIT_BACK_FORWARD_LIST_ITEM(it->data);
            for (const char* uri : { webkit_back_forward_list_item_get_uri(item),
                                     webkit_back_forward_list_item_get_original_uri(item) })
                if (uri && WithoutFragment(uri) == exact) found = true;
        }
        // The list cells belong to the caller, the items do not. The forward list is fetched only
        // when the first search fails, so each list fetched is also freed.
        g_list_free(items);
        return found;
    };
    WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
    GList* items = webkit_back_forward_list_get_back_list(list);
    if (current) items = g_list_prepend(items, current);
    return holds(items) || holds(webkit_back_forward_list_get_forward_list(list));
}

// Returns true when the host lets the window open; a host that leaves the flag alone allows it.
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
    // The test for empty keeps a request without an address from passing as already asked. The
    // note is cleared whatever the result, so it cannot cover a later window.
    const bool asked = !self->m_askedNewWindow.empty() && self->m_askedNewWindow == url;
    self->m_askedNewWindow.clear();
    if (!asked) {
        auto alive = self->m_alive;
        // The host is asked first and the control checked after, since the handler may end it.
        // Returning null opens no window.
        if (!self->AskNewWindow(url) || !*alive) return nullptr;
    }
    return OpenPopup(view);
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
        // Only the number 1 sets this; a missing property reads as undefined and leaves it false.
        const bool anyQuery = jsc_value_is_number(q) && jsc_value_to_int32(q) == 1;
        g_object_unref(q);
        // When the list is full the oldest mark gives way to the new one.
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
        // Only names in the host's list reach Invoke. Any other call, or one without an external
        // object, gets the default answer, so the script still receives a reply.
        if (std::find(names.begin(), names.end(), method) != names.end()) {
            std::vector<ExternalValue> args;
            JSCValue* list = jsc_value_object_get_property(message, "a");
            if (jsc_value_is_array(list)) {
                JSCValue* length = jsc_value_object_get_property(list, "length");
                // The length comes from the page: -1 becomes 0 arguments, and anything above the
                // limit is cut to it.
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

} // namespace orv
