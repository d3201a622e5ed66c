#include "windows/CSkinWnd2.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/ClientConfig.h"
#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"
#include "framework/window/CWinApp.h"
#include "framework/window/Cursor.h"
#include "framework/system/Files.h"
#include "framework/draw/Icon.h"
#include "framework/core/Text.h"
#include "framework/window/WindowClass.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "skin/SkinAlignPoint.h"
#include "skin/SkinManager.h"

// With nothing created before, a window with three buttons takes 10000 to 10002 and the next
// window starts at 10003.
int CSkinWnd2::s_nextCtrlId = kFirstSkinCtrlId;

// A null name becomes an empty one. Nothing is loaded until OnCreate.
CSkinWnd2::CSkinWnd2(const char* skinName) : m_skinName(orv::Utf8ToWide(skinName ? skinName : "")) {}

CSkinWnd2::~CSkinWnd2()
{
    // The native window goes first, while the buttons and the tooltip still exist. A derived part
    // is already destroyed by now, so its overrides no longer run.
    if (m_hWnd) DestroyWindow();
    m_buttons.clear();
}

BOOL CSkinWnd2::CreateWnd(HWND hParent, DWORD dwExStyle, DWORD dwStyle)
{
    const CString wndClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                                 GetSysColorBrush(COLOR_WINDOW), nullptr);
    // The zero size is provisional: LoadSkin, called from OnCreate, moves the window to the skin's
    // size.
    return CreateEx(dwExStyle, wndClass.c_str(), nullptr, dwStyle, 0, 0, 0, 0, hParent, nullptr, nullptr);
}

int CSkinWnd2::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;

    m_hIcon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // Must precede LoadSkin, which hands this tooltip to every button it creates.
    if (!m_tooltip.m_hWnd) m_tooltip.Create(this, TTS_ALWAYSTIP);

    LoadSkin();
    return 0;
}

void CSkinWnd2::LoadSkin()
{
    // The same store the main frame keeps.
    SkinManager* skin = SkinManager::GetInstance();
    if (!skin) return;

    // The name is the lookup key, so it is set before the call that fills in the rest.
    m_desc.name = m_skinName;
    skin->GetWindowDesc(m_desc);
    m_width = m_desc.width;
    m_height = m_desc.height;
    // What a grown window shows until its next paint.
    if (orv::INativeWindow* native = GetNativeWindow()) native->SetBackground(m_desc.bgcolor);
    // The skin's title is drawn in the caption band only.
    SetWindowText(GetClientTitle());

    POINT at{0, 0};
    if (m_centerOnLoad) at = CentreOnWorkArea(m_width, m_height);
    // On a first load m_buttons is still empty here, so an OnSize caused by this move has no
    // buttons to place.
    MoveWindow(at.x, at.y, m_width, m_height, FALSE);

    skin->GetImages(m_skinName, m_images);
    skin->GetRects(m_skinName, m_rects);

    CreateSkinButtons(this, *skin, m_skinName, &m_tooltip, s_nextCtrlId, m_buttons);

    skin->GetTexts(m_skinName, m_texts);
}

void CSkinWnd2::ShowSkinWindow(BOOL show)
{
    // SW_SHOW would leave a minimised window minimised, hence SW_RESTORE when OnSize last saw an
    // empty client area.
    ShowWindow(show ? (m_minimized ? SW_RESTORE : SW_SHOW) : SW_HIDE);
    if (!show) {
        m_paintCache.Release();
        return;
    }
    BringWindowToTop();
    SetForegroundWindow();
}

void CSkinWnd2::HideSkinWindow()
{
    // The tray path goes through the virtual ShowSkinWindow, so an override sees it; minimising
    // does not.
    if (HideGoesToTray()) ShowSkinWindow(FALSE);
    else ShowWindow(SW_MINIMIZE);
}

void CSkinWnd2::OnSkinButton(const SkinButtonDesc&) {}

// Without a "close" button the request does nothing and the window stays open.
void CSkinWnd2::OnCloseRequest()
{
    CSkinButton* button = nullptr;
    // Posted, not sent, so the click is handled from the message loop after the close request has
    // returned.
    if (FindButton(L"close", &button)) ::PostMessage(button->m_hWnd, BM_CLICK, 0, 0);
}

void CSkinWnd2::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // An empty client area counts as minimised. m_width and m_height keep their last values:
    // 800x600 stays 800x600 while the window is down.
    if (cx <= 0 || cy <= 0) {
        m_minimized = TRUE;
        return;
    }
    m_width = cx;
    m_height = cy;
    RECT client;
    GetClientRect(&client);
    for (const auto& button : m_buttons) button->Reposition(client);
    m_minimized = FALSE;
    Invalidate(TRUE);
}

void CSkinWnd2::OnPaint() { PaintBuffered(); }

// Claims the erase is done, since the composed picture brings its own background; erasing first
// would flicker.
BOOL CSkinWnd2::OnEraseBkgnd(HDC) { return TRUE; }

