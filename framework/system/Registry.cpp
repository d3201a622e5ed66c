/*
 * Provides a small set of Windows registry calls on top of two settings files: the current user's,
 * which can be changed, and a system-wide classes file, which is only read. A handle is a number
 * that maps to a hive, a path and access rights. No tree is kept between calls, so each call that
 * needs one rereads the file and sees what other processes saved. A change loads, edits and
 * replaces the user's file under a folder lock. One mutex is taken before that lock, and the
 * helpers rely on their caller holding it.
 */
#include "framework/system/Registry.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/system/Files.h"
#include "framework/system/SettingsTree.h"
#include "framework/system/XdgDirs.h"

namespace orv {

namespace {

enum class Hive { ClassesRoot, CurrentUser };

// Refers to the key by path, not to a loaded tree. If the key is gone from the file, a later query
// or set through the handle answers ERROR_KEY_DELETED.
struct OpenKey {
    Hive hive { Hive::CurrentUser };
    std::wstring path;
    REGSAM access { 0 };
};

constexpr unsigned kFileMode = 0600;
constexpr unsigned kFolderMode = 0700;

std::mutex g_lock; // guards g_handles and orders this process's loads and saves
std::map<std::uintptr_t, OpenKey> g_handles;
// Counts up and does not go back after a close, so a stale handle is not found instead of reaching
// some other key.
std::uintptr_t g_nextHandle = 0x1000;

// The predefined keys have no table entry and stand for the root of their hive, an empty path. An
// unknown or closed handle gives nullopt. Needs g_lock held.
std::optional<OpenKey> Resolve(HKEY key)
{
    if (key == HKEY_CURRENT_USER) return OpenKey {Hive::CurrentUser, L"", KEY_READ | KEY_WRITE};
    if (key == HKEY_CLASSES_ROOT) return OpenKey {Hive::ClassesRoot, L"", KEY_READ};
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == g_handles.end()) return std::nullopt;
    return it->second;
}

HKEY NewHandle(OpenKey key)
{
    std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_handles[id] = std::move(key);
    return reinterpret_cast<HKEY>(id);
}

// A null or empty sub gives the base key itself. The separator is added only after a non-empty
// base, so the root joined with "A" is "A" and not "\A".
std::wstring Join(const std::wstring& base, const wchar_t* sub)
{
    std::wstring path = base;
    if (sub && *sub) {
        if (!path.empty()) path += L'\\';
        path += sub;
    }
    return NormaliseKeyPath(path);
}

// Errors that may pass by themselves. The file may be sound, so it must not be moved aside or
// overwritten because of them.
bool IsTransient(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == EINTR || error == EAGAIN; }

// Moves an unreadable settings file aside so that no later save replaces
// what it held; the reader then starts from an empty tree.
void SetAside(const std::string& file)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = file + ".corrupt-" + stamp;
    // The stamp counts whole seconds and rename would replace an existing file, so a second one in
    // the same second gets "-2", the next "-3".
    for (int n = 2; PathExists(target); ++n) target = file + ".corrupt-" + stamp + "-" + std::to_string(n);
    ::rename(file.c_str(), target.c_str());
}

// The folder of the user's file, locked against other processes' writers.
class FolderLock {
public:
    // The lock sits on the folder because the settings file itself can be renamed away by
    // SetAside, while the folder stays the same object for each process.
    explicit FolderLock(const std::string& folder)
    {
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) {
            // flock blocks until the other holder is done; a signal may interrupt the wait, which
            // then starts again.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {}
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0) ::close(m_fd); // closing releases the lock
    }
    // A copy would close the same descriptor a second time and release the lock too early.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd { -1 };
};

// Transient means the tree is empty only because the file could not be read just now; saving it
// would wipe the settings.
enum class LoadResult { Ok, Transient };

