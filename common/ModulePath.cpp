/*
 * Resolves the program's path through the /proc/self/exe link and caches it as wide text; if the
 * link cannot be read, the cached path stays empty.
 */
#include "common/ModulePath.h"

#include <string>
#include <unistd.h>

#include "framework/core/Text.h"

namespace {

std::string ReadExecutablePath()
{
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink truncates silently, so a completely filled buffer counts as too small and is
        // doubled.
        if (std::size_t(n) < buffer.size()) return buffer.substr(0, std::size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

CString GetModulePath(BOOL withFileName)
{
    static const CString path = orv::Utf8ToWide(ReadExecutablePath());
    if (withFileName) return path;
    auto slash = path.rfind(L'/');
    return slash == CString::npos ? path : path.substr(0, slash);
}
