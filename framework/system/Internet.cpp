#include "framework/system/Internet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "framework/system/CCurlLibrary.h"
#include "framework/system/Files.h"
#include "framework/core/Text.h"

namespace orv {

namespace {

std::mutex g_limitsLock;
DownloadLimits g_limits;

DownloadLimits CurrentLimits()
{
    std::lock_guard<std::mutex> guard(g_limitsLock);
    return g_limits;
}

struct Transfer {
    int fd = -1;                 // the body goes to this file, or else to body
    std::string* body = nullptr;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    const CancelCheck* cancel = nullptr;
    bool cancelled = false;
};

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    if (t->fd >= 0) {
        std::size_t done = 0;
        while (done < total) {
            const ssize_t n = ::write(t->fd, data + done, total - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                t->writeFailed = true;
                return 0;
            }
            done += std::size_t(n);
        }
        return total;
    }
    if (t->body->size() + total > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, total);
    return total;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel && *t->cancel && (*t->cancel)()) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// Options shared by every request: http and https only (also after a
// redirect), certificates verified, no signals (we run on worker threads).
CURL* NewRequest(const CCurlLibrary& curl, const std::string& url, Transfer& transfer)
{
    CURL* h = curl.easy_init();
    if (!h) return nullptr;
    curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, OnWrite);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    return h;
}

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
HRESULT DownloadInto(const std::string& url, const std::string& target, const CancelCheck& cancelled)
{
    if (!IsHttpUrl(url)) return E_INVALIDARG;
    const std::string leaf = LeafOf(target);
    if (leaf.empty()) return E_INVALIDARG;
    if (cancelled && cancelled()) return E_ABORT;

    std::string temp = ParentOf(target) + "/." + leaf.substr(0, 100) + ".part-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return INET_E_DOWNLOAD_FAILURE;

    Transfer transfer;
    transfer.fd = fd;
    transfer.cancel = &cancelled;
    CURLcode rc = CURLE_FAILED_INIT;
    const CCurlLibrary* curl = CCurlLibrary::Get();
    if (CURL* h = curl ? NewRequest(*curl, url, transfer) : nullptr) {
        const DownloadLimits limits = CurrentLimits();
        curl->easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
        curl->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
        curl->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
        curl->easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
        curl->easy_setopt(h, CURLOPT_USERAGENT, "Orvessa");
        rc = curl->easy_perform(h);
        curl->easy_cleanup(h);
    }
    const bool closed = ::close(fd) == 0;
    if (rc == CURLE_OK && closed && !transfer.writeFailed && ::rename(temp.c_str(), target.c_str()) == 0)
        return S_OK;
    ::unlink(temp.c_str());
    return transfer.cancelled ? E_ABORT : INET_E_DOWNLOAD_FAILURE;
}

// --- The download cache: files named <random>-<leaf of the address>, and an
// index file of "<file name>\t<address>" lines. One lock for the process.

std::mutex g_cacheLock;

bool IsCacheFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.size() > 255) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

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
        if (::lstat((folder + '/' + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            if (dropped) *dropped = true;
            continue;
        }
        index[line.substr(tab + 1)] = std::move(name);
    }
    return index;
}

bool SaveIndex(const std::string& folder, const std::map<std::string, std::string>& index)
{
    std::string text;
    for (const auto& [address, name] : index) text += name + '\t' + address + '\n';
    return ReplaceFileAtomically(folder + "/index", text, 0600);
}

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
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    std::string leaf = LeafOf(path), out;
    for (char c : leaf)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_';
    if (out.size() > 64) out.resize(64);
    return out.empty() ? "download" : out;
}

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
        if (c < 0x20 || c == 0x7F) return false;
    const CCurlLibrary* curl = CCurlLibrary::Get();
    if (!curl) return false;
    CURLU* u = curl->url();
    if (!u) return false;
    bool ok = false;
    if (curl->url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl->url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl->url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            const std::string s = scheme;
            ok = (s == "http" || s == "https") && host[0] != '\0';
        }
        curl->free(scheme);
        curl->free(host);
    }
    curl->url_cleanup(u);
    return ok;
}

HRESULT URLDownloadToFile(const CString& url, const CString& path, const CancelCheck& cancelled)
{
    if (path.empty()) return E_INVALIDARG;
    return DownloadInto(WideToUtf8(url), WideToUtf8(path), cancelled);
}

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

HRESULT URLDownloadToCacheFile(const CString& url, CString& cachePath, const CancelCheck& cancelled)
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
    if (fixed + 1 > std::size_t(MAX_PATH - 1)) return INET_E_DOWNLOAD_FAILURE;
    if (fixed + leaf.size() > std::size_t(MAX_PATH - 1)) leaf.resize(std::size_t(MAX_PATH - 1) - fixed);
    const std::string name = prefix + leaf;
    const std::string path = folder + '/' + name;

    const HRESULT hr = DownloadInto(address, path, cancelled);
    if (hr != S_OK) return hr;
    {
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
        if (dropped) SaveIndex(folder, index);
        return FALSE;
    }
    ::unlink((folder + '/' + it->second).c_str());
    index.erase(it);
    SaveIndex(folder, index);
    return TRUE;
}

BOOL GetUrlCacheEntry(const CString& url, CString& cachePath)
{
    const CString folderW = DownloadCacheFolder();
    if (folderW.empty()) return FALSE;
    const std::string folder = WideToUtf8(folderW);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    const auto index = LoadIndex(folder);
    auto it = index.find(WideToUtf8(url));
    if (it == index.end()) return FALSE;
    const std::string path = folder + '/' + it->second;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FALSE;
    cachePath = Utf8ToWide(path);
    return TRUE;
}

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options)
{
    HttpGetResult result;
    if (!IsHttpUrl(url)) {
        result.status = HttpGetStatus::BadAddress;
        return result;
    }
    Transfer transfer;
    transfer.body = &result.body;
    transfer.maxBytes = options.maxBytes;
    transfer.cancel = &options.cancelled;
    const CCurlLibrary* curl = CCurlLibrary::Get();
    CURL* h = curl ? NewRequest(*curl, url, transfer) : nullptr;
    if (!h) return result;
    curl_slist* headers = curl->slist_append(nullptr, "Pragma: no-cache");
    headers = curl->slist_append(headers, "Cache-Control: no-cache");
    curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, long(options.timeoutMs));
    curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.timeoutMs));
    curl->easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl->easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
    if (!options.caFile.empty()) curl->easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());

    const CURLcode rc = curl->easy_perform(h);
    curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpCode);
    curl->easy_cleanup(h);
    curl->slist_free_all(headers);

    if (rc == CURLE_OK) {
        result.status = HttpGetStatus::Ok;
    } else if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.status = HttpGetStatus::TooLarge;
        result.body.clear();
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        result.status = HttpGetStatus::TimedOut;
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) {
        result.status = HttpGetStatus::BadAddress;
    } else {
        result.status = HttpGetStatus::Failed;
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
