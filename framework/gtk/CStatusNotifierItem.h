#pragma once
// The icon as a StatusNotifierItem of its own on the session bus, with its
// menu exported beside it. It registers with the desktop's
// StatusNotifierWatcher whenever one runs: at start, and again each time a
// watcher appears (a panel that starts late or restarts). A watcher may run
// with no host (no panel draws its items): the icon counts as shown only
// while the watcher says a host is registered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "framework/draw/CIcon.h"
#include "framework/shell/CMenu.h"
#include "framework/gtk/CDbusMenu.h"
#include "framework/gtk/CLifeGuard.h"

namespace orv {

class CStatusNotifierItem {
public:
    struct Handlers {
        std::function<void(UINT mouseMessage)> onMouse; // WM_LBUTTONDOWN / WM_RBUTTONDOWN
        std::function<void(UINT command)> onCommand;    // an item of the exported menu
        std::function<void(bool shown)> onShown; // whether a host shows the icon, on every news of it
    };

    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

    CStatusNotifierItem(GDBusConnection* bus, Handlers handlers);
    ~CStatusNotifierItem();
    CStatusNotifierItem(const CStatusNotifierItem&) = delete;
    CStatusNotifierItem& operator=(const CStatusNotifierItem&) = delete;

    bool IsExported() const { return m_nRegistration != 0; }
    bool IsRegistered() const { return m_bRegistered; }
    // Registered with a watcher that has a host.
    bool IsShown() const { return m_bRegistered && m_bHostPresent; }
    // The name given to the watcher: the item's own well-known name, or the
    // connection's unique name when that could not be had.
    const std::string& ServiceName() const { return m_strService; }
    const std::string& WellKnownName() const { return m_strWellKnown; }

    void SetTip(const CString& tip);
    void SetIcon(std::shared_ptr<const CIcon> icon);
    void SetMenu(const std::vector<PopupMenuItem>& items) { m_menu.SetItems(items); }

private:
    static void OnMethodCall(GDBusConnection*, const char* sender, const char* path, const char* iface,
                             const char* method, GVariant* params, GDBusMethodInvocation* invocation, void* token);
    static GVariant* OnGetProperty(GDBusConnection*, const char* sender, const char* path, const char* iface,
                                   const char* property, GError** error, void* token);
    static void OnNameAcquired(GDBusConnection*, const char* name, void* token);
    static void OnNameLost(GDBusConnection*, const char* name, void* token);
    static void OnWatcherAppeared(GDBusConnection*, const char* name, const char* owner, void* token);
    static void OnWatcherVanished(GDBusConnection*, const char* name, void* token);
    static void OnRegisterReply(GObject* source, GAsyncResult* result, void* token);
    static void OnHostReply(GObject* source, GAsyncResult* result, void* token);
    static void OnWatcherSignal(GDBusConnection*, const char* sender, const char* path, const char* iface,
                                const char* signal, GVariant* params, void* token);

    GVariant* Property(const char* name) const;
    GVariant* IconPixmaps() const;
    void Emit(const char* signal, GVariant* params);
    void TryRegister();
    void SetRegistered(bool registered);
    void AskForHost();
    void SetHostPresent(bool present);
    void NotifyShown();

    GDBusConnection* m_pBus { nullptr };
    Handlers m_handlers;
    CDbusMenu m_menu;
    std::string m_strWellKnown;
    std::string m_strService;
    std::string m_strTip;
    std::shared_ptr<const CIcon> m_pIcon;
    guint m_nRegistration { 0 };
    guint m_nOwnName { 0 };
    guint m_nWatch { 0 };
    guint m_nWatcherSignals { 0 };
    bool m_bNameSettled { false };
    bool m_bWatcherPresent { false };
    bool m_bRegistered { false };
    bool m_bHostPresent { false };
    int m_nPendingAnswers { 0 }; // registrations and host questions on their way
    GCancellable* m_pCancel { nullptr };
    CLifeGuard<CStatusNotifierItem> m_guard { this };
};

} // namespace orv
