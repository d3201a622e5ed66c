/*
 * Reads whole files and writes new ones by filling a temporary file beside the target and then
 * publishing it under the final name. Replacing, copying and exclusive creation share that path
 * and differ in where the bytes come from and in whether publishing may overwrite. The temporary
 * file must lie in the target's folder, since rename and link do not work across file systems. A
 * process-wide injected fault, guarded by a mutex, is picked up by the next content writer and
 * cuts its output short.
 */
#include "framework/system/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

std::mutex g_faultLock;
WriteFault g_fault = WriteFault::None;

// Reading and resetting happen under one lock, so an injected fault hits exactly one writer and
// the next one runs normally.
WriteFault TakeFault()
{
    std::lock_guard<std::mutex> guard(g_faultLock);
    WriteFault fault = g_fault;
    g_fault = WriteFault::None;
    return fault;
}

enum class WriteResult { Ok, Failed, Killed };

// One write of content into fd; the only place where content is written,
// so the injected fault reaches every writer.
class ContentWriter {
public:
    // The fault is taken here, after the temporary file was opened; if opening fails, the fault
    // stays armed for a later write.
    explicit ContentWriter(int fd) : m_fd(fd), m_fault(TakeFault()) {}

    // total: the full size about to be written, so a fault can stop half-way.
    void SetTotal(std::size_t total) { m_limit = m_fault == WriteFault::None ? std::size_t(-1) : total / 2; }

    WriteResult Write(const char* data, std::size_t size)
    {
        while (size > 0) {
            std::size_t chunk = size;
            // The limit counts across calls, which matters for a copy made in blocks. With a fault
            // and a total of 10 the limit is 5: a first chunk of 10 is cut to 5, and the next
            // round gets a chunk of 0 and stops.
            if (m_written + chunk > m_limit) chunk = m_limit - m_written;
            if (chunk == 0) {
                if (m_fault == WriteFault::KilledWriter) return WriteResult::Killed;
                errno = ENOSPC;
                return WriteResult::Failed;
            }
            ssize_t n = ::write(m_fd, data, chunk);
            if (n < 0) {
                if (errno == EINTR) continue;
                return WriteResult::Failed;
            }
            // write may accept fewer bytes than it was given, so the loop goes on from where it
            // stopped.
            data += n;
            size -= std::size_t(n);
            m_written += std::size_t(n);
        }
        return WriteResult::Ok;
    }

private:
    int m_fd { -1 };
    WriteFault m_fault { WriteFault::None };
    std::size_t m_limit { std::size_t(-1) };
    std::size_t m_written { 0 };
};

