#pragma once
// The file layer: whole-file reads, crash-safe replacement of small files,
// no-clobber creation, directory creation. Paths are native (UTF-8) bytes.
//
// Every write here goes through one place, so a test can make the next
// write fail half-way (InjectWriteFault) and show that what was on disk
// before is still what the next reader sees.
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The whole content of a file, or nullopt with the errno value in *error.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);

// Replaces path with bytes so that a reader sees either the old or the new
// content, never a mixture, even after a crash or a full disk: a temporary
// file in the same folder ("<name>.tmp-XXXXXX"), written, fsync'ed, renamed
// over path, then the folder fsync'ed. The new file gets exactly mode (the
// umask does not apply).
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

// Like ReplaceFileAtomically, but the content is copied from another file.
bool CopyFileAtomically(const std::string& from, const std::string& to, unsigned mode);

// Creates path with bytes only when nothing (not even a dangling link) is
// there yet; an existing file is never touched. The file appears complete or
// not at all.
bool CreateFileExclusively(const std::string& path, std::string_view bytes, unsigned mode);

// Removes "<name>.tmp-*" files that a killed writer of path left behind.
// Call only while no other writer of path can be at work.
void RemoveStaleTemporaries(const std::string& path);

// mkdir -p: folders that are missing are created with mode; existing ones
// keep theirs. True when path is a folder afterwards.
bool MakeDirectories(const std::string& path, unsigned mode);

// True when something exists at path (a dangling symbolic link counts).
bool PathExists(const std::string& path);

// The folder part of a path ("/a/b/c" -> "/a/b", "/c" -> "/", "c" -> ".").
std::string ParentFolder(const std::string& path);

// Test hook: the next write of file content stops half-way.
enum class WriteFault {
    None,
    DiskFull,     // the write fails with ENOSPC; the writer cleans up and reports failure
    KilledWriter, // the writer stops dead: its temporary file stays, nothing is renamed
};
void InjectWriteFault(WriteFault fault);

} // namespace orv
