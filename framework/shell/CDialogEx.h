#pragma once
// CDialogEx: a modal dialog made from a registered template (caption, icon,
// static lines, an OK button). DoModal shows it owned by the parent (or the
// main window) and returns IDOK or IDCANCEL; -1 when there is no template.
#include "framework/window/CWnd.h"
#include "framework/Platform.h"

class CDialogEx : public CWnd {
public:
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = nullptr);

    virtual INT_PTR DoModal();

    UINT m_nIDTemplate { 0 };
    CWnd* m_pParentWnd { nullptr };
};

namespace orv {
void RegisterDialogTemplate(UINT id, DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(UINT id);
} // namespace orv
