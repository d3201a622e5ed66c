/*
 * Publishes one tray icon on the session bus, registers it with the StatusNotifierWatcher and
 * reports whether a panel shows it. The constructor exports the object, asks for a bus name and
 * watches for the watcher; the rest follows from callbacks on the main context. Once the name is
 * settled and the watcher is there, TryRegister and AskForHost send their questions, and the
 * answers meet in NotifyShown. Panels read the data through Property after a change signal and
 * send clicks through OnMethodCall. Callbacks hold a CLifeGuard token, so one that arrives late
 * finds null instead of a dead object.
 */
#include "framework/gtk/CStatusNotifierItem.h"

#include <unistd.h>

#include "framework/core/Text.h"

namespace orv {

namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Bounds the wait for each answer. A watcher that hangs thus ends in an error reply, and
// m_nPendingAnswers still comes down.
constexpr int kRegisterTimeoutMs = 5000;
// Panels draw icons at 16 to 64 pixels (twice that on dense screens); larger
// frames only make the property heavy.
constexpr int kLargestPixmap = 128;

// GDBus answers introspection from this text and uses it to route calls. A property listed here
// needs a branch in Property, and a method needs one in OnMethodCall, with the same type
// signature.
constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="Activate">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="Scroll">
      <arg type="i" name="delta" direction="in"/>
      <arg type="s" name="orientation" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg type="s" name="status"/>
    </signal>
  </interface>
</node>
)XML";

// Parsed once and kept for the whole process, because the returned interface belongs to the node.
// Null if the text does not parse, in which case the constructor exports nothing.
GDBusInterfaceInfo* InterfaceInfo()
{
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node ? g_dbus_node_info_lookup_interface(node, kInterface) : nullptr;
}

// An empty array has no element to take its type from, so the type is given outright.
GVariant* EmptyPixmaps()
{
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The process id keeps programs apart and the counter keeps icons apart: process 4242 gets names
// ending in -4242-1, then -4242-2.
std::string NextWellKnownName()
{
    static int s_nInstance = 0;
    return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++s_nInstance);
}

} // namespace

// Each step depends on the one before it, and an early return leaves the remaining ids at 0, which
// the destructor tests. The object is exported before the name is requested, so whoever sees the
// name can already read the item. Each registration gets a token of its own, which GLib frees when
// that registration ends.
CStatusNotifierItem::CStatusNotifierItem(GDBusConnection* bus, Handlers handlers)
    : m_pBus(G_DBUS_CONNECTION(g_object_ref(bus)))
    , m_handlers(std::move(handlers))
    , m_menu(bus, kMenuPath, [this](UINT command) {
        if (m_handlers.onCommand) m_handlers.onCommand(command);
    })
    , m_strWellKnown(NextWellKnownName())
    , m_pCancel(g_cancellable_new())
{
    // The empty slot is the property setter; the interface offers its properties for reading only.
    static const GDBusInterfaceVTable vtable = {&CStatusNotifierItem::OnMethodCall, &CStatusNotifierItem::OnGetProperty,
                                                nullptr, {}};
    GDBusInterfaceInfo* info = InterfaceInfo();
    if (!info || !m_menu.IsExported()) return;
    m_nRegistration = g_dbus_connection_register_object(m_pBus, kItemPath, info, &vtable, m_guard.NewToken(),
                                                        &CLifeGuard<CStatusNotifierItem>::Free, nullptr);
    if (!m_nRegistration) return;
    m_nOwnName = g_bus_own_name_on_connection(m_pBus, m_strWellKnown.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                              &CStatusNotifierItem::OnNameAcquired, &CStatusNotifierItem::OnNameLost,
                                              m_guard.NewToken(), &CLifeGuard<CStatusNotifierItem>::Free);
    // Hosts come and go while the watcher stays (a panel restarts, an extension is switched off).
    m_nWatcherSignals = g_dbus_connection_signal_subscribe(
        m_pBus, kWatcherName, kWatcherName, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &CStatusNotifierItem::OnWatcherSignal, m_guard.NewToken(), &CLifeGuard<CStatusNotifierItem>::Free);
    // The watch also reports the state at the start: one of the two callbacks comes even if the
    // watcher has been running all along or is not there.
    m_nWatch = g_bus_watch_name_on_connection(m_pBus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              &CStatusNotifierItem::OnWatcherAppeared,
                                              &CStatusNotifierItem::OnWatcherVanished, m_guard.NewToken(),
                                              &CLifeGuard<CStatusNotifierItem>::Free);
}

