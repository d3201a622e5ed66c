#pragma once
// What the desktop needs to find, start and recognise the client: the id its
// windows carry, the applications menu, trusted launchers, and whether an
// entry the client wrote still names a program that exists.
#include <optional>

#include "framework/core/Types.h"

// "Lunvale.<product>.1": the program's application id, which is also the
// class of its windows (WM_CLASS) and so the entries' StartupWMClass.
CString ClientAppID(const CString& productName);

// <XDG data home>/applications, where menus, launchers and docks look for
// programs; created when missing.
CString GetApplicationsFolder();

// The program an Application entry starts: its TryExec, else the first word
// of its Exec, with the entry format's escapes and quoting undone. nullopt
// when the text is no such entry or names no program.
std::optional<CString> ProgramEntryTarget(const std::string& entryText);

// Whether the client writes its program entry at entryPath: nothing is there,
// or a regular file the client wrote whose absolute program path is gone (the
// program was moved or removed). Anything else is the player's and stays.
bool ProgramEntryWanted(const CString& entryPath);
