#pragma once
// The icon's menu exported on the session bus (com.canonical.dbusmenu), for
// tray hosts that draw the menu themselves. Items keep their command ids as
// item ids; separators and repeated ids get ids above the command range.
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "framework/shell/CMenu.h"
#include "framework/gtk/CLifeGuard.h"

namespace orv {

class CDbusMenu {
public:
    using CommandHandler = std::function<void(UINT command)>;

    CDbusMenu(GDBusConnection* bus, std::string path, CommandHandler onCommand);
    ~CDbusMenu();
    CDbusMenu(const CDbusMenu&) = delete;
    CDbusMenu& operator=(const CDbusMenu&) = delete;

    bool IsExported() const { return m_nRegistration != 0; }
    const std::string& Path() const { return m_strPath; }
    void SetItems(const std::vector<PopupMenuItem>& items);

    // A menu text with "&" mnemonics in the "_" form of GTK and dbusmenu.
    static std::string MnemonicLabel(const CString& text);

private:
    struct Entry {
        int id { 0 };
        PopupMenuItem item;
    };

    static void OnMethodCall(GDBusConnection*, const char* sender, const char* path, const char* iface,
                             const char* method, GVariant* params, GDBusMethodInvocation* invocation, void* token);
    static GVariant* OnGetProperty(GDBusConnection*, const char* sender, const char* path, const char* iface,
                                   const char* property, GError** error, void* token);

    void HandleMethod(const char* method, GVariant* params, GDBusMethodInvocation* invocation);
    const Entry* FindEntry(int id) const;
    GVariant* Properties(int id, GVariant* names) const; // a{sv}, or null for an unknown id
    GVariant* Layout(int id, int depth, GVariant* names) const;
    bool Clicked(int id, const char* eventId);

    GDBusConnection* m_pBus { nullptr };
    std::string m_strPath;
    CommandHandler m_onCommand;
    std::vector<Entry> m_entries;
    guint m_nRevision { 1 };
    bool m_bHasItems { false };
    guint m_nRegistration { 0 };
    CLifeGuard<CDbusMenu> m_guard { this };
};

} // namespace orv
