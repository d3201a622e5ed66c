/*
 * Serves a flat popup menu over D-Bus through the com.canonical.dbusmenu interface, so that
 * another process can show it and report clicks. SetItems turns the items into entries with unique
 * ids and announces a new revision; HandleMethod then answers layout and property requests from
 * those entries through Layout and Properties. Clicks come back as events, and Clicked passes the
 * command id to the handler given at construction. The bus registration holds a life-guard token
 * instead of the object pointer, so a call that arrives after the menu is gone can be recognised
 * and refused.
 */
#include "framework/gtk/CDbusMenu.h"

#include <algorithm>
#include <set>

#include "framework/core/Text.h"

namespace orv {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr int kRootId = 0;
constexpr int kFirstFreeId = 0x10000; // above every command id

// GDBus checks incoming arguments against these signatures before the handler runs, which is why
// HandleMethod unpacks them without testing types. A signature changed here must be changed in the
// matching format string there too.
constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>
)XML";

// Parsed once and kept for good: the interface returned is owned by the static node, so callers
// neither hold nor release it.
GDBusInterfaceInfo* InterfaceInfo()
{
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node ? g_dbus_node_info_lookup_interface(node, kInterface) : nullptr;
}

// An empty name list asks for every property.
bool Wanted(GVariant* names, const char* name)
{
    if (!names || g_variant_n_children(names) == 0) return true;
    for (gsize i = 0; i < g_variant_n_children(names); ++i) {
        const char* wanted = nullptr;
        // The & borrows the string from the list, so there is nothing to free.
        g_variant_get_child(names, i, "&s", &wanted);
        if (g_strcmp0(wanted, name) == 0) return true;
    }
    return false;
}

void ReturnInvalidId(GDBusMethodInvocation* invocation, int id)
{
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
}

} // namespace

CDbusMenu::CDbusMenu(GDBusConnection* bus, std::string path, CommandHandler onCommand)
    : m_pBus(G_DBUS_CONNECTION(g_object_ref(bus)))
    , m_strPath(std::move(path))
    , m_onCommand(std::move(onCommand))
{
    // The empty third slot is the property setter; the properties above are all read-only.
    static const GDBusInterfaceVTable vtable = {&CDbusMenu::OnMethodCall, &CDbusMenu::OnGetProperty, nullptr, {}};
    GDBusInterfaceInfo* info = InterfaceInfo();
    if (!info) return;
    // A failed registration yields 0, which the destructor and SetItems take to mean that there is
    // nothing to unregister or signal.
    m_nRegistration = g_dbus_connection_register_object(m_pBus, m_strPath.c_str(), info, &vtable, m_guard.NewToken(),
                                                        &CLifeGuard<CDbusMenu>::Free, nullptr);
}

CDbusMenu::~CDbusMenu()
{
    // Unregistering needs the connection, so our reference to it is dropped last.
    if (m_nRegistration) g_dbus_connection_unregister_object(m_pBus, m_nRegistration);
    g_object_unref(m_pBus);
}

// Item texts mark the mnemonic with an ampersand, dbusmenu labels with an underscore. "&Open"
// becomes "_Open", "A && B" becomes "A & B", "my_file" becomes "my__file", and a lone ampersand at
// the very end is dropped.
std::string CDbusMenu::MnemonicLabel(const CString& text)
{
    CString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'_') {
            out += L"__";
        } else if (c == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                out += L'&';
                // Steps over the second ampersand of the pair, which would otherwise be read as a
                // mnemonic mark of its own.
                ++i;
            } else if (i + 1 < text.size()) {
                out += L'_';
            }
        } else {
            out += c;
        }
    }
    return WideToUtf8(out);
}

void CDbusMenu::SetItems(const std::vector<PopupMenuItem>& items)
{
    // An unchanged menu causes no new revision and no signal. The sizes are compared first because
    // std::equal takes the length from the first range only; the flag lets a first, empty list
    // still count as a change.
    if (m_bHasItems && items.size() == m_entries.size() &&
        std::equal(items.begin(), items.end(), m_entries.begin(), [](const PopupMenuItem& a, const Entry& b) { return a == b.item; }))
        return;
    m_bHasItems = true;
    m_entries.clear();
    std::set<int> used;
    int nextFree = kFirstFreeId;
    for (const PopupMenuItem& item : items) {
        Entry entry;
        entry.item = item;
        const int command = int(item.id);
        // insert runs only for a real, positive command and reports false for a repeat. Items 5,
        // separator, 5 thus get the ids 5, 65536 and 65537, and a click on the last still sends
        // command 5, because Clicked passes on the item's own id.
        if (!item.separator && command > 0 && used.insert(command).second) {
            entry.id = command;
        } else {
            entry.id = nextFree++;
        }
        m_entries.push_back(std::move(entry));
    }
    // Raised before the signal, so that a host that reacts with GetLayout gets the revision it was
    // told about.
    ++m_nRevision;
    if (m_nRegistration) {
        // No destination means a broadcast, and naming the root as parent tells hosts that the
        // whole menu has changed.
        g_dbus_connection_emit_signal(m_pBus, nullptr, m_strPath.c_str(), kInterface, "LayoutUpdated",
                                      g_variant_new("(ui)", m_nRevision, kRootId), nullptr);
    }
}

