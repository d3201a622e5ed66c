// The download cache's index file (stored data a crash or another program
// may have damaged), as the cache lookups and removals read it.
//
// Input: "<address>\n<index file>".
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "framework/system/Files.h"
#include "framework/system/Internet.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string g_folder;
std::string g_outside;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& home = orv::fuzz::PrivateHome();
    g_folder = orv::WideToUtf8(orv::DownloadCacheFolder());
    if (g_folder.empty()) std::abort();
    g_outside = home + "/.cache/orvessa/precious";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto fields = orv::fuzz::SplitFields(data, size, 2);
    const CString address = orv::Utf8ToWide(fields[0]);
    Write(g_folder + "/index", fields[1]);
    // Files the index may name: one in the folder, one just outside it.
    Write(g_folder + "/0011223344556677-game.bin", "cached");
    Write(g_outside, "not the cache's");

    CString path;
    if (orv::GetUrlCacheEntry(address, path)) {
        // Only a plain file name inside the folder is ever answered.
        const std::string native = orv::WideToUtf8(path);
        FUZZ_CHECK(native.rfind(g_folder + "/", 0) == 0);
        const std::string name = native.substr(g_folder.size() + 1);
        FUZZ_CHECK(!name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
                   name != "index" && name[0] != '.');
        FUZZ_CHECK(orv::PathExists(native));
    }
    const BOOL removed = orv::DeleteUrlCacheEntry(address);
    // A removal never reaches outside the folder, nor the index itself.
    FUZZ_CHECK(orv::PathExists(g_outside));
    FUZZ_CHECK(orv::PathExists(g_folder));
    if (removed) {
        FUZZ_CHECK(orv::PathExists(g_folder + "/index"));
        CString again;
        FUZZ_CHECK(!orv::GetUrlCacheEntry(address, again));
        FUZZ_CHECK(!orv::DeleteUrlCacheEntry(address));
    }
    return 0;
}
