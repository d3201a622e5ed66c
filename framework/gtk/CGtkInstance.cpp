#include "framework/gtk/CGtkInstance.h"

#include <gdk/gdkx.h>

#include "framework/core/Text.h"

namespace orv::gtk {

namespace {

constexpr guint32 kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 kPrimaryOwner = 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
constexpr int kRequestNameTimeoutMs = 5000;
// The running client answers from its event loop; a busy one may take a while.
constexpr int kHandOverTimeoutMs = 25000;

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="com.Lunvale.Client">
    <method name="Start">
      <arg type="s" name="address" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>
)XML";

GDBusInterfaceInfo* InterfaceInfo()
{
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node ? g_dbus_node_info_lookup_interface(node, CGtkInstance::kInterface) : nullptr;
}

} // namespace

InstanceRole CGtkInstance::Claim(const std::string& busName, const std::wstring& address,
                                 std::function<void(const std::wstring& address)> onLaterStart)
{
    if (m_pBus) return InstanceRole::First;
    if (!g_dbus_is_name(busName.c_str()) || g_dbus_is_unique_name(busName.c_str())) return InstanceRole::Alone;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return InstanceRole::Alone;
    GDBusInterfaceInfo* info = InterfaceInfo();
    static const GDBusInterfaceVTable vtable = {&CGtkInstance::OnMethodCall, nullptr, nullptr, {}};
    // The interface first: a later start that finds the name finds it answering.
    m_nObject = info ? g_dbus_connection_register_object(bus, kPath, info, &vtable, this, nullptr, nullptr) : 0;
    if (!m_nObject) {
        g_object_unref(bus);
        return InstanceRole::Alone;
    }
    m_pBus = bus;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", busName.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kRequestNameTimeoutMs, nullptr, nullptr);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    if (reply && result == kPrimaryOwner) {
        m_strName = busName;
        m_onLaterStart = std::move(onLaterStart);
        return InstanceRole::First;
    }
    Release();
    // No answer from the bus at all: on our own, as without a session.
    return reply ? HandOver(busName, address) : InstanceRole::Alone;
}

InstanceRole CGtkInstance::HandOver(const std::string& busName, const std::wstring& address)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return InstanceRole::Alone;
    // GTK took the launcher's startup id from the environment at start-up;
    // the running client finishes the startup notification with it.
    const char* startupId = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) startupId = gdk_x11_display_get_startup_notification_id(display);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, busName.c_str(), kPath, kInterface, "Start",
        g_variant_new("(ss)", WideToUtf8(address).c_str(), startupId ? startupId : ""), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kHandOverTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(bus);
    if (!reply) return InstanceRole::Alone; // the holder went away or hangs: run rather than show nothing
    g_variant_unref(reply);
    return InstanceRole::Later;
}

void CGtkInstance::Release()
{
    if (!m_pBus) return;
    if (!m_strName.empty()) {
        GVariant* reply = g_dbus_connection_call_sync(
            m_pBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
            g_variant_new("(s)", m_strName.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            kRequestNameTimeoutMs, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    if (m_nObject) g_dbus_connection_unregister_object(m_pBus, m_nObject);
    g_object_unref(m_pBus);
    m_pBus = nullptr;
    m_nObject = 0;
    m_strName.clear();
    m_onLaterStart = nullptr;
}

void CGtkInstance::OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                GVariant* params, GDBusMethodInvocation* invocation, void* token)
{
    auto* self = static_cast<CGtkInstance*>(token);
    if (g_strcmp0(method, "Start") != 0) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                              method);
        return;
    }
    const char* address = nullptr;
    const char* startupId = nullptr;
    g_variant_get(params, "(&s&s)", &address, &startupId);
    const std::wstring text = Utf8ToWide(address);
    // With the launcher's id (and its time) the window the client brings up
    // may take the focus, and the launcher's busy cursor ends.
    GdkDisplay* display = gdk_display_get_default();
    if (startupId && *startupId && display && GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_set_startup_notification_id(display, startupId);
    // The later start is answered at once: it only waits to know it may end.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self->m_onLaterStart) {
        auto handler = self->m_onLaterStart;
        handler(text);
    }
}

} // namespace orv::gtk
