#pragma once
// The places the start-up prepares for the client: its data folder, the
// relocated program, the desktop entries, and the web engine's emulation value.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/Types.h"

// A name from the configuration as one file name: "/" becomes "_", so it
// cannot reach into another folder. nullopt for "", "." and "..", which
// name no file of their own.
std::optional<CString> SafeFileName(const CString& name);

// <XDG data home>/<name>, created (mode 0700) when missing. name must be a
// SafeFileName.
CString GetProductDataFolder(const CString& name);

// The user's desktop folder, created when missing.
CString GetDesktopFolder();

// Moves the program from one path to another: a rename, else (another file
// system) a copy that keeps the file's mode, then the old file is removed
// once the copy is complete. Silent; on any failure the program stays where
// it was.
void RelocateProgram(const CString& from, const CString& to);

// Writes the product icon (the largest of the built-in ICON resources, the
// 128-pixel one first) as <folder>/<name>.png when it is missing or
// different; the path, or empty when there is no icon.
CString WriteProductIcon(const CString& folder, const CString& name);

// A freedesktop entry that starts target (Type=Application), and one that
// opens a web address (Type=Link). Created only when nothing is at
// entryPath yet, executable (0755) as desktops require of launchers. TRUE
// when written. An empty iconPath leaves the icon out; windowClass is the
// WM_CLASS of the program's windows, by which docks group them under the
// entry (empty: left out).
BOOL CreateProgramEntry(const CString& entryPath, const CString& name, const CString& target,
                        const CString& iconPath, const CString& workDir, const CString& windowClass = {});
BOOL CreateLinkEntry(const CString& entryPath, const CString& name, const CString& url, const CString& iconPath);

// Where the game's plug-in installer says it put the plug-in: the first line
// of "orvessa/plugin" in the user's config folder, else in the first system
// config folder that has one. Only an absolute path counts; empty otherwise.
CString FindPluginMarker();

// FEATURE_BROWSER_EMULATION for an engine major version: 8 -> 8888,
// 10 -> 10001, 11 -> 11000, anything else (0 = unknown) -> 9999.
DWORD GetBrowserEmulationValue(int engineMajorVersion);

// Desktop Entry value escaping: a "string" value (\\ \n \t \r, a leading
// blank as \s), and one Exec argument (quoted, with " ` $ \ escaped and %
// doubled), returned as it goes into the file.
std::string DesktopEntryString(std::wstring_view value);
std::string DesktopExecArgument(std::wstring_view argument);
