#pragma once
// The web engine the back end shows pages with.

namespace orv {

// Its major version (WebKitGTK's in the real back end, 0 headless).
int WebEngineMajorVersion();

// Starts the engine's processes ahead of the first web view, which takes
// them over: their start-up then overlaps whatever the host builds meanwhile.
// Once per process, before the first view; later calls do nothing.
void WarmUpWebEngine();

// What the client asks of every web view it makes from then on.
struct WebEngineFeatures {
    // false: never use the GPU for pages (the engine's own choice otherwise).
    bool hardwareAcceleration = true;
};
void SetWebEngineFeatures(const WebEngineFeatures& features);
WebEngineFeatures GetWebEngineFeatures();

} // namespace orv
