/*
 * Answers the framework's web engine calls with WebKitGTK's version and the browser control's
 * warm-up.
 */
#include <webkit2/webkit2.h>

#include "framework/gtk/WebKitBrowserControl.h"
#include "framework/web/WebEngine.h"

namespace orv {

int WebEngineMajorVersion() { return int(webkit_get_major_version()); }

void WarmUpWebEngine() { CWebKitBrowserControl::WarmUp(); }

} // namespace orv
