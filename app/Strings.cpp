/*
 * Serves the string table from a switch over ids, with no resource file behind it.
 */
#include "app/Strings.h"

CString LoadResString(UINT id)
{
    switch (id) {
    case IDP_OLE_INIT_FAILED: return L"Khởi tạo tài nguyên thất bại.";
    case IDR_MAINFRAME: return L"Orvessa";
    case AFX_IDS_APP_TITLE: return L"Orvessa";
    default: return {};
    }
}
