/*
 * Helpers that keep no state of their own and work on the lists and records the caller passes in.
 * CreateSkinButtons gives each button its identifier; SkinButtonCommand and FindSkinButtonById
 * lead a click back to that button. SkinPaintArea and Overlaps limit a paint to what has to be
 * composed again, while the other geometry helpers place images, texts and windows.
 */
#include "windows/SkinWndShared.h"

#include <algorithm>

#include "framework/draw/CBitmap.h"
#include "framework/window/CWnd.h"
#include "framework/draw/StringFormat.h"
#include "framework/core/Text.h"
#include "framework/draw/TextFont.h"
#include "framework/shell/TrayIcon.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "skin/SkinAlignPoint.h"
#include "skin/SkinManager.h"

bool HideGoesToTray()
{
    return orv::IsAnyNotifyIconShown();
}

CSkinButton* FindSkinButton(const SkinButtonList& buttons, const CString& name)
{
    for (const auto& button : buttons)
        if (orv::EqualsNoCase(button->GetDesc().name, name)) return button.get();
    return nullptr;
}

// A click from 10002 returns 10002; 9999 and 20000 return 0. Since the range starts at 10000, 0
// cannot be a real identifier.
UINT SkinButtonCommand(WPARAM wParam)
{
    const UINT id = LOWORD(wParam);
    const bool inRange = id >= UINT(kFirstSkinCtrlId) && id <= UINT(kLastSkinCtrlId);
    return HIWORD(wParam) == BN_CLICKED && inRange ? id : 0;
}

CSkinButton* FindSkinButtonById(const SkinButtonList& buttons, int id)
{
    for (const auto& button : buttons)
        if (button->GetDlgCtrlID() == id) return button.get();
    return nullptr;
}

// `out` is written only on a match, so a failed search leaves the caller's record as it was.
BOOL FindSkinRect(const std::vector<SkinRectDesc>& rects, const CString& name, SkinRectDesc& out)
{
    for (const SkinRectDesc& rect : rects) {
        if (orv::EqualsNoCase(rect.name, name)) {
            out = rect;
            return TRUE;
        }
    }
    return FALSE;
}

RECT SkinPaintArea(const CBitmap& back, int width, int height, int scale, const RECT& invalid, const RECT& client)
{
    // A buffer that is missing or of another size or scale has no reusable pixels, so the invalid
    // part no longer matters.
    if (back.IsNull() || back.GetWidth() != width || back.GetHeight() != height || back.GetScale() != scale)
        return client;
    // The common part: an invalid (700,500)-(900,700) in an 800x600 client becomes
    // (700,500)-(800,600).
    const RECT area{std::max(invalid.left, client.left), std::max(invalid.top, client.top),
                    std::min(invalid.right, client.right), std::min(invalid.bottom, client.bottom)};
    return area.IsEmpty() ? RECT{} : area;
}

bool Overlaps(const RECT& a, const RECT& area)
{
    // Strict comparisons: rectangles that only share an edge, such as x 0 to 100 and x 100 to 200,
    // do not overlap.
    return a.left < area.right && area.left < a.right && a.top < area.bottom && area.top < a.bottom;
}

int SkinWindowScale(const CWnd& wnd)
{
    // A bogus factor must not ask for a picture of absurd size.
    constexpr int kMaxScale = 4;
    const CWnd* top = wnd.GetTopLevelParent();
    orv::INativeWindow* native = top ? top->GetNativeWindow() : nullptr;
    if (!native) return 1;
    // A factor of 0 becomes 1 and 6 becomes 4.
    return std::clamp(native->GetScaleFactor(), 1, kMaxScale);
}

SIZE SkinImageSize(const SkinImageDesc& image)
{
    // One positive side is not enough: an extent of 120x0 falls back to the image's own size, or
    // to 0x0 without an image.
    if (image.extent.Width() > 0 && image.extent.Height() > 0) return {image.extent.Width(), image.extent.Height()};
    if (!image.image) return {0, 0};
    return {image.image->GetWidth(), image.image->GetHeight()};
}

POINT CentreOnWorkArea(int width, int height)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // An 800x600 window in a 1920x1040 area at (0,0) lands at (560,220); a height of 1100 gives a
    // top of -30.
    return {work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2};
}

void DrawSkinTextLine(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                      const RectF& layout)
{
    // An unknown family falls back to sans-serif inside CTextFont.
    CTextFont textFont(font.family, float(font.size), font.style);
    CStringFormat format(StringFormatFlagsNoWrap);
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    graphics.DrawString(text, textFont, layout, format, color);
}

RectF SkinTextLayout(const SkinTextDesc& text, const RECT& client)
{
    // Alignment moves only the corner; width and height stay those of the record.
    POINT at{text.bounds.left, text.bounds.top};
    SkinAlignPoint(at, text.align, client, text.bounds);
    return {float(at.x), float(at.y), float(text.bounds.Width()), float(text.bounds.Height())};
}

void CreateSkinButtons(CWnd* owner, SkinManager& skin, const CString& skinName, CToolTipCtrl* tooltip,
                       int& nextCtrlId, SkinButtonList& buttons)
{
    std::vector<SkinButtonDesc> descs;
    skin.GetButtons(skinName, descs);
    for (const SkinButtonDesc& desc : descs) {
        auto button = std::make_unique<CSkinButton>();
        // Taken from the caller's counter, which moves on for good. Identifiers must stay within
        // 19999 for SkinButtonCommand to recognise them.
        const int id = nextCtrlId++;
        button->CreateButton(owner, UINT(id), desc.check);
        button->SetUp(skinName, desc, tooltip);
        // The list owns the button from here; new buttons go after those already in it.
        buttons.push_back(std::move(button));
    }
}
