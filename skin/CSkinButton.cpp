/*
 * Runs a picture button that paints nothing in its own window: DrawTo draws image, caption and
 * icons into a DC in the owner's client coordinates. The window supplies position, size and mouse
 * messages. The mouse handlers set the hot, pressed and checked flags, UpdateStateImage turns them
 * into a current image, and the owner is invalidated over what was painted before and what will be
 * painted now. CreateButton has to come before SetUp, which loads the images, sizes the window
 * from them and then places it. A timer can alternate two image sets, with m_curStand telling
 * which one is showing.
 */
#include "skin/CSkinButton.h"

#include <algorithm>
#include <string>

#include "framework/window/Cursor.h"
#include "framework/draw/Graphics.h"
#include "framework/draw/TextFont.h"
#include "skin/SkinAlignPoint.h"
#include "skin/SkinManager.h"

namespace {

constexpr int kState_Normal = 0;
constexpr int kState_Hot = 1;
constexpr int kState_Pressed = 2;

// A button whose images are all missing still needs an area to be found by the pointer.
constexpr int kFallbackWidth = 50;
constexpr int kFallbackHeight = 20;

// The returned object is never null, even when the load fails, so callers tell a missing picture
// by its zero width (HasBitmap).
std::unique_ptr<CImageEx> LoadPng(int id)
{
    auto image = std::make_unique<CImageEx>();
    image->LoadSkinImage(id);
    return image;
}

bool HasBitmap(const CImageEx* image)
{
    return image && image->GetWidth() > 0;
}

} // namespace

CSkinButton::CSkinButton()
{
    // Empty until set up: numbers 0, strings empty.
    m_desc.color = 0;
    m_desc.hotcolor = 0;
    m_desc.align.clear();
    m_format.SetAlignment(StringAlignmentNear);
    m_format.SetLineAlignment(StringAlignmentCenter);
    m_format.SetTrimming(StringTrimmingWord);
    m_format.SetFormatFlags(StringFormatFlagsNoWrap);
}

// The window is destroyed here, while the members its handlers use still exist.
CSkinButton::~CSkinButton()
{
    if (m_hWnd) DestroyWindow();
}

BOOL CSkinButton::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= BS_OWNERDRAW;
    return CWnd::PreCreateWindow(cs);
}

BOOL CSkinButton::CreateButton(CWnd* pParent, UINT nID, int /*check*/)
{
    return CreateEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE, RECT {0, 0, 0, 0}, pParent, nID);
}

// Needs an existing window. The order matters: LoadStateImages gives the window its size, and
// MoveTo aligns by that size. The position comes from desc directly because m_desc is filled only
// afterwards.
int CSkinButton::SetUp(const CString& /*skinName*/, const SkinButtonDesc& desc, CToolTipCtrl* pToolTip)
{
    LoadStateImages(desc.stand);
    m_icon = LoadPng(desc.icon);
    m_icon1 = LoadPng(desc.icon1);

    // The owner's own window rectangle, converted to its client coordinates, is the area the
    // button is aligned in.
    RECT container {};
    if (CWnd* owner = GetParent()) {
        owner->GetWindowRect(&container);
        owner->ScreenToClient(&container);
    }
    MoveTo(container, desc.left, desc.top, desc.align);
    ShowWindow(SW_SHOW);

    m_desc = desc;
    m_savedText = desc.title;
    if (pToolTip && !desc.tip.empty()) {
        RECT client;
        GetClientRect(&client);
        pToolTip->AddTool(this, desc.tip, &client, UINT_PTR(GetDlgCtrlID()));
    }

    switch (desc.style) {
    case 0: m_format.SetAlignment(StringAlignmentNear); break;
    case 1:
    case 3: m_format.SetAlignment(StringAlignmentCenter); break;
    case 2: m_format.SetAlignment(StringAlignmentFar); break;
    case 4:
        m_format.SetAlignment(StringAlignmentCenter);
        m_format.SetLineAlignment(StringAlignmentFar);
        break;
    default: break;
    }
    return 1;
}

void CSkinButton::Reposition(const RECT& container)
{
    MoveTo(container, m_desc.left, m_desc.top, m_desc.align);
}

void CSkinButton::MoveTo(const RECT& container, int left, int top, const CString& align)
{
    const RECT r = RectInOwner();
    POINT pos {left, top};
    SkinAlignPoint(pos, align, container, r);
    MoveWindow(pos.x, pos.y, r.Width(), r.Height(), TRUE);
}

