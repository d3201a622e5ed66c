#pragma once
// The plain value records the skin store fills from the skin document, one
// per element kind, their fields named after the XML attributes.
#include <memory>

#include "framework/core/Types.h"

class CImageEx;

constexpr COLORREF kSkinWhite = 0xFFFFFF;

// A window element ("MAINWND", "GAMEWND").
struct SkinWindowDesc {
    int logo { 0 };
    int strech { 0 };
    int titleHeight { 0 };
    int width { 0 };
    int height { 0 };
    int border { 1 };
    COLORREF color { kSkinWhite };
    COLORREF bgcolor { kSkinWhite };
    CString name;
    CString title;
    CString font;
};

// An IMG of a window.
struct SkinImageDesc {
    int strech { 0 };
    int left { 0 };
    int top { 0 };
    RECT extent {}; // {0, 0, width, height}
    CString name;
    int stand { 0 };
    CString align { L"TopLeft" };
    int arc { 0 };
    int visible { 1 };
    // Loaded with the record; shared by the copies of the record.
    std::shared_ptr<CImageEx> image;
};

// A RECT of a window: a named area in client coordinates.
struct SkinRectDesc {
    int strech { 0 };
    int border { 0 };
    RECT bounds {};
    CString name;
    CString font;
    CString align { L"TopLeft" };
};

// A BTN of a window.
struct SkinButtonDesc {
    COLORREF color { kSkinWhite };
    COLORREF hotcolor { kSkinWhite };
    int style { 0 };
    int check { 0 };
    int left { 0 };
    int top { 0 };
    CString name;
    CString title;
    int stand { 0 };
    int flash { 0 };
    int icon { 0 };
    int icon1 { 0 };
    CString font;
    CString align { L"TopLeft" };
    CString tip;
};

// A TEXT of a window.
struct SkinTextDesc {
    COLORREF color { kSkinWhite };
    RECT bounds {};
    CString name;
    CString title;
    CString font;
    CString align { L"TopLeft" };
};

// A FONT of the skin, found by name.
struct SkinFontDesc {
    int size { 0 };
    int style { 0 };
    CString name;
    CString family;
};
