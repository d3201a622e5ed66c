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
// The same from main()'s arguments (UTF-8).
StartupStrings ParseStartupStrings(int argc, char** argv);

// "/games/client_alice(1).bin" -> "alice": after the last "/" (which must not
// be the first character), after the last "_" (ditto), up to the first "("
// or "."; empty when any of these is missing.
CString UserNameFromProgramPath(const CString& path);
