#pragma once
// HTTP(S) for the client: downloads to a file or into the client's download
// cache, and short GETs of a response body. They go through libsoup with the
// web engine's settings (the desktop's proxy, the system's certificates,
// certificates verified), redirects are followed (to http and https only),
// and every transfer has limits so that a silent or endless server cannot
// hold a thread forever.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/Types.h"

constexpr HRESULT INET_E_DOWNLOAD_FAILURE = HRESULT(0x800C0008u);

namespace orv {

// Asked now and then during a transfer; true aborts it (the call then
// answers E_ABORT).
using CancelCheck = std::function<bool()>;

// The largest body a download to a file or the cache takes (a build setting);
// a longer one fails the download like any other fault.
#ifndef ORVESSA_MAX_PACKAGE_BYTES
#define ORVESSA_MAX_PACKAGE_BYTES 1073741824ULL
#endif
#ifndef ORVESSA_MAX_VERSION_FILE_BYTES
#define ORVESSA_MAX_VERSION_FILE_BYTES 1048576ULL
#endif
constexpr std::uint64_t kMaxPackageBytes = ORVESSA_MAX_PACKAGE_BYTES;
constexpr std::uint64_t kMaxVersionFileBytes = ORVESSA_MAX_VERSION_FILE_BYTES;

// Downloads url to path. The body goes to a temporary file beside the target
// that replaces the target only once the transfer is complete, so a partial
// file never stands at path. S_OK, E_ABORT, E_INVALIDARG (no http/https
// address, no path) or INET_E_DOWNLOAD_FAILURE (network, an HTTP status other
// than 2xx, a body over maxBytes, local file).
HRESULT URLDownloadToFile(const CString& url, const CString& path, const CancelCheck& cancelled = {},
                          std::uint64_t maxBytes = kMaxPackageBytes);

// Downloads url into the download cache and gives the cached file's path.
// A fresh download replaces the cached copy of the same address (whose file
// is deleted). The path is shorter than MAX_PATH characters, or the call fails.
HRESULT URLDownloadToCacheFile(const CString& url, CString& cachePath, const CancelCheck& cancelled = {},
                               std::uint64_t maxBytes = kMaxPackageBytes);

// Forgets the cached copy of url and deletes its file. FALSE when there was none.
BOOL DeleteUrlCacheEntry(const CString& url);
// The cached file of url, or FALSE when there is none.
BOOL GetUrlCacheEntry(const CString& url, CString& cachePath);

// $XDG_CACHE_HOME/orvessa/downloads (or ~/.cache/...), created with mode 0700.
// Empty when it cannot be made.
CString DownloadCacheFolder();

enum class HttpGetStatus {
    Ok,          // the whole body arrived (whatever the HTTP status)
    Failed,      // connection, TLS or transfer error; body holds what arrived
    TimedOut,    // the time limit ran out; body holds what arrived
    TooLarge,    // the body passed maxBytes; body is empty
    BadAddress,  // not an http or https address
};

struct HttpGetOptions {
    DWORD timeoutMs = 15000;        // the whole request, connection included
    std::size_t maxBytes = 64 * 1024;
    std::string userAgent = "session";
    std::string caFile;             // extra trusted certificates (tests); empty: the system's
    CancelCheck cancelled;          // true aborts the request (status Failed, body what arrived)
};

struct HttpGetResult {
    HttpGetStatus status = HttpGetStatus::Failed;
    long httpCode = 0;
    std::string body;
};

// GET without caches (Pragma / Cache-Control no-cache).
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options = {});

// True for an absolute http:// or https:// address with a host.
bool IsHttpUrl(const std::string& url);

// Limits of the downloads (not of HttpGet): how long a connection may take,
// and how long the transfer may stay under lowSpeedBytes per second.
struct DownloadLimits {
    long connectTimeoutMs = 30000;
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 60;
};
// Tests shorten the limits; Reset restores the defaults.
void SetDownloadLimitsForTesting(const DownloadLimits& limits);
void ResetDownloadLimits();

} // namespace orv
