#include "framework/gtk/GtkShell.h"

#include <gio/gio.h>

#include "framework/shell/Shell.h"

namespace orv::gtk {

void InstallUrlOpener()
{
    SetUrlOpener([](const std::string& address) {
        GError* error = nullptr;
        // The address is handed over as one URI; nothing of it reaches a shell.
        g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
        g_clear_error(&error);
    });
}

} // namespace orv::gtk
