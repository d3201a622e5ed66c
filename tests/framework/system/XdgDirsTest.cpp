#include <gtest/gtest.h>

#include <string>

#include "framework/system/XdgDirs.h"
#include "tests/support/TestHome.h"

using namespace orv::test;

TEST(XdgDirs, DesktopFolderWithANulIsNotTaken)
{
    // A NUL would cut the folder short where the path is used (the entries
    // would land on a file named after its first part): such a line counts
    // as not there.
    ScopedTestHome home;
    WriteTextFile(home.ConfigHome() + "/user-dirs.dirs",
                  "XDG_DESKTOP_DIR=\"/abs" + std::string(1, '\0') + "/x\"\nXDG_DESKTOP_DIR=\"$HOME/Màn hình nền\"\n");
    EXPECT_EQ(orv::UserDesktopFolder(), home.Home() + "/Màn hình nền");
    WriteTextFile(home.ConfigHome() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/a" + std::string(1, '\0') + "\"\n");
    EXPECT_EQ(orv::UserDesktopFolder(), home.Home() + "/Desktop");
}
