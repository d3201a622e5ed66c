#pragma once
// Where a move or resize loop puts a window for the pointer's travel since
// the press: the loops a back end runs itself where no window manager does.
// Only the dragged edges move, the size stays within the tracking limits
// (an edge dragged past the minimum stops there, the opposite edge stays),
// and the window stays on the work area.
#include "framework/core/Types.h"

namespace orv {

// edge: 0 for a move, else WMSZ_*. An empty work area limits nothing.
RECT DragRect(const RECT& start, int edge, POINT travel, SIZE minTrack, SIZE maxTrack, const RECT& work);

} // namespace orv
