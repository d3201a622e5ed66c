/*
 * Passes the address on to ShellOpenUrl and reports nothing back.
 */
#include "common/OpenUrl.h"

#include "framework/shell/Shell.h"

void OpenUrl(const CString& address)
{
    orv::ShellOpenUrl(address);
}
