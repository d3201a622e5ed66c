#pragma once
// The client's own texts: the string table, the About box and the tray menu.
#include "framework/core/Types.h"

// Resource ids.
constexpr UINT IDP_OLE_INIT_FAILED = 100; // string: the start-up failure message
constexpr UINT IDD_ABOUTBOX = 100;        // dialog: About
constexpr UINT IDR_MAINFRAME = 128;       // the frame's resource set: icon, menu, title string
constexpr UINT IDR_TRAY_MENU = 200;       // menu: the tray icon's pop-up
constexpr UINT ID_TRAY_SHOW = 201;        // tray command: show the current window
constexpr UINT AFX_IDS_APP_TITLE = 57344; // string: application name, caption of message boxes

// The string table; empty for an id it does not hold.
CString LoadResString(UINT id);

// About box.
inline constexpr wchar_t kAboutCaption[] = L"Về Orvessa";
inline constexpr wchar_t kAboutVersionLine[] = L"Orvessa, bản 1.0";
inline constexpr wchar_t kAboutNotice[] = L"Bản quyền © Lunvale";
inline constexpr wchar_t kAboutOkCaption[] = L"OK";

// Tray tip while a newer version downloads: "<title> - <this> <version>".
inline constexpr wchar_t kUpdatingTip[] = L"đang cập nhật lên bản";

// Tray menu: one pop-up, "show" / separator / "exit" (ID_APP_EXIT).
inline constexpr wchar_t kTrayMenuName[] = L"tray";
inline constexpr wchar_t kTrayShowText[] = L"Hiển thị giao diện chính";
inline constexpr wchar_t kTrayExitText[] = L"Thoát";
