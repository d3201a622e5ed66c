/*
 * Starts GTK once for the whole test program and turns the default main context by hand. Both
 * loops take one non-blocking turn at a time and sleep a millisecond when nothing was ready, so
 * the deadline is noticed even if no event comes.
 */
#include "tests/gtk/support/GtkTestLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gtktest {

namespace {

class GtkEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

} // namespace

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The monotonic clock counts microseconds, so 15000 ms becomes 15000000; widening before the
    // multiplication keeps it out of int range trouble.
    const gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

void RunFor(int ms)
{
    const gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < end)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

std::string ShotDir()
{
    const char* dir = std::getenv("ORVESSA_SHOT_DIR");
    return dir ? dir : "";
}

} // namespace gtktest
