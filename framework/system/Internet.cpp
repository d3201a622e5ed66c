/*
 * Fetches http and https addresses through http::Get into a file, into a per-user download cache
 * or into a string. File and cache downloads share one routine that fills a temporary file and
 * renames it into place. The cache adds a text index from address to file name, which is reread
 * for each lookup or change and used only under one process-wide lock. Connection and stall limits
 * sit in a second locked global and are copied when a download starts, so a change affects later
 * downloads only.
 */
#include "framework/system/Internet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "framework/system/Files.h"
#include "framework/system/HttpTransfer.h"
#include "framework/core/Text.h"

namespace orv {

namespace {

std::mutex g_limitsLock;
DownloadLimits g_limits;

// Returns a copy, so the lock is free again before the transfer starts and the setters never wait
// for the network.
DownloadLimits CurrentLimits()
{
    std::lock_guard<std::mutex> guard(g_limitsLock);
    return g_limits;
}

// "a.zip" gives ".", "/a.zip" gives "/" and "/x/a.zip" gives "/x", so a slash and a file name can
// be appended in each case.
std::string ParentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Downloads into a temporary file beside target, then renames it over target.
// Only a whole 2xx body counts: an error page or a redirect that could not be
// followed is a failed download.
HRESULT DownloadInto(const std::string& url, const std::string& target, const CancelCheck& cancelled,
                     std::uint64_t maxBytes)
{
    // Address and target are checked before the temporary file exists, so these early returns have
    // nothing to clean up.
    if (!IsHttpUrl(url)) return E_INVALIDARG;
    const std::string leaf = LeafOf(target);
    if (leaf.empty()) return E_INVALIDARG;
    if (cancelled && cancelled()) return E_ABORT;

    // rename works only within one file system, hence a temporary file in the target's own folder.
    // With the leaf cut to 100 bytes, the name has at most 1 + 100 + 12 = 113 bytes, below the
    // usual limit of 255.
    std::string temp = ParentOf(target) + "/." + leaf.substr(0, 100) + ".part-XXXXXX";
    // mkostemp overwrites the six X in place, so temp holds the real name from here on.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return INET_E_DOWNLOAD_FAILURE;

    const DownloadLimits limits = CurrentLimits();
    http::Request request;
    request.url = url;
    request.fd = fd;
    request.maxBytes = maxBytes;
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.lowSpeedBytes = limits.lowSpeedBytes;
    request.lowSpeedSeconds = limits.lowSpeedSeconds;
    request.cancel = &cancelled;
    const http::Outcome outcome = http::Get(request);
    // End::Ok says only that the body arrived whole. A 404 page ends Ok too, and the status range
    // turns it away.
    const bool complete = outcome.end == http::End::Ok && outcome.httpStatus >= 200 && outcome.httpStatus < 300;
    // Closed before the rename, and the result counts, because some file systems report a failed
    // write only at close.
    const bool closed = ::close(fd) == 0;
    if (complete && closed && ::rename(temp.c_str(), target.c_str()) == 0) return S_OK;
    ::unlink(temp.c_str());
    // The temporary file is gone by now and a file already at target is untouched, whether the
    // transfer, the close or the rename failed.
    return outcome.end == http::End::Cancelled ? E_ABORT : INET_E_DOWNLOAD_FAILURE;
}

// --- The download cache: files named <random>-<leaf of the address>, and an
// index file of "<file name>\t<address>" lines. One lock for the process.

std::mutex g_cacheLock;

// Refuses slashes and a leading dot, so "..", "a/b" and hidden files fail. A name that passes can
// be joined to the folder and unlinked without leaving it.
bool IsCacheFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.size() > 255) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// A missing index gives an empty map, and of two lines with the same address the later wins.
// dropped is only ever set to true, so the caller must initialise it.
std::map<std::string, std::string> LoadIndex(const std::string& folder, bool* dropped = nullptr)
{
    std::map<std::string, std::string> index; // address -> file name
    std::ifstream in(folder + "/index");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string name = line.substr(0, tab);
        // A damaged index must never point outside the folder; a line whose
        // file was deleted (a read version file, a refused or relocated
        // package) goes with the next write.
        if (!IsCacheFileName(name) || name == "index") continue;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is dropped even when it points to a
        // regular file.
        if (::lstat((folder + '/' + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            if (dropped) *dropped = true;
            continue;
        }
        index[line.substr(tab + 1)] = std::move(name);
    }
    return index;
}

// Rewrites the whole index. An address cannot break the line format, because IsHttpUrl refuses
// tabs and line breaks before a download is stored.
bool SaveIndex(const std::string& folder, const std::map<std::string, std::string>& index)
{
    std::string text;
    for (const auto& [address, name] : index) text += name + '\t' + address + '\n';
    return ReplaceFileAtomically(folder + "/index", text, 0600);
}

// Two digits per byte: 8 bytes give 16 characters, and the byte 0xA7 becomes "a7".
std::string RandomHex(int bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        const unsigned v = device() & 0xFF;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

// The last segment of the address's path, reduced to safe characters.
std::string LeafOfUrl(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        // Without a path nothing is left, so the host is not taken for a file name and the result
        // is "download".
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    std::string leaf = LeafOf(path), out;
    for (char c : leaf)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_';
    if (out.size() > 64) out.resize(64);
    return out.empty() ? "download" : out;
}

// A directory that already exists counts as success, whatever its mode. errno is tested before
// stat runs, since stat may change it.
bool MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool IsHttpUrl(const std::string& url)
{
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    // Both strings belong to uri, so the verdict must be worked out before the unref.
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                    host && host[0] != '\0';
    g_uri_unref(uri);
    return ok;
}

HRESULT URLDownloadToFile(const CString& url, const CString& path, const CancelCheck& cancelled,
                          std::uint64_t maxBytes)
{
    if (path.empty()) return E_INVALIDARG;
    return DownloadInto(WideToUtf8(url), WideToUtf8(path), cancelled, maxBytes);
}

// A variable that is not an absolute path is passed over, so the cache does not depend on the
// working directory.
CString DownloadCacheFolder()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    // Each missing level is made private, as the base directory rules ask.
    std::string partial;
    // Builds the path level by level: "/home/u/.cache" tries "/home", "/home/u" and
    // "/home/u/.cache". Empty parts come from the leading or a doubled slash.
    std::stringstream parts(base);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        partial += '/' + part;
        if (!MakeFolder(partial)) return {};
    }
    const std::string folder = base + "/orvessa/downloads";
    if (!MakeFolder(base + "/orvessa") || !MakeFolder(folder)) return {};
    return Utf8ToWide(folder);
}

// Each download gets a new random name, and the older file is unlinked only once the new one is
// complete. A failed download therefore leaves the cached copy, the index and cachePath as they
// were.
HRESULT URLDownloadToCacheFile(const CString& url, CString& cachePath, const CancelCheck& cancelled,
                               std::uint64_t maxBytes)
{
    const std::string address = WideToUtf8(url);
    if (!IsHttpUrl(address)) return E_INVALIDARG;
    const CString folderW = DownloadCacheFolder();
    if (folderW.empty()) return INET_E_DOWNLOAD_FAILURE;
    const std::string folder = WideToUtf8(folderW);

    std::string leaf = LeafOfUrl(address);
    const std::string prefix = RandomHex(8) + '-';
    // Local paths stay below MAX_PATH characters, terminator included.
    const std::size_t fixed = folderW.size() + 1 + prefix.size();
    // At least one leaf character must fit. If MAX_PATH is 260, a folder of 200 characters, a
    // slash and the 17-character prefix make fixed 218, which leaves 259 - 218 = 41 for the leaf.
    if (fixed + 1 > std::size_t(MAX_PATH - 1)) return INET_E_DOWNLOAD_FAILURE;
    if (fixed + leaf.size() > std::size_t(MAX_PATH - 1)) leaf.resize(std::size_t(MAX_PATH - 1) - fixed);
    const std::string name = prefix + leaf;
    const std::string path = folder + '/' + name;

    const HRESULT hr = DownloadInto(address, path, cancelled, maxBytes);
    if (hr != S_OK) return hr;
    {
        // Taken after the transfer, so a slow download does not hold up other cache calls. The
        // index is read inside the lock because another thread may have saved it meanwhile.
        std::lock_guard<std::mutex> guard(g_cacheLock);
        auto index = LoadIndex(folder);
        auto old = index.find(address);
        if (old != index.end() && old->second != name) ::unlink((folder + '/' + old->second).c_str());
        index[address] = name;
        SaveIndex(folder, index); // the file is there even if the index could not be written
    }
    cachePath = Utf8ToWide(path);
    return S_OK;
}

// An entry whose file has already vanished counts as absent and gives FALSE.
BOOL DeleteUrlCacheEntry(const CString& url)
{
    const CString folderW = DownloadCacheFolder();
    if (folderW.empty()) return FALSE;
    const std::string folder = WideToUtf8(folderW);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    bool dropped = false;
    auto index = LoadIndex(folder, &dropped);
    auto it = index.find(WideToUtf8(url));
    if (it == index.end()) {
        // Lines of vanished files were left out of index while loading; saving now removes them
        // from the disk as well.
        if (dropped) SaveIndex(folder, index);
        return FALSE;
    }
    ::unlink((folder + '/' + it->second).c_str());
    index.erase(it);
    SaveIndex(folder, index);
    return TRUE;
}

// The address must match the stored one byte for byte. Nothing is written here, and cachePath is
// unchanged on FALSE.
BOOL GetUrlCacheEntry(const CString& url, CString& cachePath)
{
    const CString folderW = DownloadCacheFolder();
    if (folderW.empty()) return FALSE;
    const std::string folder = WideToUtf8(folderW);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    // The index holds only lines whose file is a regular file of the folder.
    const auto index = LoadIndex(folder);
    auto it = index.find(WideToUtf8(url));
    if (it == index.end()) return FALSE;
    cachePath = Utf8ToWide(folder + '/' + it->second);
    return TRUE;
}

// status tells how the transfer ended and httpCode what the server answered: a 404 with a whole
// body is Ok with httpCode 404, so a caller that wants success must test both.
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options)
{
    HttpGetResult result;
    if (!IsHttpUrl(url)) {
        result.status = HttpGetStatus::BadAddress;
        return result;
    }
    http::Request request;
    request.url = url;
    // The body goes straight into the result, so whatever arrived before a failure or timeout
    // stays there.
    request.body = &result.body;
    request.maxBytes = options.maxBytes;
    request.cancel = &options.cancelled;
    request.noCache = true;
    request.userAgent = options.userAgent;
    request.caFile = options.caFile;
    // A timeoutMs of 0 sets both limits to 0, which means no limit.
    request.totalTimeoutMs = long(options.timeoutMs);
    request.connectTimeoutMs = long(options.timeoutMs);
    const http::Outcome outcome = http::Get(request);
    result.httpCode = long(outcome.httpStatus);
    switch (outcome.end) {
    case http::End::Ok: result.status = HttpGetStatus::Ok; break;
    case http::End::TooLarge:
        result.status = HttpGetStatus::TooLarge;
        result.body.clear();
        break;
    case http::End::TimedOut: result.status = HttpGetStatus::TimedOut; break;
    case http::End::BadAddress: result.status = HttpGetStatus::BadAddress; break;
    // Covers Cancelled as well as Failed, as HttpGetStatus has no value of its own for a cancelled
    // request.
    default: result.status = HttpGetStatus::Failed; break;
    }
    return result;
}

void SetDownloadLimitsForTesting(const DownloadLimits& limits)
{
    std::lock_guard<std::mutex> guard(g_limitsLock);
    g_limits = limits;
}

void ResetDownloadLimits()
{
    std::lock_guard<std::mutex> guard(g_limitsLock);
    g_limits = DownloadLimits{};
}

} // namespace orv
