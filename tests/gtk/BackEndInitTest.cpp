// What the real back end installs when it comes up: the program relies on
// these without setting them up itself.
#include <gtest/gtest.h>

#include "framework/shell/Shell.h"
#include "framework/shell/TrayIcon.h"
#include "framework/gtk/CGtkTray.h"

namespace {

TEST(BackEndInitTest, InstallsTheTrayBackEnd)
{
    // A tray icon of the program must reach a panel: without a host every
    // NIM_ADD fails and a hidden window has no way back.
    auto* tray = dynamic_cast<orv::CGtkTray*>(orv::GetTrayHost());
    ASSERT_NE(tray, nullptr);
}

TEST(BackEndInitTest, InstallsTheUrlOpener)
{
    // The link buttons open their pages through the installed opener.
    orv::UrlOpener installed = orv::SetUrlOpener(nullptr);
    EXPECT_TRUE(static_cast<bool>(installed));
    orv::SetUrlOpener(installed);
}

} // namespace
