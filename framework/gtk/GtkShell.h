#pragma once
// The desktop's default handler and its trusted launchers, through GIO.
#include <string>

namespace orv::gtk {

// Installs g_app_info_launch_default_for_uri as the URL opener (framework/shell/Shell.h).
void InstallUrlOpener();
// Installs GIO's metadata::trusted as the launcher marker (framework/shell/Shell.h).
void InstallLauncherMarker();
// Sets metadata::trusted on a file; false where GIO's metadata store is not
// available (no metadata daemon, no session bus) or refuses.
bool SetTrustedMetadata(const std::string& path);

} // namespace orv::gtk
