/*
 * Keeps dialog templates in a map by id and runs them as modal dialogs through the platform. A
 * template must be registered before DoModal is called for its id.
 */
#include "framework/shell/CDialogEx.h"

#include <map>

#include "framework/window/CWinApp.h"

namespace {

std::map<UINT, orv::DialogTemplate>& Templates()
{
    // Built on first use, so static initializers elsewhere can register templates.
    static std::map<UINT, orv::DialogTemplate> templates;
    return templates;
}

} // namespace

CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParent) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParent) {}

INT_PTR CDialogEx::DoModal()
{
    const orv::DialogTemplate* dialog = orv::FindDialogTemplate(m_nIDTemplate);
    if (!dialog) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    orv::INativeWindow* native = nullptr;
    if (owner && owner->m_hWnd) {
        CWnd* top = owner->GetTopLevelParent();
        // A hidden owner would hide the dialog with it.
        if (top->IsWindowVisible()) native = top->GetNativeWindow();
    }
    // The copy keeps the running dialog unaffected if its id is registered again meanwhile.
    orv::DialogTemplate copy = *dialog;
    return orv::Platform().RunDialog(copy, native);
}

namespace orv {

void RegisterDialogTemplate(UINT id, DialogTemplate dialog) { Templates()[id] = std::move(dialog); }

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

} // namespace orv
