#include "framework/web/WebEngine.h"

#include "framework/sim/CSimPlatform.h"

namespace orv {

int WebEngineMajorVersion() { return 0; }

// Nothing to start headless; tests see that it was asked for.
void WarmUpWebEngine()
{
    sim::CSimPlatform& platform = sim::CSimPlatform::Get();
    platform.m_webEngineWarmUps.push_back(platform.m_appId);
}

} // namespace orv