std::string BaseName(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Best effort: the file is already in place by now, so a folder that cannot be opened or synced
// does not turn the result into a failure.
void SyncFolder(const std::string& folder)
{
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

// A new temporary file beside path, opened for writing with mode.
int OpenTemporary(const std::string& path, unsigned mode, std::string& tempPath)
{
    tempPath = path + ".tmp-XXXXXX";
    int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // mkostemp creates the file for its owner only, and fchmod, unlike a creation mode, ignores
    // the umask. Setting the mode before publishing means the final name never shows up with other
    // permissions.
    if (::fchmod(fd, mode_t(mode)) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tempPath.c_str());
        errno = saved;
        return -1;
    }
    return fd;
}

// Fills a temporary file through produce(writer) and, when that worked and
// the data is on disk, hands it to publish(tempPath). On any failure the
// temporary file is removed, except after a simulated kill.
template <typename Produce, typename Publish>
bool WriteThroughTemporary(const std::string& path, unsigned mode, Produce produce, Publish publish)
{
    std::string temp;
    int fd = OpenTemporary(path, mode, temp);
    if (fd < 0) return false;
    ContentWriter writer(fd);
    WriteResult result = produce(writer);
    // Leaves before the sync, the publishing and the clean-up, so the disk looks as it would after
    // a real kill.
    if (result == WriteResult::Killed) {
        ::close(fd);
        return false;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the new name
    // pointing at an empty or partial file.
    bool ok = result == WriteResult::Ok && ::fsync(fd) == 0;
    // close stands first so that it runs even when ok is already false; its own error counts as a
    // failed write too.
    ok = (::close(fd) == 0) && ok;
    ok = ok && publish(temp);
    if (!ok) {
        // unlink can overwrite errno, which should still tell the caller why the write failed.
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    SyncFolder(ParentFolder(path));
    return true;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, int* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            if (error) *error = saved;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (error) *error = 0;
    return content;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode)
{
    return WriteThroughTemporary(
        path, mode,
        [&](ContentWriter& writer) {
            writer.SetTotal(bytes.size());
            return writer.Write(bytes.data(), bytes.size());
        },
        [&](const std::string& temp) { return ::rename(temp.c_str(), path.c_str()) == 0; });
}

bool CopyFileAtomically(const std::string& from, const std::string& to, unsigned mode)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    // Checking the open descriptor rather than the path makes sure the file examined is the one
    // read. Folders and devices are refused before a temporary file exists.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    bool ok = WriteThroughTemporary(
        to, mode,
        [&](ContentWriter& writer) {
            // The size serves only to place an injected fault; the copy itself runs until read
            // reports the end.
            writer.SetTotal(std::size_t(st.st_size));
            char buffer[65536];
            for (;;) {
                ssize_t n = ::read(in, buffer, sizeof buffer);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return WriteResult::Failed;
                }
                if (n == 0) return WriteResult::Ok;
                WriteResult r = writer.Write(buffer, std::size_t(n));
                if (r != WriteResult::Ok) return r;
            }
        },
        [&](const std::string& temp) { return ::rename(temp.c_str(), to.c_str()) == 0; });
    ::close(in);
    return ok;
}

bool CreateFileExclusively(const std::string& path, std::string_view bytes, unsigned mode)
{
    // An early exit that saves writing a temporary file for nothing. The link in the publish step
    // decides again, since the name may appear meanwhile.
    if (PathExists(path)) return false;
    return WriteThroughTemporary(
        path, mode,
        [&](ContentWriter& writer) {
            writer.SetTotal(bytes.size());
            return writer.Write(bytes.data(), bytes.size());
        },
        [&](const std::string& temp) {
            // link() never replaces an existing name; the temporary name goes afterwards.
            if (::link(temp.c_str(), path.c_str()) == 0) {
                ::unlink(temp.c_str());
                return true;
            }
            // Returning false makes WriteThroughTemporary remove the temporary file.
            if (errno == EEXIST) return false;
            // File systems without hard links: rename after a last look.
            if (PathExists(path)) return false;
            return ::rename(temp.c_str(), path.c_str()) == 0;
        });
}

void RemoveStaleTemporaries(const std::string& path)
{
    const std::string folder = ParentFolder(path);
    const std::string prefix = BaseName(path) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        // For "/x/cfg" the prefix is "cfg.tmp-", which matches "cfg.tmp-Ab12Cd" but not
        // "cfg2.tmp-Ab12Cd".
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool MakeDirectories(const std::string& path, unsigned mode)
{
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = ParentFolder(path);
    // Missing parents are made from the top down: with only "/a" present, "/a/b/c" makes "/a/b"
    // first. "/" and "." are their own parents, and the comparison stops the recursion there.
    if (parent != path && !MakeDirectories(parent, mode)) return false;
    if (::mkdir(path.c_str(), mode_t(mode)) == 0) {
        // mkdir's mode passes through the umask; set exactly what was asked for.
        ::chmod(path.c_str(), mode_t(mode));
        return true;
    }
    // Another process may have made the folder since the first stat; that counts as success if it
    // really is a folder.
    if (errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the link itself, not its target. A path that cannot be examined also gives
    // false.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ParentFolder(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // With trailing slashes gone, "/a/b/" gives "/a", not "/a/b".
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

void InjectWriteFault(WriteFault fault)
{
    std::lock_guard<std::mutex> guard(g_faultLock);
    g_fault = fault;
}

} // namespace orv
