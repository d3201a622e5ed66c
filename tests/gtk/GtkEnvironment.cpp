// Brings the GTK back end up once for every test of the real back end.
#include <gtest/gtest.h>

#include "framework/Platform.h"

namespace {

class GtkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char name[] = "orvessa_gtk_tests";
        static char* args[] = {name, nullptr};
        int argc = 1;
        char** argv = args;
        ASSERT_TRUE(orv::InitBackEnd(argc, argv)) << "no display";
        orv::SetBackEndReady(true);
    }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

} // namespace
