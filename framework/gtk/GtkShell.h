#pragma once
// The desktop's default handler through GIO.

namespace orv::gtk {

// Installs g_app_info_launch_default_for_uri as the URL opener (framework/shell/Shell.h).
void InstallUrlOpener();

} // namespace orv::gtk
