#pragma once
// What the two skinned window bases (the layered CSkinWnd and the buffered
// CSkinWnd2) do alike: finding buttons and areas by name, the extent rule of
// images, centring on the work area and drawing a caption in a skin font.
#include <memory>
#include <vector>

#include "framework/draw/Graphics.h"
#include "framework/core/Types.h"
#include "skin/SkinRecords.h"

class CBitmap;
class CSkinButton;
class CToolTipCtrl;
class CWnd;
class SkinManager;

// Skin buttons take control identifiers from here on; commands in this range
// are routed to the window's button handler.
constexpr int kFirstSkinCtrlId = 10000;
constexpr int kLastSkinCtrlId = 19999;

// WM_SYSCOMMAND: the system's move loop, as a press on a caption starts it.
constexpr WPARAM SC_DRAGMOVE = SC_MOVE | HTCAPTION; // 0xF012

using SkinButtonList = std::vector<std::unique_ptr<CSkinButton>>;

// Whether the player's "hide" may take a window off the screen into the
// tray: only while a host shows the program's tray icon, the one way back.
// Otherwise hiding minimises the window to the task bar.
bool HideGoesToTray();

// One button per BTN of the window element, in document order, each taking
// the next identifier of its class's counter, placed and registered with
// the window's tooltip.
void CreateSkinButtons(CWnd* owner, SkinManager& skin, const CString& skinName, CToolTipCtrl* tooltip,
                       int& nextCtrlId, SkinButtonList& buttons);

// The first button whose name equals `name` ignoring case; null when none.
CSkinButton* FindSkinButton(const SkinButtonList& buttons, const CString& name);
// The first area whose name equals `name` ignoring case.
BOOL FindSkinRect(const std::vector<SkinRectDesc>& rects, const CString& name, SkinRectDesc& out);
// The skin-button command a WM_COMMAND carries (a click of an identifier in
// the skin range); 0 when it is none.
UINT SkinButtonCommand(WPARAM wParam);
// The button routed a command identifier; null when none has it.
CSkinButton* FindSkinButtonById(const SkinButtonList& buttons, int id);

// Device pixels per skin unit the window composes its picture at: its
// top-level's scale factor (1 when it has no native window yet).
int SkinWindowScale(const CWnd& wnd);

// What a paint composes again into the back buffer it keeps: the invalid
// part of the client while `back` still holds the last picture at this size
// and scale, else all of the client. Empty when nothing of it is left.
RECT SkinPaintArea(const CBitmap& back, int width, int height, int scale, const RECT& invalid, const RECT& client);
// Whether a rectangle reaches into the area.
bool Overlaps(const RECT& a, const RECT& area);

// An image's size: its extent when both sides are positive, else its own.
SIZE SkinImageSize(const SkinImageDesc& image);

// Top-left that centres a window of this size on the primary work area;
// the division truncates, so a window taller than the area sticks out by
// the same amount above and below.
POINT CentreOnWorkArea(int width, int height);

// One line of text in a skin font, opaque colour, near-aligned, vertically
// centred, cut with an ellipsis, never wrapped.
void DrawSkinTextLine(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                      const RectF& layout);

// The layout box of a TEXT record in a client area of this size.
RectF SkinTextLayout(const SkinTextDesc& text, const RECT& client);