// For an image of 100x50 placed at (10,20) in an 800x600 window, mode 1 spans x 10 to 810, mode 2
// spans y 20 to 620, and mode 3 does both. The window's size is added to the placed corner, so a
// stretched edge can pass the client area.
RECT CSkinWnd2::StretchedRect(const SkinImageDesc& desc, POINT at, SIZE size) const
{
    const int x = at.x, y = at.y, w = size.cx, h = size.cy;
    switch (desc.strech) {
    case 1: return {x, y, x + m_width, y + h};
    case 2: return {x, y, x + w, y + m_height};
    case 3: return {x, y, x + m_width, y + m_height};
    // The right edge from the placed top, as skins made for this mode expect.
    case 4: return {x, y, y + w, y + h};
    default: return {x, y, x + w, y + h};
    }
}

// Alignment uses the size before stretching; the stretch then starts from the aligned corner.
RECT CSkinWnd2::ImageRect(const SkinImageDesc& desc, const RECT& client) const
{
    const SIZE size = SkinImageSize(desc);
    POINT at{desc.left, desc.top};
    SkinAlignPoint(at, desc.align, client, RECT{0, 0, size.cx, size.cy});
    return StretchedRect(desc, at, size);
}

void CSkinWnd2::DrawBackground(CDC& dc, const RECT& client) const
{
    dc.FillSolidRect(client, m_desc.bgcolor);
    for (const SkinImageDesc& desc : m_images) {
        if (!desc.visible || !desc.image || desc.image->IsNull()) continue;
        desc.image->DrawInRect(dc, ImageRect(desc, client));
    }
}

