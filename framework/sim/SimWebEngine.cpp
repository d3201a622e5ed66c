#include "framework/web/WebEngine.h"

#include "framework/sim/CSimPlatform.h"

namespace orv {

int WebEngineMajorVersion() { return 0; }

// Nothing to start headless; tests see that it was asked for.
void WarmUpWebEngine() { ++sim::CSimPlatform::Get().m_webEngineWarmUps; }

} // namespace orv