CStatusNotifierItem::~CStatusNotifierItem()
{
    // Calls in flight now end as cancelled. Their handlers still run, later and without an object,
    // and free their tokens.
    g_cancellable_cancel(m_pCancel);
    if (m_nWatch) g_bus_unwatch_name(m_nWatch);
    if (m_nWatcherSignals) g_dbus_connection_signal_unsubscribe(m_pBus, m_nWatcherSignals);
    // Giving the name up is what tells the watcher that the icon is gone.
    if (m_nOwnName) g_bus_unown_name(m_nOwnName);
    if (m_nRegistration) g_dbus_connection_unregister_object(m_pBus, m_nRegistration);
    g_object_unref(m_pCancel);
    g_object_unref(m_pBus);
}

void CStatusNotifierItem::SetTip(const CString& tip)
{
    const std::string utf8 = WideToUtf8(tip);
    // An unchanged tip sends no signals, so repeated updates do not make panels fetch it again.
    if (utf8 == m_strTip) return;
    m_strTip = utf8;
    // The tip serves as both title and tooltip, hence two signals. They carry no text: a panel
    // reads the property again after them, so m_strTip has to be set first.
    Emit("NewTitle", nullptr);
    Emit("NewToolTip", nullptr);
}

void CStatusNotifierItem::SetIcon(std::shared_ptr<const CIcon> icon)
{
    m_pIcon = std::move(icon);
    Emit("NewIcon", nullptr);
}

// Takes over a floating params value, as the GDBus call does. The null destination makes the
// signal a broadcast.
void CStatusNotifierItem::Emit(const char* signal, GVariant* params)
{
    if (!m_nRegistration) {
        // With nothing exported the value would leak; sinking the floating reference and dropping
        // it frees it.
        if (params) g_variant_unref(g_variant_ref_sink(params));
        return;
    }
    g_dbus_connection_emit_signal(m_pBus, nullptr, kItemPath, kInterface, signal, params, nullptr);
}

GVariant* CStatusNotifierItem::IconPixmaps() const
{
    if (!m_pIcon || m_pIcon->Frames().empty()) return EmptyPixmaps();
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    const auto& frames = m_pIcon->Frames();
    for (const IconFrame& frame : frames) {
        // The first frame is sent whatever its size, so an icon that has large frames only is not
        // left blank. Frames of 16, 48 and 256 give 16 and 48, while 256, 48 and 16 give all
        // three.
        if (frame.width > kLargestPixmap && &frame != &frames.front()) continue;
        // Copies the pixels, so the variant does not depend on the icon staying alive. The element
        // size is 1, which makes the length a count of bytes.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, frame.argb.data(), frame.argb.size(), 1);
        g_variant_builder_add(&pixmaps, "(ii@ay)", frame.width, frame.height, bytes);
    }
    return g_variant_builder_end(&pixmaps);
}

