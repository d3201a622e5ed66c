#pragma once
// Driving the GTK main loop from tests of the real back end.
#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace gtktest {

// Runs the loop until done() holds; false when timeoutMs passed first.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000);
// Runs the loop for about ms milliseconds.
void RunFor(int ms);
// Where a test may leave a screenshot for a person to look at (the
// ORVESSA_SHOT_DIR environment variable); empty when unset.
std::string ShotDir();

} // namespace gtktest
