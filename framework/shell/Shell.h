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

} // namespace orv
