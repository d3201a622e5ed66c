#pragma once
// Helpers of the tray tests: a main loop that runs until something holds,
// asynchronous D-Bus calls, and a StatusNotifierWatcher that plays the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "framework/core/MessageQueue.h"
#include "framework/shell/TrayIcon.h"
#include "tests/gtk/GtkTestSupport.h"

namespace orv::test {

// Runs the main loop until `done` holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return orv::gtktest::PumpUntil(done, timeoutMs);
}

// Lets pending D-Bus traffic settle for a while (for checks that nothing happens).
inline void Settle(int ms = 200)
{
    WaitUntil([] { return false; }, ms);
}

inline GDBusConnection* NewBusConnection()
{
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return bus;
}

// A method call answered through the main context (the item lives in this
// very process, so a blocking call would wait on itself).
struct CallResult {
    GVariant* reply = nullptr;
    std::string error;
    ~CallResult()
    {
        if (reply) g_variant_unref(reply);
    }
};

inline void Call(GDBusConnection* bus, const std::string& dest, const char* path, const char* iface, const char* method,
          GVariant* params, CallResult& result)
{
    bool done = false;
    struct Pending {
        CallResult* result;
        bool* done;
    };
    auto* pending = new Pending {&result, &done};
    g_dbus_connection_call(
        bus, dest.c_str(), path, iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* res, void* data) {
            auto* p = static_cast<Pending*>(data);
            GError* error = nullptr;
            p->result->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
            if (error) {
                p->result->error = error->message;
                g_error_free(error);
            }
            *p->done = true;
            delete p;
        },
        pending);
    ASSERT_TRUE(WaitUntil([&] { return done; }));
}

inline GVariant* GetProperty(GDBusConnection* bus, const std::string& dest, const char* iface, const char* name)
{
    CallResult r;
    Call(bus, dest, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", iface, name), r);
    if (!r.reply) {
        ADD_FAILURE() << name << ": " << r.error;
        return nullptr;
    }
    GVariant* value = nullptr;
    g_variant_get(r.reply, "(v)", &value);
    return value;
}

// The panel's side: owns org.kde.StatusNotifierWatcher on a connection of
// its own and records every item that registers. `host`: whether a host
// (the part of a panel that draws the items) is registered with it.
class CTestWatcher {
public:
    explicit CTestWatcher(bool host = true)
        : m_pBus(NewBusConnection())
        , m_bHost(host)
    {
        static const char* xml = R"XML(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)XML";
        if (!m_pBus) return;
        m_pNode = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
               GDBusMethodInvocation* invocation, void* self) {
                auto* watcher = static_cast<CTestWatcher*>(self);
                if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
                    const char* service = nullptr;
                    g_variant_get(params, "(&s)", &service);
                    watcher->m_services.push_back(service);
                    watcher->m_senders.push_back(sender);
                }
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            [](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
               void* self) -> GVariant* {
                auto* watcher = static_cast<CTestWatcher*>(self);
                if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
                if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
                    return g_variant_new_boolean(watcher->m_bHost);
                GVariantBuilder items;
                g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
                for (const auto& s : watcher->m_services) g_variant_builder_add(&items, "s", s.c_str());
                return g_variant_builder_end(&items);
            },
            nullptr,
            {}};
        g_dbus_connection_register_object(m_pBus, "/StatusNotifierWatcher", m_pNode->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        m_nOwn = g_bus_own_name_on_connection(
            m_pBus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const char*, void* self) { static_cast<CTestWatcher*>(self)->m_bOwned = true; },
            nullptr, this, nullptr);
        WaitUntil([this] { return m_bOwned; });
    }

    ~CTestWatcher() { Stop(); }

    // The panel goes away: its connection closes and the name with it.
    void Stop()
    {
        if (!m_pBus) return;
        if (m_nOwn) g_bus_unown_name(m_nOwn);
        g_dbus_connection_close_sync(m_pBus, nullptr, nullptr);
        g_object_unref(m_pBus);
        m_pBus = nullptr;
        if (m_pNode) g_dbus_node_info_unref(m_pNode);
        m_pNode = nullptr;
        Settle(50);
    }

    // A host registers or goes away, as the watcher announces it.
    void SetHost(bool host)
    {
        m_bHost = host;
        g_dbus_connection_emit_signal(m_pBus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      host ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered",
                                      nullptr, nullptr);
        g_dbus_connection_flush_sync(m_pBus, nullptr, nullptr);
    }

    bool IsOwned() const { return m_bOwned; }
    GDBusConnection* Bus() const { return m_pBus; }
    const std::vector<std::string>& Services() const { return m_services; }
    const std::vector<std::string>& Senders() const { return m_senders; }

private:
    GDBusConnection* m_pBus = nullptr;
    GDBusNodeInfo* m_pNode = nullptr;
    guint m_nOwn = 0;
    bool m_bOwned = false;
    bool m_bHost = true;
    std::vector<std::string> m_services;
    std::vector<std::string> m_senders;
};

// Signals of one interface at one object path, as a panel would listen to them.
class CSignalLog {
public:
    CSignalLog(GDBusConnection* bus, const char* iface)
        : m_pBus(G_DBUS_CONNECTION(g_object_ref(bus)))
    {
        m_nSubscription = g_dbus_connection_signal_subscribe(
            bus, nullptr, iface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char* name, GVariant*, void* self) {
                static_cast<CSignalLog*>(self)->m_names.push_back(name);
            },
            this, nullptr);
    }
    ~CSignalLog()
    {
        g_dbus_connection_signal_unsubscribe(m_pBus, m_nSubscription);
        g_object_unref(m_pBus);
    }
    int Count(const std::string& name) const { return int(std::count(m_names.begin(), m_names.end(), name)); }

private:
    GDBusConnection* m_pBus;
    guint m_nSubscription = 0;
    std::vector<std::string> m_names;
};

// The icon's events posted so far; notices that a host began or stopped
// showing it are counted in `shownNotices`, if given, and left out.
inline std::vector<MSG> DrainMessages(int* shownNotices = nullptr)
{
    std::vector<MSG> messages;
    MSG msg;
    while (CMessageQueue::Instance().TryPop(msg)) {
        if (msg.lParam == LPARAM(kTrayShownChanged)) {
            if (shownNotices) ++*shownNotices;
            continue;
        }
        messages.push_back(msg);
    }
    return messages;
}

} // namespace orv::test
