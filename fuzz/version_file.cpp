// The downloaded version file of the update check, and the version
// comparison it feeds: the file is handled as the frame handles a finished
// download (copied beside the program, parsed, both copies deleted), and
// the versions it names are compared with the client's and with each other.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/UpdateCheck.h"
#include "config/ClientConfig.h"
#include "framework/system/Files.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string g_download;
std::string g_programFolder;
std::string g_fallbackFolder;

// atoi over the text without its dots, computed apart from the client's reader.
int ReferenceVersionNumber(const CString& text)
{
    std::string digits;
    for (wchar_t c : text)
        if (c != L'.') digits += orv::WideToUtf8(std::wstring(1, c));
    std::size_t i = 0;
    while (i < digits.size() && (digits[i] == ' ' || (digits[i] >= '\t' && digits[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    std::uint64_t value = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) value = (value * 10 + (digits[i] - '0')) & 0xFFFFFFFFu;
    if (negative) value = (0x100000000ull - value) & 0xFFFFFFFFu;
    return int(std::int32_t(std::uint32_t(value)));
}

void CheckComparison(const CString& a, const CString& b)
{
    FUZZ_CHECK(orv::VersionNumber(a) == ReferenceVersionNumber(a));
    FUZZ_CHECK(orv::IsNewerVersion(a, b) == (orv::VersionNumber(a) > orv::VersionNumber(b)));
    FUZZ_CHECK(!(orv::IsNewerVersion(a, b) && orv::IsNewerVersion(b, a)));
    FUZZ_CHECK(!orv::IsNewerVersion(a, a));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& home = orv::fuzz::PrivateHome();
    g_download = home + "/downloaded-version-file";
    g_programFolder = home + "/program";
    g_fallbackFolder = home + "/fallback";
    orv::MakeDirectories(g_programFolder, 0700);
    orv::MakeDirectories(g_fallbackFolder, 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = orv::fuzz::AsString(data, size);
    {
        std::ofstream out(g_download, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }

    orv::UpdatePackage read;
    const bool readable = orv::ReadVersionFile(orv::Utf8ToWide(g_download), read);
    if (!readable) FUZZ_CHECK(read.version.empty() && read.url.empty());

    int queued = 0;
    orv::UpdatePackage announced;
    orv::HandleDownloadedVersionFile(orv::Utf8ToWide(g_download), orv::Utf8ToWide(g_programFolder), ClientVersion(),
                                     [&](const orv::UpdatePackage& p) {
                                         ++queued;
                                         announced = p;
                                     },
                                     orv::Utf8ToWide(g_fallbackFolder));
    // Whatever the file held, neither it nor its copy stays behind.
    FUZZ_CHECK(!orv::PathExists(g_download));
    const std::string copy = "/config." + std::to_string(::getpid()) + ".xml";
    FUZZ_CHECK(!orv::PathExists(g_programFolder + copy));
    FUZZ_CHECK(!orv::PathExists(g_fallbackFolder + copy));

    // A package is queued only for a newer version with an address, once.
    const bool newer = readable && orv::IsNewerVersion(read.version, ClientVersion()) && !read.url.empty();
    FUZZ_CHECK(queued == (newer ? 1 : 0));
    if (queued) {
        FUZZ_CHECK(announced.version == read.version);
        FUZZ_CHECK(announced.url == read.url);
    }

    CheckComparison(read.version, ClientVersion());
    CheckComparison(ClientVersion(), read.version);
    // The raw input as a version text too, against the announced one.
    const CString raw = orv::Utf8ToWide(text.substr(0, 64));
    CheckComparison(raw, read.version);
    CheckComparison(read.url, raw);
    return 0;
}