RECT CSkinButton::RectInOwner() const
{
    RECT r;
    GetWindowRect(&r);
    if (CWnd* owner = GetParent()) owner->ScreenToClient(&r);
    return r;
}

// The button's pixels belong to the owner's picture, so a repaint has to be asked of the owner and
// not of this window.
void CSkinButton::InvalidateOwner(const RECT& rect)
{
    if (CWnd* owner = GetParent()) owner->InvalidateRect(&rect, TRUE);
}

namespace {

RECT Bounds(const RECT& a, const RECT& b)
{
    // An empty rectangle is left out, otherwise one at 0,0 would stretch the result to the owner's
    // corner.
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

RECT CSkinButton::PaintedRect() const
{
    // The same geometry as DrawTo's.
    RECT R = RectInOwner();
    if (!m_curImage) return R;
    const int imageW = m_curImage->GetWidth();
    const int imageH = m_curImage->GetHeight();
    // The image is never squeezed: a 40x20 window with a 60x20 image paints 60x20 from the same
    // top-left corner.
    if (R.Width() < imageW || R.Height() < imageH) R = {R.left, R.top, R.left + imageW, R.top + imageH};
    RECT out = R;
    // A caption's box is moved down by up to 3 and clipped to it.
    if (!m_desc.title.empty()) out.bottom += 3;
    if (HasBitmap(m_icon.get())) {
        const int iconW = m_icon->GetWidth(), iconH = m_icon->GetHeight();
        int x = R.left;
        if (m_desc.style == 3) {
            // No DC is at hand here, so the caption is measured with the default DC font, as
            // DrawTo places a style 3 icon by the DC's text extent.
            const CTextFont measure(kDefaultDCFontFamily, kDefaultDCFontSize, 0);
            x = R.left + R.Width() / 2 + (m_desc.title.empty() ? 0 : int(CGraphics::MeasureString(m_desc.title, measure).cx)) / 2;
        }
        // Every placement DrawTo picks (centred, 5 in, 5 down, at the right
        // edge, after the caption) lies inside this box.
        out = Bounds(out, RECT {std::min<LONG>(x, R.left) - iconW, R.top - iconH, std::max<LONG>(x, R.right) + iconW,
                                R.bottom + 5 + iconH});
    }
    if (HasBitmap(m_icon1.get()))
        out = Bounds(out, RECT {R.left + 62 - m_icon1->GetWidth(), R.top + 62 - m_icon1->GetHeight(), R.left + 62, R.top + 62});
    return out;
}

// Loads three consecutive ids as normal, hot and pressed: first = 100 takes 100, 101 and 102. With
// first = 0 the button is left without images, and m_curStand and the window size stay as they
// were.
void CSkinButton::LoadStateImages(int first)
{
    // m_curImage points into m_stateImages, so it is cleared before the images it may refer to are
    // freed.
    m_curImage = nullptr;
    for (auto& image : m_stateImages) image.reset();
    if (first == 0) return;

    for (int i = 0; i < 3; ++i) m_stateImages[std::size_t(i)] = LoadPng(first + i);
    m_curStand = first;

    // The size comes from the normal image, then the hot one, then the 50x20 fallback.
    const CImageEx* sizing = m_stateImages[kState_Normal].get();
    if (sizing->GetWidth() == 0) sizing = m_stateImages[kState_Hot].get();
    const bool sized = sizing->GetWidth() > 0;
    SetWindowPos(nullptr, 0, 0, sized ? sizing->GetWidth() : kFallbackWidth, sized ? sizing->GetHeight() : kFallbackHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    m_curImage = m_stateImages[kState_Normal].get();
}

void CSkinButton::SetImages(int first)
{
    // Taken before loading, since the new images change both the window size and the painted area;
    // the old area must be repainted too.
    const RECT before = PaintedRect();
    LoadStateImages(first);
    InvalidateOwner(Bounds(before, PaintedRect()));
}

void CSkinButton::SetCaption(const CString& text)
{
    const RECT before = PaintedRect();
    m_desc.title = text;
    InvalidateOwner(Bounds(before, PaintedRect()));
}

void CSkinButton::SetText(const wchar_t* text)
{
    const CString caption = text ? text : L"";
    // Stored even when the caption is not shown yet: OnTimer puts this text back when the flashing
    // phase ends.
    m_savedText = caption;
    // While the flashing phase blanks the caption, the new one waits for the other phase.
    if (m_flashing && m_curStand == m_desc.flash && m_desc.flash != m_desc.stand) return;
    SetCaption(caption);
}

void CSkinButton::StopFlash(const CString& text)
{
    // Does nothing when not flashing, and then the text passed in is dropped as well.
    if (!m_flashing) return;
    m_flashing = FALSE;
    KillTimer(kFlashTimerId);
    m_savedText = text;
    SetImages(m_desc.stand);
    SetCaption(m_savedText);
}

// Chooses the image from the flags and asks for a repaint only if the image or the caption's
// colour changes. The pressed image needs m_hot as well as m_pressed. With check != 0 the image
// stays as it is, and only the colour can change.
void CSkinButton::UpdateStateImage()
{
    // Both are kept from before the switch, because PaintedRect depends on m_curImage and on the
    // window size changed below.
    CImageEx* previous = m_curImage;
    const RECT before = PaintedRect();
    if (m_desc.check == 0) {
        CImageEx* normal = m_stateImages[kState_Normal].get();
        CImageEx* image = normal;
        if (m_hot) {
            image = m_stateImages[m_pressed ? kState_Pressed : kState_Hot].get();
            if (!HasBitmap(image)) image = normal;
        }
        m_curImage = image;
    }
    // The caption's colour follows the hot and checked states even where the image does not.
    const bool colourChanged = !m_desc.title.empty() && m_desc.hotcolor != m_desc.color &&
                               bool(m_hot || m_checked) != bool(m_paintedHot);
    if (!m_curImage || (m_curImage == previous && !colourChanged)) return;
    // An image without a bitmap keeps the button's size, so that it stays
    // where the pointer can find it.
    if (m_curImage != previous && HasBitmap(m_curImage))
        SetWindowPos(nullptr, 0, 0, m_curImage->GetWidth(), m_curImage->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateOwner(Bounds(before, PaintedRect()));
}

// Draws nothing; the BeginPaint and EndPaint pair just validates the window, which would otherwise
// keep receiving paint messages.
void CSkinButton::OnPaint()
{
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    EndPaint(&ps);
}

BOOL CSkinButton::OnEraseBkgnd(HDC)
{
    // Reports the background as erased, so that no fill covers what the owner has drawn here.
    return TRUE;
}

void CSkinButton::OnMouseMove(UINT nFlags, POINT point)
{
    // One tracking request serves until the pointer leaves; OnMouseLeave clears the flag so that
    // the next entry asks again. The hot state itself begins in OnMouseHover, after a hover time
    // of 1 ms.
    if (!m_tracking) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE | TME_HOVER;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        m_tracking = _TrackMouseEvent(&tme);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CSkinButton::OnMouseHover(UINT, POINT)
{
    m_hot = TRUE;
    UpdateStateImage();
}

void CSkinButton::OnMouseLeave()
{
    m_pressed = FALSE;
    m_hot = FALSE;
    m_tracking = FALSE;
    UpdateStateImage();
}

void CSkinButton::OnLButtonDown(UINT nFlags, POINT point)
{
    m_pressed = TRUE;
    UpdateStateImage();
    CWnd::OnLButtonDown(nFlags, point);
}

void CSkinButton::OnLButtonUp(UINT nFlags, POINT point)
{
    m_pressed = FALSE;
    RECT client;
    GetClientRect(&client);
    // Only a release inside the button toggles a check button; a plain one always ends unchecked.
    // A release outside also ends the hot state, as the pointer is no longer over the button.
    if (client.Contains(point)) m_checked = m_desc.check != 0 ? !m_checked : FALSE;
    else m_hot = FALSE;
    // StopFlash leaves the normal image current, so UpdateStateImage has to follow it to bring
    // back the hot one.
    StopFlash(CString(m_savedText));
    UpdateStateImage();
    CWnd::OnLButtonUp(nFlags, point);
}

BOOL CSkinButton::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(LoadCursor(nullptr, m_handCursor ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

void CSkinButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kFlashTimerId) {
        // The image set now showing decides the phase: the flash set gives way to the saved
        // caption and the stand set, and the stand set to a blank caption and the flash set.
        if (m_curStand == m_desc.flash) {
            SetCaption(m_savedText);
            SetImages(m_desc.stand);
        } else {
            // A space and not an empty string: DrawTo would centre a style 0 icon if the caption
            // were empty.
            SetCaption(L" ");
            SetImages(m_desc.flash);
        }
    }
    CWnd::OnTimer(nIDEvent);
}

void CSkinButton::DrawTo(CDC& dc)
{
    CGraphics graphics(&dc);
    if (!m_curImage) return;

    RECT R = RectInOwner();
    // The caption's box is taken from the window before R grows to the image's size, so a larger
    // image does not widen it.
    RectF L {float(R.left), float(R.top), float(R.Width()), float(R.Height())};
    const int imageW = m_curImage->GetWidth();
    const int imageH = m_curImage->GetHeight();
    if (R.Width() < imageW || R.Height() < imageH) R = {R.left, R.top, R.left + imageW, R.top + imageH};
    m_curImage->DrawInRect(dc, R);

    std::unique_ptr<CTextFont> font;
    if (!m_desc.font.empty()) {
        SkinFontDesc fd;
        fd.name = m_desc.font;
        if (SkinManager* skin = SkinManager::GetInstance()) skin->GetFont(fd);
        font = std::make_unique<CTextFont>(fd.family, float(fd.size), fd.style);
    }
    // Remembered so that UpdateStateImage can compare the flags with the colour last painted.
    m_paintedHot = m_hot || m_checked;
    const COLORREF color = m_paintedHot ? m_desc.hotcolor : m_desc.color;
    const CString& caption = m_desc.title;
    auto drawCaption = [&] {
        // Without a font named in the description no caption is drawn.
        if (font && !caption.empty()) graphics.DrawString(caption, *font, L, m_format, color);
    };

    const bool iconLoaded = HasBitmap(m_icon.get());
    const int iconW = iconLoaded ? m_icon->GetWidth() : 0;
    const int iconH = iconLoaded ? m_icon->GetHeight() : 0;
    // Both sides must exceed the button; an icon that is only too wide keeps its own size.
    const bool oversized = iconW > R.Width() && iconH > R.Height();
    const RECT shrunk {R.left + 1, R.top + 1, R.right - 1, R.bottom - 1};
    // Draws the icon at (x, y) at its own size, or shrunk into R when oversized;
    // returns where it went.
    auto drawIcon = [&](int x, int y) {
        const RECT at = oversized ? shrunk : RECT {x, y, x + iconW, y + iconH};
        m_icon->DrawInRect(dc, at);
        return at;
    };

    switch (m_desc.style) {
    case 0:
        if (iconLoaded) {
            // In a 100 wide button at 0, a 20 wide icon goes to x = 40 without a caption. With one
            // it goes to x = 5, and the text starts at 26.
            const int x = caption.empty() ? R.left + (R.Width() - iconW) / 2 : R.left + 5;
            const RECT at = drawIcon(x, R.top + (R.Height() - iconH) / 2);
            L.X = float(at.right + 1);
        }
        L.Y += 2;
        drawCaption();
        break;
    case 1:
        if (iconLoaded) {
            const int x = R.left + (R.Width() - iconW) / 2;
            m_icon->DrawInRect(dc, RECT {x, R.top + 5, x + iconW, R.top + 5 + iconH});
            // The box moves down by the icon's height and loses as much, so its bottom edge stays
            // put until the shift by 2.
            L.Y += float(iconH);
            L.Height -= float(iconH);
        }
        L.Y += 2;
        drawCaption();
        break;
    case 2:
        if (iconLoaded) {
            const RECT at = drawIcon(R.right - iconW, R.top + (R.Height() - iconH) / 2);
            L.X = float(R.left);
            // The text ends 5 short of the icon: width 100 and a 20 wide icon put the icon at 80
            // and leave 75 for the caption.
            L.Width = float(at.left - R.left - 5);
        }
        L.Y += 3;
        drawCaption();
        break;
    case 3: {
        drawCaption();
        if (iconLoaded) {
            // Measured in the DC's own font, not the caption's.
            const int captionW = caption.empty() ? 0 : int(dc.GetTextExtent(caption).cx);
            // The icon starts where a centred caption ends: width 100 and a 40 wide caption give x
            // = 50 + 20 = 70.
            drawIcon(R.left + R.Width() / 2 + captionW / 2, R.top + (R.Height() - iconH) / 2);
        }
        break;
    }
    case 4: drawCaption(); break;
    default: break;
    }
    font.reset();

    if (HasBitmap(m_icon1.get())) {
        const int w1 = m_icon1->GetWidth();
        const int h1 = m_icon1->GetHeight();
        // The second icon's bottom-right corner is fixed at 62,62 from the button's top-left, so a
        // 20x20 one covers 42 to 62 both ways. PaintedRect repeats these numbers and must change
        // with them.
        m_icon1->DrawInRect(dc, RECT {R.left + 62 - w1, R.top + 62 - h1, R.left + 62, R.top + 62});
    }
}
