#pragma once
// One client per program and player on the session bus, as GApplication
// does it: the first start owns a well-known name and exports a small
// interface at it; a later start finds the name taken, hands its game
// address (and its startup-notification id, so the running client may take
// the focus) to that interface, and ends.
#include <functional>
#include <string>

#include <gio/gio.h>

#include "framework/Platform.h"

namespace orv::gtk {

class CGtkInstance {
public:
    CGtkInstance() = default;
    // Nothing is released here: it may run after GLib at exit, and the bus
    // drops a gone process's name anyway. The program calls Release.
    ~CGtkInstance() = default;
    CGtkInstance(const CGtkInstance&) = delete;
    CGtkInstance& operator=(const CGtkInstance&) = delete;

    InstanceRole Claim(const std::string& busName, const std::wstring& address,
                       std::function<void(const std::wstring& address)> onLaterStart);
    void Release();

    static constexpr const char* kPath = "/com/Lunvale/Client";
    static constexpr const char* kInterface = "com.Lunvale.Client";

private:
    static void OnMethodCall(GDBusConnection*, const char* sender, const char* path, const char* iface,
                             const char* method, GVariant* params, GDBusMethodInvocation* invocation, void* self);
    InstanceRole HandOver(const std::string& busName, const std::wstring& address);

    GDBusConnection* m_pBus { nullptr };
    guint m_nObject { 0 };
    std::string m_strName;
    std::function<void(const std::wstring& address)> m_onLaterStart;
};

} // namespace orv::gtk
