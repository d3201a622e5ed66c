/*
 * Checks that OpenUrl passes on its address as UTF-8 without escaping, even when empty.
 */
#include <gtest/gtest.h>

#include "common/OpenUrl.h"
#include "framework/shell/Shell.h"
#include "framework/sim/SimShell.h"

TEST(OpenUrl, HandsTheAddressToTheDesktopUnchanged)
{
    orv::sim::InstallUrlRecorder();
    OpenUrl(L"http://127.0.0.1:18473/forum/?q=trò chơi&x=$(id)");
    OpenUrl(L"");
    EXPECT_EQ(orv::sim::OpenedUrls(),
              (std::vector<std::string> {"http://127.0.0.1:18473/forum/?q=trò chơi&x=$(id)", ""}));
    orv::SetUrlOpener(nullptr);
    OpenUrl(L"http://ignored/");
    // With no opener set, the third address is not recorded.
    EXPECT_EQ(orv::sim::OpenedUrls().size(), 2u);
    orv::sim::ClearOpenedUrls();
}