// The pointer leads into m_entries and is good only until the next SetItems; an unknown id gives
// null, and so does the root, which has no entry.
const CDbusMenu::Entry* CDbusMenu::FindEntry(int id) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

// Returns a floating dictionary, or null for an unknown id. A container it is put into takes it
// over; a caller that only reads it has to sink and release it, as GetProperty does.
GVariant* CDbusMenu::Properties(int id, GVariant* names) const
{
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (id == kRootId) {
        // Tells the host that the root has children to show; without it they could be overlooked.
        if (Wanted(names, "children-display")) g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&props);
    }
    const Entry* entry = FindEntry(id);
    if (!entry) {
        // A builder that is not ended must be cleared, or what it has allocated leaks.
        g_variant_builder_clear(&props);
        return nullptr;
    }
    if (entry->item.separator) {
        if (Wanted(names, "type")) g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
    } else {
        if (Wanted(names, "label"))
            g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(MnemonicLabel(entry->item.text).c_str()));
        if (Wanted(names, "enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(!entry->item.grayed));
    }
    if (Wanted(names, "visible")) g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
    return g_variant_builder_end(&props);
}

// (ia{sv}av): the item, its properties and (for the root, the only item with
// children) its children down to `depth` levels, -1 meaning all.
GVariant* CDbusMenu::Layout(int id, int depth, GVariant* names) const
{
    GVariant* props = Properties(id, names);
    if (!props) return nullptr;
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Depth 0 gives the root with an empty child list. Depth 2 passes 1 on to the items, where it
    // has no effect, as the id test stops the recursion after one level.
    if (id == kRootId && depth != 0) {
        for (const Entry& entry : m_entries) {
            // The ids come straight from m_entries, so the inner call finds its entry and does not
            // return null, which "v" could not take.
            g_variant_builder_add(&children, "v", Layout(entry.id, depth < 0 ? -1 : depth - 1, names));
        }
    }
    // g_variant_new takes over the floating props and ends the children builder, so neither needs
    // releasing here.
    return g_variant_new("(i@a{sv}av)", id, props, &children);
}

// The result says whether the id exists, not whether a command ran: other event types and clicks
// on separators or grayed items are accepted and do nothing.
bool CDbusMenu::Clicked(int id, const char* eventId)
{
    if (id == kRootId) return true;
    const Entry* entry = FindEntry(id);
    if (!entry) return false;
    // Grayed items are tested here as well as reported in Properties, because a host may still be
    // showing an older layout.
    if (g_strcmp0(eventId, "clicked") == 0 && !entry->item.separator && !entry->item.grayed && m_onCommand) {
        // The entry is not read again after the handler returns, so a handler that replaces the
        // items through SetItems leaves no stale pointer in use here.
        m_onCommand(entry->item.id);
    }
    return true;
}

