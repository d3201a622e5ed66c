// The user's user-dirs.dirs (where the desktop entries go), as the desktop
// folder lookup reads it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "framework/system/Files.h"
#include "framework/system/XdgDirs.h"
#include "fuzz/FuzzSupport.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orv::fuzz::PrivateHome();
    orv::MakeDirectories(orv::UserConfigFolder(), 0700);
    g_file = orv::UserConfigFolder() + "/user-dirs.dirs";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = orv::fuzz::AsString(data, size);
    std::ofstream(g_file, std::ios::binary | std::ios::trunc) << text;

    const std::string folder = orv::UserDesktopFolder();
    // Always an absolute folder without a trailing "/" (unless it is "/"),
    // and nothing of the file's text is run or expanded beyond $HOME.
    FUZZ_CHECK(!folder.empty() && folder[0] == '/');
    FUZZ_CHECK(folder == "/" || folder.back() != '/');
    FUZZ_CHECK(folder.find('\0') == std::string::npos);
    FUZZ_CHECK(folder.find('\n') == std::string::npos);
    if (text.find("XDG_DESKTOP_DIR=") == std::string::npos) FUZZ_CHECK(folder == orv::HomeFolder() + "/Desktop");
    return 0;
}
