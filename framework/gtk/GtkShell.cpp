/*
 * Fills two hooks of the shell layer through GIO: opening an address with the desktop's default
 * handler and marking a launcher file as trusted.
 */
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
        // A failed launch is dropped, as the opener returns nothing; clearing is a no-op when no
        // error was set.
        g_clear_error(&error);
    });
}

bool SetTrustedMetadata(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean set = g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE,
                                                     nullptr, &error);
    g_clear_error(&error);
    g_object_unref(file);
    return set;
}

void InstallLauncherMarker()
{
    // The result is ignored, so a launcher that cannot be marked raises no error here.
    SetLauncherMarker([](const std::string& path) { SetTrustedMetadata(path); });
}

} // namespace orv::gtk