// Reads a tree file. A missing file is an empty tree; a file that cannot be
// understood is set aside (when allowed) and read as empty.
LoadResult LoadTree(const std::string& file, bool mayMoveAside, SettingsTree& tree)
{
    tree = SettingsTree();
    int error = 0;
    auto text = ReadWholeFile(file, &error);
    if (!text) {
        // ENOTDIR means that a part of the path is no directory, so the file cannot exist either.
        if (error == ENOENT || error == ENOTDIR) return LoadResult::Ok;
        if (IsTransient(error)) return LoadResult::Transient;
        if (mayMoveAside) SetAside(file);
        return LoadResult::Ok;
    }
    if (auto parsed = SettingsTree::Parse(*text)) {
        tree = std::move(*parsed);
        return LoadResult::Ok;
    }
    if (mayMoveAside) SetAside(file);
    return LoadResult::Ok;
}

// Loads the user's tree for reading. The folder lock keeps the setting
// aside of a bad file from racing another process's save.
SettingsTree ReadTree(Hive hive)
{
    SettingsTree tree;
    if (hive == Hive::ClassesRoot) {
        // With false, a damaged system file stays where it is and is read as empty.
        LoadTree(SystemClassesFile(), false, tree);
        return tree;
    }
    const std::string file = UserSettingsFile();
    int error = 0;
    // The first attempt goes without the folder lock, so ordinary reads do not wait for writers. A
    // missing or momentarily unreadable file gives an empty tree.
    auto text = ReadWholeFile(file, &error);
    if (text) {
        if (auto parsed = SettingsTree::Parse(*text)) return std::move(*parsed);
    } else if (error == ENOENT || error == ENOTDIR || IsTransient(error)) {
        return tree;
    }
    // The file was bad, so it is read again under the lock. If another process has replaced it
    // meanwhile, LoadTree returns the good tree and moves nothing.
    FolderLock lock(ParentFolder(file));
    if (lock.Held()) LoadTree(file, true, tree);
    return tree;
}

// Runs change(tree) on the current user tree and saves it, under the folder
// lock. change returns ERROR_SUCCESS to save, anything else to stop.
template <typename Change>
LSTATUS ModifyUserTree(Change change)
{
    const std::string file = UserSettingsFile();
    const std::string folder = ParentFolder(file);
    // The folder must exist first, since the lock is taken by opening it.
    if (!MakeDirectories(folder, kFolderMode)) return ERROR_ACCESS_DENIED;
    FolderLock lock(folder);
    if (!lock.Held()) return ERROR_ACCESS_DENIED;
    SettingsTree tree;
    // Stops before change gets an empty tree that would then be saved over the real settings.
    if (LoadTree(file, true, tree) != LoadResult::Ok) return ERROR_WRITE_FAULT;
    // change may clear this to succeed without a write, as RegCreateKeyExW does for a key that
    // already exists.
    bool save = true;
    LSTATUS status = change(tree, save);
    if (status != ERROR_SUCCESS || !save) return status;
    // Done under the folder lock, when no other process that takes the lock can be in the middle
    // of a save.
    RemoveStaleTemporaries(file);
    if (!ReplaceFileAtomically(file, tree.Serialize(), kFileMode)) return ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
}

// A null name and an empty one both mean the key's default value.
std::wstring ValueName(const wchar_t* name) { return name ? std::wstring(name) : std::wstring(); }

} // namespace

// Gives the bytes of a REG_SZ value: UTF-16 units in the machine's byte order with a closing zero.
// "AB" makes 3 units and so 6 bytes, 41 00 42 00 00 00 on a little-endian machine.
std::vector<BYTE> RegStringBytes(std::wstring_view text)
{
    std::u16string units = ToUtf16(text);
    units += u'\0';
    std::vector<BYTE> bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

std::string UserSettingsFile() { return UserConfigFolder() + "/orvessa/settings"; }

// The first folder that has the file wins. With none, the first folder's path is returned, and
// reading it gives an empty tree. SystemConfigFolders must return at least one folder.
std::string SystemClassesFile()
{
    auto folders = SystemConfigFolders();
    for (const auto& folder : folders) {
        std::string file = folder + "/orvessa/classes";
        if (PathExists(file)) return file;
    }
    return folders.front() + "/orvessa/classes";
}

} // namespace orv

