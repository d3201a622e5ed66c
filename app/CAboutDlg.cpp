#include "app/CAboutDlg.h"

#include "app/Strings.h"

namespace {

// The template is registered on first use, as the resource would be.
UINT AboutTemplate()
{
    if (!orv::FindDialogTemplate(IDD_ABOUTBOX)) {
        orv::DialogTemplate dialog;
        dialog.caption = kAboutCaption;
        dialog.iconId = IDR_MAINFRAME;
        dialog.lines = {kAboutVersionLine, kAboutNotice};
        dialog.okText = kAboutOkCaption;
        orv::RegisterDialogTemplate(IDD_ABOUTBOX, std::move(dialog));
    }
    return IDD_ABOUTBOX;
}

} // namespace

CAboutDlg::CAboutDlg() : CDialogEx(AboutTemplate()) {}
