#include "framework/web/WebEngine.h"

namespace orv {

int WebEngineMajorVersion() { return 0; }

} // namespace orv