// Returns a new floating value, or null for an unknown name, which OnGetProperty turns into a
// D-Bus error.
GVariant* CStatusNotifierItem::Property(const char* name) const
{
    const std::string_view property = name;
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    // The program name is what CGtkPlatform::SetAppID sets; the literal is used while there is
    // none.
    if (property == "Id") return g_variant_new_string(g_get_prgname() ? g_get_prgname() : "orvessa");
    if (property == "Title") return g_variant_new_string(m_strTip.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    if (property == "IconPixmap") return IconPixmaps();
    if (property == "IconThemePath" || property == "IconName" || property == "OverlayIconName" ||
        property == "AttentionIconName" || property == "AttentionMovieName")
        return g_variant_new_string("");
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return EmptyPixmaps();
    // The fields are icon name, icon pixmaps, title and text. The tip goes into the title and the
    // others stay empty.
    if (property == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmaps(), m_strTip.c_str(), "");
    // False tells panels that a plain click should call Activate and not just open the menu.
    if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property == "Menu") return g_variant_new_object_path(m_menu.Path().c_str());
    return nullptr;
}

void CStatusNotifierItem::TryRegister()
{
    // The name and the watcher can come in either order, so both paths call this and the later one
    // gets through. An empty service means there is no address to register.
    if (!m_bNameSettled || !m_bWatcherPresent || m_strService.empty()) return;
    // Counted before the call is sent, so NotifyShown knows that an answer is still to come. The
    // flag below keeps the bus from starting a watcher just for this.
    ++m_nPendingAnswers;
    g_dbus_connection_call(m_pBus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", m_strService.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kRegisterTimeoutMs, m_pCancel, &CStatusNotifierItem::OnRegisterReply, m_guard.NewToken());
}

// Every answer is passed on, changed or not: a first "not shown" is what
// sends the icon to the XEmbed tray. While the watcher has questions to
// answer, a "not shown" waits for them, so a panel that will show the icon
// does not get an XEmbed copy of it first.
void CStatusNotifierItem::SetRegistered(bool registered)
{
    m_bRegistered = registered;
    NotifyShown();
}

void CStatusNotifierItem::SetHostPresent(bool present)
{
    m_bHostPresent = present;
    NotifyShown();
}

void CStatusNotifierItem::NotifyShown()
{
    // Say both questions are open, a count of 2. The first answer lowers it to 1, and if the icon
    // is not shown yet, nothing is reported; the second lowers it to 0 and its result goes out
    // either way. Once the watcher is gone there is nothing to wait for, so the count no longer
    // holds the report back.
    if (!IsShown() && m_nPendingAnswers > 0 && m_bWatcherPresent) return;
    if (m_handlers.onShown) m_handlers.onShown(IsShown());
}

// Reads the watcher's property through the standard Properties interface. The expected reply type
// is checked by GDBus, so a reply of another shape arrives as an error.
void CStatusNotifierItem::AskForHost()
{
    ++m_nPendingAnswers;
    g_dbus_connection_call(m_pBus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegisterTimeoutMs, m_pCancel,
                           &CStatusNotifierItem::OnHostReply, m_guard.NewToken());
}

void CStatusNotifierItem::OnHostReply(GObject* source, GAsyncResult* result, void* token)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // The object has to be looked up before the token is freed. A method call has no destroy
    // notify, so its reply handler frees the token on every path.
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    CLifeGuard<CStatusNotifierItem>::Free(token);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    // Lowered before SetHostPresent, or NotifyShown would hold back the result while waiting for
    // this very answer. It is lowered for errors and late replies too, since those questions are
    // also over.
    if (self && !cancelled) --self->m_nPendingAnswers;
    // A watcher that does not tell is taken at its word that it shows what registers.
    bool present = true;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // A value that is not a boolean leaves the default of true, just as a failed call does.
        if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) present = g_variant_get_boolean(value);
        if (value) g_variant_unref(value);
        g_variant_unref(reply);
    }
    // Cancelling is done by the destructor, and a reply from a watcher that has since left must
    // not bring its host back.
    if (!self || cancelled || !self->m_bWatcherPresent) return;
    self->SetHostPresent(present);
}

