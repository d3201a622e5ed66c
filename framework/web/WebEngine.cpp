#include "framework/web/WebEngine.h"

namespace orv {

namespace {
// Set at start-up on the user-interface thread, before the first web view.
WebEngineFeatures g_features;
} // namespace

void SetWebEngineFeatures(const WebEngineFeatures& features) { g_features = features; }

WebEngineFeatures GetWebEngineFeatures() { return g_features; }

} // namespace orv
