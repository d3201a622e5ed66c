#include "windows/CSkinWnd.h"

#include "framework/draw/CBitmap.h"
#include "framework/window/CWinApp.h"
#include "framework/window/Cursor.h"
#include "framework/draw/Icon.h"
#include "framework/core/Text.h"
#include "framework/window/WindowClass.h"
#include "skin/CImageEx.h"
#include "skin/CSkinButton.h"
#include "skin/SkinAlignPoint.h"
#include "skin/SkinManager.h"

int CSkinWnd::s_nextCtrlId = kFirstSkinCtrlId;

CSkinWnd::CSkinWnd(const char* skinName) : m_skinName(orv::Utf8ToWide(skinName ? skinName : "")) {}

CSkinWnd::~CSkinWnd()
{
    // The window goes first, so that no message reaches a half-destroyed object.
    if (m_hWnd) DestroyWindow();
    m_buttons.clear();
}

BOOL CSkinWnd::CreateWnd(HWND hParent, DWORD dwExStyle, DWORD dwStyle)
{
    const CString wndClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                                 GetSysColorBrush(COLOR_WINDOW), nullptr);
    return CreateEx(dwExStyle, wndClass.c_str(), nullptr, dwStyle, 0, 0, 0, 0, hParent, nullptr, nullptr);
}

BOOL CSkinWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // The desktop picks a window's visual when the window is made, so the
    // per-pixel alpha is asked for from the start; creation sets it again.
    cs.dwExStyle |= WS_EX_LAYERED;
    return CWnd::PreCreateWindow(cs);
}

int CSkinWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;

    m_hIcon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    SetWindowLong(m_hWnd, GWL_EXSTYLE, GetWindowLong(m_hWnd, GWL_EXSTYLE) | LONG(WS_EX_LAYERED));

    if (!m_tooltip.m_hWnd) m_tooltip.Create(this, TTS_ALWAYSTIP);

    LoadSkin();
    return 0;
}

void CSkinWnd::LoadSkin()
{
    SkinManager* skin = SkinManager::GetInstance();
    if (!skin) return;

    m_desc.name = m_skinName;
    skin->GetWindowDesc(m_desc);
    m_width = m_desc.width;
    m_height = m_desc.height;
    SetWindowText(m_desc.title);

    POINT at{0, 0};
    if (m_centerOnLoad) at = CentreOnWorkArea(m_width, m_height);
    MoveWindow(at.x, at.y, m_width, m_height, FALSE);

    skin->GetImages(m_skinName, m_images);
    skin->GetRects(m_skinName, m_rects);

    CreateSkinButtons(this, *skin, m_skinName, &m_tooltip, s_nextCtrlId, m_buttons);

    skin->GetTexts(m_skinName, m_texts);
}

void CSkinWnd::ShowSkinWindow(BOOL show)
{
    ShowWindow(show ? (m_minimized ? SW_RESTORE : SW_SHOW) : SW_HIDE);
    if (!show) {
        // The desktop's reference to the last picture would keep the buffer alive.
        m_paintCache.Release();
        if (orv::INativeWindow* native = GetNativeWindow()) native->ForgetPicture();
        // The art is decoded again by the next paint, before anything is drawn.
        for (SkinImageDesc& desc : m_images)
            if (desc.image) desc.image->ReleaseDecoded();
        return;
    }
    BringWindowToTop();
    SetForegroundWindow();
    PaintLayered();
}

void CSkinWnd::HideSkinWindow()
{
    if (HideGoesToTray()) ShowSkinWindow(FALSE);
    else ShowWindow(SW_MINIMIZE);
}

void CSkinWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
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

void CSkinWnd::OnPaint()
{
    if (IsWindowVisible()) PaintLayered();
}

BOOL CSkinWnd::OnEraseBkgnd(HDC) { return TRUE; }

void CSkinWnd::DrawImages(CDC& dc, const RECT& client) const
{
    for (const SkinImageDesc& desc : m_images) {
        if (!desc.visible || !desc.image || desc.image->IsNull()) continue;
        const SIZE size = SkinImageSize(desc);
        POINT at{desc.left, desc.top};
        SkinAlignPoint(at, desc.align, client, RECT{0, 0, size.cx, size.cy});
        // Decoded once with the skin; drawn whole, scaled into its box.
        const CImageEx& image = *desc.image;
        image.Draw(dc, at.x, at.y, size.cx, size.cy, 0, 0, image.GetWidth(), image.GetHeight());
    }
}

const CImageEx* CSkinWnd::WholeWindowImage(const RECT& client) const
{
    const CImageEx* whole = nullptr;
    for (const SkinImageDesc& desc : m_images) {
        if (!desc.visible || !desc.image || desc.image->IsNull()) continue;
        if (whole) return nullptr;
        const SIZE size = SkinImageSize(desc);
        POINT at{desc.left, desc.top};
        SkinAlignPoint(at, desc.align, client, RECT{0, 0, size.cx, size.cy});
        if (at.x != client.left || at.y != client.top || size.cx != client.Width() || size.cy != client.Height() ||
            size.cx != desc.image->GetWidth() || size.cy != desc.image->GetHeight())
            return nullptr;
        whole = desc.image.get();
    }
    return whole;
}