void CSkinWnd2::ComposeBackground(CDC& dc, const RECT& client, int scale)
{
    // The layer reaches from the corner to where the last image ends: drawn
    // at the same place as into the window, its pixels are the very ones a
    // direct paint makes. The rest is the plain colour.
    RECT box{0, 0, 0, 0};
    std::vector<int> key{client.Width(), client.Height()};
    for (const SkinImageDesc& desc : m_images) {
        // Pushed before the checks, so a hidden image keeps its place in the key and a change of
        // visibility gives a different key.
        key.push_back(desc.visible);
        if (!desc.visible || !desc.image || desc.image->IsNull()) continue;
        const RECT r = ImageRect(desc, client);
        if (r.IsEmpty()) continue;
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // Stretched images may reach past the client: a right edge of 810 in an 800 wide window is cut
    // to 800.
    box.right = std::min(box.right, client.right);
    box.bottom = std::min(box.bottom, client.bottom);
    CDC* layer = box.IsEmpty() ? nullptr
                               : m_paintCache.Layer(box.Width(), box.Height(), scale, key,
                                                    [&](CDC& into) { DrawBackground(into, client); });
    if (!layer) {
        // Nothing to keep (or no memory for it): drawn as it is.
        if (!box.IsEmpty()) m_paintCache.ReleaseLayer();
        DrawBackground(dc, client);
        return;
    }
    dc.BitBlt(0, 0, box.Width(), box.Height(), layer, 0, 0, SRCCOPY);
    // The two strips cover what the layer leaves without overlapping. For an 800x600 client and a
    // 500x400 layer, the first fills x 500 to 800 down to y 400, the second the full width from y
    // 400 to 600.
    if (box.right < client.right) dc.FillSolidRect(RECT{box.right, 0, client.right, box.bottom}, m_desc.bgcolor);
    if (box.bottom < client.bottom) dc.FillSolidRect(RECT{0, box.bottom, client.right, client.bottom}, m_desc.bgcolor);
}

void CSkinWnd2::PaintBuffered()
{
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    RECT client;
    GetClientRect(&client);
    if (client.right < client.left) std::swap(client.left, client.right);
    if (client.bottom < client.top) std::swap(client.top, client.bottom);
    const int width = client.Width(), height = client.Height();

    // The buffer is kept between paints: while it holds the last picture,
    // only what was invalidated is composed again and shown. Composed at
    // device pixels, drawn in skin units.
    const int scale = SkinWindowScale(*this);
    // Asked before BackBuffer, so the test sees the bitmap as the last paint left it.
    const RECT area = SkinPaintArea(m_paintCache.BackBitmap(), width, height, scale, ps.rcPaint, client);
    CDC* memDC = m_paintCache.BackBuffer(width, height, scale);
    if (!memDC || area.IsEmpty()) {
        // Every way out after BeginPaint needs its EndPaint.
        EndPaint(&ps);
        return;
    }
    const bool full = area == client;
    memDC->SaveDC();
    // The clip keeps the pixels outside the area as the last paint left them; only the area is
    // shown below.
    if (!full) memDC->IntersectClipRect(area);
    ComposeBackground(*memDC, client, scale);
    CGraphics graphics(memDC);

    for (const auto& button : m_buttons)
        if (button->IsWindowVisible() && (full || Overlaps(button->PaintedRect(), area))) button->DrawTo(*memDC);

    // Over the buttons, as skins are drawn for.
    DrawCaption(*memDC, graphics);

    SkinManager* skin = SkinManager::GetInstance();
    for (const SkinTextDesc& text : m_texts) {
        if (text.title.empty() || text.font.empty()) continue;
        SkinFontDesc font;
        font.name = text.font;
        if (!skin || !skin->GetFont(font)) continue;
        DrawSkinText(graphics, text.title, text.color, font, SkinTextLayout(text, client));
    }
    // Takes the clip off again, since the buffer's DC is kept and the next paint would inherit it.
    memDC->RestoreDC(-1);

    if (full) PresentBitmap(m_paintCache.BackBitmap());
    else PresentBitmap(m_paintCache.BackBitmap(), area);
    EndPaint(&ps);
}

const CImageEx* CSkinWnd2::Logo()
{
    SkinManager* skin = SkinManager::GetInstance();
    const CString file = skin ? skin->GetLogoFile() : CString();
    if (!m_logoRead || file != m_logoFile) {
        // A file of the skin's: read when the skin names another one, not at each paint.
        m_logo.reset();
        m_logoFile = file;
        m_logoRead = true;
        if (!file.empty()) {
            const std::optional<std::string> bytes = orv::ReadWholeFile(orv::WideToUtf8(file));
            auto logo = std::make_unique<CImageEx>();
            if (bytes && logo->LoadFromStream({reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()}))
                m_logo = std::move(logo);
        }
    }
    return m_logo.get();
}

void CSkinWnd2::DrawCaption(CDC& dc, CGraphics& graphics)
{
    SkinManager* skin = SkinManager::GetInstance();
    // A band of no height has no room for a logo or a title.
    if (m_desc.logo == 0 || m_desc.titleHeight <= 0 || !skin) return;

    RectF layout{0, 0, float(m_width), float(m_desc.titleHeight)};
    float textX = 6;
    if (const CImageEx* logo = Logo()) {
        const float left = layout.X + 3;
        const float top = (float(m_desc.titleHeight) - float(logo->GetHeight())) * 0.5f + layout.Y;
        logo->Draw(dc, int(left), int(top), logo->GetWidth(), logo->GetHeight(), 0, 0, logo->GetWidth(),
                   logo->GetHeight());
        textX = 3 + float(logo->GetWidth()) + 3;
    }

    if (m_desc.font.empty() || m_desc.title.empty()) return;
    SkinFontDesc font;
    font.name = m_desc.font;
    if (!skin->GetFont(font)) return;
    layout.X = textX;
    DrawSkinText(graphics, m_desc.title, m_desc.color, font, layout);
}

// Both the caption title and the TEXT records pass through here, so an override changes both.
void CSkinWnd2::DrawSkinText(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                             const RectF& layout)
{
    DrawSkinTextLine(graphics, text, color, font, layout);
}

BOOL CSkinWnd2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (const UINT id = SkinButtonCommand(wParam)) {
        OnSkinCommand(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CSkinWnd2::OnSkinCommand(UINT nID)
{
    CSkinButton* button = FindSkinButtonById(m_buttons, int(nID));
    if (!button) return;
    // A copy, so the record passed to OnSkinButton stays valid even if the handler removes the
    // button.
    const SkinButtonDesc desc = button->GetDesc();
    OnSkinButton(desc);
}

void CSkinWnd2::OnLButtonDown(UINT nFlags, POINT point)
{
    // The limit is inclusive: a title height of 30 accepts y 0 to 30. The send returns only when
    // the move loop has ended.
    if (m_dragEnabled && point.y <= m_desc.titleHeight) SendMessage(WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    CWnd::OnLButtonDown(nFlags, point);
}

void CSkinWnd2::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Maximising fills the work area, not the screen. With a 40 pixel bar along the top of
    // 1920x1080, the size is 1920x1040 at (0,40).
    lpMMI->ptMaxSize = {work.Width(), work.Height()};
    lpMMI->ptMaxTrackSize = {work.Width(), work.Height()};
    lpMMI->ptMaxPosition = {work.left, work.top};
    lpMMI->ptMinTrackSize = {m_desc.width, m_desc.height};
    CWnd::OnGetMinMaxInfo(lpMMI);
}

// The base handler is not called, so WM_CLOSE alone does not destroy the window.
void CSkinWnd2::OnClose() { OnCloseRequest(); }

BOOL CSkinWnd2::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip sees mouse messages only if they are relayed before dispatch.
    if (m_tooltip.m_hWnd) m_tooltip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
    return CWnd::PreTranslateMessage(pMsg);
}

// ppButton may be null to test for existence only; otherwise it receives null when nothing
// matches.
BOOL CSkinWnd2::FindButton(const CString& name, CSkinButton** ppButton) const
{
    CSkinButton* button = FindSkinButton(m_buttons, name);
    if (ppButton) *ppButton = button;
    return button != nullptr;
}

BOOL CSkinWnd2::FindRect(const CString& name, SkinRectDesc& out) const { return FindSkinRect(m_rects, name, out); }