using namespace orv;

LSTATUS RegOpenKeyExW(HKEY parent, const wchar_t* subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    auto base = Resolve(parent);
    if (!base) return ERROR_INVALID_HANDLE;
    // Write rights on the classes root are refused at opening, before the file is read.
    if (base->hive == Hive::ClassesRoot && (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)))
        return ERROR_ACCESS_DENIED;
    OpenKey key {base->hive, Join(base->path, subKey), access};
    if (!ReadTree(key.hive).HasKey(key.path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(std::move(key));
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY parent, const wchar_t* subKey, DWORD, wchar_t*, DWORD, REGSAM access, const void*,
                        PHKEY result, DWORD* disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    auto base = Resolve(parent);
    if (!base) return ERROR_INVALID_HANDLE;
    OpenKey key {base->hive, Join(base->path, subKey), access};
    bool created = false;
    if (key.hive == Hive::ClassesRoot) {
        if (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // Only an existing key can be opened here. A missing one would have to be created, hence
        // access denied and not file not found.
        if (!ReadTree(key.hive).HasKey(key.path)) return ERROR_ACCESS_DENIED;
    } else {
        LSTATUS status = ModifyUserTree([&](SettingsTree& tree, bool& save) {
            created = tree.CreateKey(key.path);
            // CreateKey's answer serves both as the disposition and as the save flag, so opening
            // an existing key does not rewrite the file.
            save = created;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) return status;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(key));
    return ERROR_SUCCESS;
}

// Null data asks for type and size only. A buffer that is too small gets nothing copied: with 6
// bytes stored and *size 4, *size becomes 6 and the answer is ERROR_MORE_DATA, so the caller can
// retry with enough room.
LSTATUS RegQueryValueExW(HKEY hKey, const wchar_t* name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_lock);
    auto key = Resolve(hKey);
    if (!key) return ERROR_INVALID_HANDLE;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    SettingsTree tree = ReadTree(key->hive);
    if (!tree.HasKey(key->path)) return ERROR_KEY_DELETED;
    const RegValue* value = tree.FindValue(key->path, ValueName(name));
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    const DWORD needed = DWORD(value->data.size());
    if (!size) return ERROR_SUCCESS;
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty value may have a null data pointer, so the copy is skipped for it.
    if (data && needed) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY hKey, const wchar_t* name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_lock);
    auto key = Resolve(hKey);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->hive == Hive::ClassesRoot || !(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // The bytes are stored as given, without a check against type. Null data with size 0 makes an
    // empty value.
    RegValue value {type, std::vector<BYTE>(data, data + size)};
    return ModifyUserTree([&](SettingsTree& tree, bool&) {
        // Tested under the folder lock on the tree about to be saved, because the key may have
        // vanished since it was opened.
        if (!tree.HasKey(key->path)) return ERROR_KEY_DELETED;
        tree.SetValue(key->path, ValueName(name), std::move(value));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY hKey, const wchar_t* name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto key = Resolve(hKey);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->hive == Hive::ClassesRoot || !(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return ModifyUserTree([&](SettingsTree& tree, bool& save) {
        save = tree.DeleteValue(key->path, ValueName(name));
        // Any answer but ERROR_SUCCESS ends ModifyUserTree before the write, so a missing value
        // leaves the file alone.
        return save ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Predefined keys are not in the table, so closing them does nothing and succeeds. Closing any
// other handle twice gives ERROR_INVALID_HANDLE the second time.
LSTATUS RegCloseKey(HKEY hKey)
{
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_lock);
    return g_handles.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
