#include "common/OpenUrl.h"

#include "framework/Shell.h"

void OpenUrl(const CString& address)
{
    orv::ShellOpenUrl(address);
}
