#pragma once
// Hands an address to the desktop's default handler. The back end installs
// the opener: GTK asks GIO for the default application, the headless back
// end records the address for tests. Without an opener nothing happens.
#include <functional>
#include <string>

#include "framework/core/Types.h"

namespace orv {

using UrlOpener = std::function<void(const std::string& address)>;

// Returns the previous opener.
UrlOpener SetUrlOpener(UrlOpener opener);

// The result is not reported: opening is best effort, as for a click on a link.
void ShellOpenUrl(const CString& address);

// Marks a launcher file on the desktop as one the player trusts, the way the
// desktop asks beyond the executable bit (GTK: GIO's metadata::trusted, which
// GNOME's desktop icons require before they start an entry). Best effort and
// silent; without a marker installed nothing happens.
using LauncherMarker = std::function<void(const std::string& path)>;
LauncherMarker SetLauncherMarker(LauncherMarker marker);
void MarkLauncherTrusted(const CString& path);

} // namespace orv
