#pragma once
#include <vector>

#include "framework/core/Types.h"

// Splits a command line into arguments, the way the client's command lines
// are written (no shell is involved, nothing is expanded or interpreted):
// - blanks (space, tab) outside double quotes separate arguments;
// - a double quote starts or ends a quoted run and is dropped; blanks in a
//   quoted run belong to the argument, and "" gives an empty argument;
// - 2n backslashes before a double quote give n backslashes, and the quote
//   works as above; 2n+1 backslashes before a double quote give n
//   backslashes and a literal quote; other backslashes are literal.
std::vector<CString> SplitCommandLine(const CString& commandLine);

// Starts exactly one program: the first argument of the command line
// (looked up in PATH when it has no "/"), with the rest as its arguments,
// the caller's environment and folder, no open files but the standard
// ones, and a session of its own. TRUE when the process was created. The
// child is reaped when it ends, so it never lingers as a zombie.
BOOL RunCommandLine(const CString& commandLine);

// A program beside the client and its arguments: the first argument of
// commandLine is a file name in folder (folder + "/" + name; it is never
// split again, blanks in folder included), the rest are its arguments.
// Empty when commandLine names no program.
std::vector<CString> ProgramInFolderArguments(const CString& folder, const CString& commandLine);
// Starts that program (no PATH search, no shell), as RunCommandLine does.
BOOL RunProgramInFolder(const CString& folder, const CString& commandLine);