// Each branch answers the invocation exactly once. Answering also gives the invocation up, so the
// error paths return at once.
void CDbusMenu::HandleMethod(const char* method, GVariant* params, GDBusMethodInvocation* invocation)
{
    if (g_strcmp0(method, "GetLayout") == 0) {
        gint32 parent = 0;
        gint32 depth = -1;
        GVariant* names = nullptr;
        g_variant_get(params, "(ii@as)", &parent, &depth, &names);
        GVariant* layout = Layout(parent, depth, names);
        // Released before the null test, so that both outcomes free it.
        g_variant_unref(names);
        if (!layout) return ReturnInvalidId(invocation, parent);
        // The revision goes out with the layout, so the host can match it with the one in
        // LayoutUpdated.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", m_nRevision, layout));
    } else if (g_strcmp0(method, "GetGroupProperties") == 0) {
        GVariant* ids = nullptr;
        GVariant* names = nullptr;
        g_variant_get(params, "(@ai@as)", &ids, &names);
        GVariantBuilder result;
        g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
        std::vector<int> wanted;
        for (gsize i = 0; i < g_variant_n_children(ids); ++i) {
            gint32 id = 0;
            g_variant_get_child(ids, i, "i", &id);
            wanted.push_back(id);
        }
        // An empty id list asks for everything: the root first, then the entries in menu order.
        if (wanted.empty()) {
            wanted.push_back(kRootId);
            for (const Entry& entry : m_entries) wanted.push_back(entry.id);
        }
        for (int id : wanted) {
            // Unknown ids are simply left out, as the reply has no place to list errors.
            if (GVariant* props = Properties(id, names)) g_variant_builder_add(&result, "(i@a{sv})", id, props);
        }
        g_variant_unref(ids);
        g_variant_unref(names);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    } else if (g_strcmp0(method, "GetProperty") == 0) {
        gint32 id = 0;
        const char* name = nullptr;
        g_variant_get(params, "(i&s)", &id, &name);
        // Built without a name filter, so that the lookup below can tell an unknown property from
        // an unknown item.
        GVariant* props = Properties(id, nullptr);
        if (!props) return ReturnInvalidId(invocation, id);
        // The lookup returns a reference of its own, so the dictionary can go before the value is
        // used.
        GVariant* value = g_variant_lookup_value(props, name, nullptr);
        // The dictionary is still floating; sinking it first makes it ours, and the release then
        // frees it.
        g_variant_unref(g_variant_ref_sink(props));
        if (!value) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property %s", name);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else if (g_strcmp0(method, "Event") == 0) {
        gint32 id = 0;
        const char* eventId = nullptr;
        // The two nulls skip the event data and the timestamp, which are not used.
        g_variant_get(params, "(i&svu)", &id, &eventId, nullptr, nullptr);
        if (!Clicked(id, eventId)) return ReturnInvalidId(invocation, id);
        // Event has no output arguments, but the caller still gets an empty reply.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (g_strcmp0(method, "EventGroup") == 0) {
        GVariant* events = g_variant_get_child_value(params, 0);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        for (gsize i = 0; i < g_variant_n_children(events); ++i) {
            gint32 id = 0;
            const char* eventId = nullptr;
            g_variant_get_child(events, i, "(i&svu)", &id, &eventId, nullptr, nullptr);
            // A bad id does not stop the group: the remaining events are still handled, and the
            // reply lists the ids that failed.
            if (!Clicked(id, eventId)) g_variant_builder_add(&errors, "i", id);
        }
        g_variant_unref(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    } else if (g_strcmp0(method, "AboutToShow") == 0) {
        gint32 id = 0;
        g_variant_get(params, "(i)", &id);
        if (id != kRootId && !FindEntry(id)) return ReturnInvalidId(invocation, id);
        // No update is needed on opening, because SetItems has already announced any change.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (g_strcmp0(method, "AboutToShowGroup") == 0) {
        GVariant* ids = g_variant_get_child_value(params, 0);
        GVariantBuilder updates;
        GVariantBuilder errors;
        g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        for (gsize i = 0; i < g_variant_n_children(ids); ++i) {
            gint32 id = 0;
            g_variant_get_child(ids, i, "i", &id);
            if (id != kRootId && !FindEntry(id)) g_variant_builder_add(&errors, "i", id);
        }
        g_variant_unref(ids);
        // The updates list stays empty for the same reason as in AboutToShow; only unknown ids are
        // reported.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
    }
}

void CDbusMenu::OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                             GDBusMethodInvocation* invocation, void* token)
{
    CDbusMenu* self = CLifeGuard<CDbusMenu>::From(token);
    // Even without a menu the call must be answered, or the caller would wait until its timeout.
    if (!self) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "menu is gone");
        return;
    }
    self->HandleMethod(method, params, invocation);
}

// The answers are constants and the token is not used, so this works whether or not the menu still
// exists. Their types must match the property signatures in the introspection data.
GVariant* CDbusMenu::OnGetProperty(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                   GError** error, void*)
{
    if (g_strcmp0(property, "Version") == 0) return g_variant_new_uint32(3);
    if (g_strcmp0(property, "TextDirection") == 0) return g_variant_new_string("ltr");
    if (g_strcmp0(property, "Status") == 0) return g_variant_new_string("normal");
    if (g_strcmp0(property, "IconThemePath") == 0) return g_variant_new_strv(nullptr, 0);
    // GDBus expects an error to be set whenever a getter returns null.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

} // namespace orv
