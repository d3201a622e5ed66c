// Apart from the rest of the web view's code, so that using the engine's own
// view (the GTK back end's tests) does not pull in the platform.
#include "framework/web/BrowserControl.h"

namespace orv {

std::unique_ptr<CBrowserControl> CreateBrowserControl(IBrowserEvents& events, const BrowserOptions& options)
{
    return Platform().CreateBrowserControl(events, options);
}

} // namespace orv
