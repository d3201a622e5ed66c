#pragma once
// The web engine the back end shows pages with.

namespace orv {

// Its major version (WebKitGTK's in the real back end, 0 headless).
int WebEngineMajorVersion();

} // namespace orv
