#pragma once
// The two start-up values the application object takes from its argument
// vector and hands to the main frame.
#include <vector>

#include "framework/core/Types.h"

struct StartupStrings {
    CString strUserName;   // account name carried in the program's file name; may be empty
    CString strCmdLineUrl; // first argument after the program path; may be empty
};

// Element 0 is the program path as invoked, element 1 the first argument.
StartupStrings ParseStartupStrings(const std::vector<CString>& args);
// The same for a client whose installed program file is named installedName
// (the product's name): started as that file, it carries no account.
StartupStrings ParseStartupStrings(const std::vector<CString>& args, const CString& installedName);
// The same from main()'s arguments (UTF-8).
StartupStrings ParseStartupStrings(int argc, char** argv);

// "/games/client_alice (1).bin" -> "alice": after the last "/" (which must
// not be the first character) and the last "_" (ditto), up to the first "("
// (a blank before it goes too), then up to the last "." of what is left, or
// to the end; empty without such a "/" and "_".
CString UserNameFromProgramPath(const CString& path);
