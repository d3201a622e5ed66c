#pragma once
// Headless twin of the desktop's default handler: remembers what was opened.
#include <string>
#include <vector>

namespace orv::sim {

// Installs the recorder as the URL opener (framework/shell/Shell.h) and clears it.
void InstallUrlRecorder();
// The addresses opened since the recorder was installed or cleared, in order.
std::vector<std::string> OpenedUrls();
void ClearOpenedUrls();

// Installs a recorder as the launcher marker and clears it; the paths marked
// trusted since then, in order.
void InstallLauncherMarkRecorder();
std::vector<std::string> TrustedLaunchers();

} // namespace orv::sim