void CStatusNotifierItem::OnWatcherSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                          GVariant*, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    if (!self || !self->m_bWatcherPresent) return;
    const std::string_view name = signal;
    // One host is enough, so its arrival needs no question. Other signals of the watcher are
    // ignored.
    if (name == "StatusNotifierHostRegistered") self->SetHostPresent(true);
    // Another host may still be there: ask.
    else if (name == "StatusNotifierHostUnregistered") self->AskForHost();
}

void CStatusNotifierItem::OnRegisterReply(GObject* source, GAsyncResult* result, void* token)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    CLifeGuard<CStatusNotifierItem>::Free(token);
    // The reply has no content of interest; that one came at all is what marks success.
    if (reply) g_variant_unref(reply);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    if (!self || cancelled) return;
    --self->m_nPendingAnswers;
    // A reply that comes after the watcher went away says nothing about a host.
    self->SetRegistered(reply != nullptr && self->m_bWatcherPresent);
}

// The well-known name becomes the address given to the watcher. If the watcher was found first,
// registration happens from here.
void CStatusNotifierItem::OnNameAcquired(GDBusConnection*, const char* name, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    if (!self) return;
    self->m_bNameSettled = true;
    self->m_strService = name;
    self->TryRegister();
}

void CStatusNotifierItem::OnNameLost(GDBusConnection* bus, const char*, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    if (!self) return;
    // Without the well-known name the watcher can still reach the item at the
    // connection's own name and the usual path.
    const char* unique = bus ? g_dbus_connection_get_unique_name(bus) : nullptr;
    // Registers again only if the address differs, so a repeated loss does not send the same
    // request twice. A closed connection gives no name at all, and TryRegister then does nothing.
    const bool changed = self->m_strService != (unique ? unique : "");
    self->m_bNameSettled = true;
    self->m_strService = unique ? unique : "";
    if (changed) self->TryRegister();
}

// A watcher that has just started knows nothing of earlier registrations, so the item registers
// anew with each one. If the name is not settled yet, TryRegister returns and the name callbacks
// call it later.
void CStatusNotifierItem::OnWatcherAppeared(GDBusConnection*, const char*, const char*, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    if (!self) return;
    self->m_bWatcherPresent = true;
    self->AskForHost();
    self->TryRegister();
}

void CStatusNotifierItem::OnWatcherVanished(GDBusConnection*, const char*, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    if (!self) return;
    // Cleared before SetRegistered, because NotifyShown would otherwise hold the "not shown" back
    // for answers still pending. When no watcher runs at the start, this report is what brings up
    // the XEmbed icon.
    self->m_bWatcherPresent = false;
    self->SetRegistered(false);
    self->m_bHostPresent = false;
}

void CStatusNotifierItem::OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                       GVariant*, GDBusMethodInvocation* invocation, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    if (!self) {
        // An invocation has to be answered exactly once, even without an object, or the caller
        // waits for its timeout.
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "icon is gone");
        return;
    }
    const std::string_view name = method;
    UINT mouse = 0;
    // Activate is the plain click; SecondaryActivate (a middle click on most
    // panels) does the same, since the icon has only one action.
    if (name == "Activate" || name == "SecondaryActivate") mouse = WM_LBUTTONDOWN;
    else if (name == "ContextMenu") mouse = WM_RBUTTONDOWN;
    else if (name != "Scroll") {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
        return;
    }
    // Scroll also ends here and gets an empty reply without any action. The answer goes out before
    // the handler runs, so the panel does not wait for what the click sets off.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (mouse && self->m_handlers.onMouse) self->m_handlers.onMouse(mouse);
}

GVariant* CStatusNotifierItem::OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                             const char* property, GError** error, void* token)
{
    CStatusNotifierItem* self = CLifeGuard<CStatusNotifierItem>::From(token);
    GVariant* value = self ? self->Property(property) : nullptr;
    // GDBus needs either a value or an error from this function. A vanished object and an unknown
    // name both end as this error.
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return value;
}

} // namespace orv