void CSkinWnd::PaintLayered()
{
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    RECT client;
    GetClientRect(&client);
    if (client.right < client.left) std::swap(client.left, client.right);
    if (client.bottom < client.top) std::swap(client.top, client.bottom);
    const int width = client.Width(), height = client.Height();
    for (SkinImageDesc& desc : m_images)
        if (desc.image) desc.image->Redecode();

    // Composed at device pixels, drawn in skin units. While the kept buffer
    // holds the last picture, only what was invalidated is composed and shown.
    const int scale = SkinWindowScale(*this);
    const RECT area = SkinPaintArea(m_paintCache.BackBitmap(), width, height, scale, ps.rcPaint, client);
    CDC* memDC = m_paintCache.BackBuffer(width, height, scale);
    if (!memDC || area.IsEmpty()) {
        EndPaint(&ps);
        return;
    }
    const bool full = area == client;
    memDC->SaveDC();
    if (!full) memDC->IntersectClipRect(area);
    // Every pixel of the buffer comes from the images, so nothing of the last paint is left.
    if (const CImageEx* whole = WholeWindowImage(client)) {
        // The image itself serves as the layer (a login window's background
        // is as big as the window): no second copy of it is kept.
        m_paintCache.ReleaseLayer();
        whole->CopyTo(*memDC, 0, 0);
    } else {
        // The images start from a fully transparent picture: what none of them
        // covers stays see-through. They are composed again only when their
        // visibility or the size changes.
        std::vector<int> key;
        key.reserve(m_images.size());
        for (const SkinImageDesc& desc : m_images) key.push_back(desc.visible);
        CDC* layer = m_paintCache.Layer(width, height, scale, key, [&](CDC& dc) { DrawImages(dc, client); });
        if (!layer) {
            memDC->RestoreDC(-1);
            EndPaint(&ps);
            return;
        }
        memDC->BitBlt(0, 0, width, height, layer, 0, 0, SRCCOPY);
    }
    CGraphics graphics(memDC);

    for (const auto& button : m_buttons)
        if (button->IsWindowVisible() && (full || Overlaps(button->PaintedRect(), area))) button->DrawTo(*memDC);

    SkinManager* skin = SkinManager::GetInstance();
    for (const SkinTextDesc& text : m_texts) {
        if (text.title.empty() || text.font.empty()) continue;
        SkinFontDesc font;
        font.name = text.font;
        if (!skin || !skin->GetFont(font)) continue;
        DrawSkinText(graphics, text.title, text.color, font, SkinTextLayout(text, client));
    }
    memDC->RestoreDC(-1);

    RECT window;
    GetWindowRect(&window);
    if (full) PresentBitmap(m_paintCache.BackBitmap());
    else PresentBitmap(m_paintCache.BackBitmap(), area);
    SetWindowPos(HWND_NOTOPMOST, window.left, window.top, m_width, m_height, SWP_SHOWWINDOW);
    EndPaint(&ps);
}

void CSkinWnd::DrawSkinText(CGraphics& graphics, const CString& text, COLORREF color, const SkinFontDesc& font,
                            const RectF& layout)
{
    DrawSkinTextLine(graphics, text, color, font, layout);
}

BOOL CSkinWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (const UINT id = SkinButtonCommand(wParam)) {
        OnSkinCommand(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CSkinWnd::OnSkinCommand(UINT nID)
{
    CSkinButton* button = FindSkinButtonById(m_buttons, int(nID));
    if (!button) return;
    // A copy: the handler may change or delete the button.
    const SkinButtonDesc desc = button->GetDesc();
    OnSkinButton(desc);
}

void CSkinWnd::OnLButtonDown(UINT nFlags, POINT point)
{
    SendMessage(WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    CWnd::OnLButtonDown(nFlags, point);
}

void CSkinWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    lpMMI->ptMaxSize = {work.Width(), work.Height()};
    lpMMI->ptMaxTrackSize = {work.Width(), work.Height()};
    lpMMI->ptMaxPosition = {work.left, work.top};
    CWnd::OnGetMinMaxInfo(lpMMI);
}

void CSkinWnd::OnClose()
{
    // Never the default close (which would destroy the window): the
    // "close" button decides.
    CSkinButton* button = nullptr;
    if (FindButton(L"close", &button)) ::PostMessage(button->m_hWnd, BM_CLICK, 0, 0);
}

BOOL CSkinWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_tooltip.m_hWnd) m_tooltip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CSkinWnd::FindButton(const CString& name, CSkinButton** ppButton) const
{
    CSkinButton* button = FindSkinButton(m_buttons, name);
    if (ppButton) *ppButton = button;
    return button != nullptr;
}

void CSkinWnd::SetImageVisible(const CString& name, BOOL visible)
{
    for (SkinImageDesc& image : m_images)
        if (orv::EqualsNoCase(image.name, name)) image.visible = visible ? 1 : 0;
}

BOOL CSkinWnd::FindRect(const CString& name, SkinRectDesc& out) const { return FindSkinRect(m_rects, name, out); }
