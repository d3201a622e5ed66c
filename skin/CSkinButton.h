#pragma once
// The clickable element of a skinned window: a child "Button" that never
// paints itself. Its owner composes the whole window off-screen and asks each
// visible button to draw itself there (DrawTo). The look is a triple of
// images (normal, hot, pressed) chosen by the state, an optional icon, an
// optional second icon, and a caption in a skin font in one of five layouts.
// Clicks reach the owner as WM_COMMAND / BN_CLICKED with the control id.
#include <array>
#include <memory>

#include "framework/draw/CDC.h"
#include "framework/window/CToolTipCtrl.h"
#include "framework/window/CWnd.h"
#include "framework/draw/StringFormat.h"
#include "framework/core/Types.h"
#include "skin/CImageEx.h"
#include "skin/SkinRecords.h"

constexpr UINT_PTR kFlashTimerId = 1;
constexpr UINT kFlashPeriodMs = 500;

class CSkinButton : public CWnd {
public:
    CSkinButton();
    ~CSkinButton() override;

    virtual BOOL CreateButton(CWnd* pParent, UINT nID, int check);
    virtual int SetUp(const CString& skinName, const SkinButtonDesc& desc, CToolTipCtrl* pToolTip);
    virtual void DrawTo(CDC& dc);
    virtual void UpdateStateImage();

    // Places the button again by its corner rule inside the owner's client rectangle.
    void Reposition(const RECT& container);
    // Replaces the state images by the triple that starts at `first` (0: none).
    void SetImages(int first);
    // Makes `text` (null: empty) the caption.
    void SetText(const wchar_t* text);
    void StopFlash(const CString& text);

    const SkinButtonDesc& GetDesc() const { return m_desc; }
    BOOL IsHot() const { return m_hot; }
    BOOL IsPressed() const { return m_pressed; }
    BOOL IsChecked() const { return m_checked; }
    int GetCurStand() const { return m_curStand; }
    // 0 normal, 1 hot, 2 pressed.
    const CImageEx* GetStateImage(int state) const { return m_stateImages[std::size_t(state)].get(); }
    const CImageEx* GetCurImage() const { return m_curImage; }
    // Everything DrawTo may touch, in its owner's client coordinates: the
    // button, its image where larger, icons and captions that reach outside.
    RECT PaintedRect() const;

    // Set by the owner.
    BOOL m_handCursor { FALSE };
    BOOL m_flashing { FALSE };

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC hdc) override;
    void OnMouseMove(UINT nFlags, POINT point) override;
    void OnMouseHover(UINT nFlags, POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, POINT point) override;
    void OnLButtonUp(UINT nFlags, POINT point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void LoadStateImages(int first);
    // The button's rectangle in its owner's client coordinates.
    RECT RectInOwner() const;
    void MoveTo(const RECT& container, int left, int top, const CString& align);
    void InvalidateOwner(const RECT& rect);
    void SetCaption(const CString& text);

    SkinButtonDesc m_desc;
    std::array<std::unique_ptr<CImageEx>, 3> m_stateImages;
    CImageEx* m_curImage { nullptr };
    std::unique_ptr<CImageEx> m_icon;
    std::unique_ptr<CImageEx> m_icon1;
    int m_curStand { 0 };
    CStringFormat m_format;
    BOOL m_hot { FALSE };
    BOOL m_pressed { FALSE };
    BOOL m_checked { FALSE };
    BOOL m_tracking { FALSE };
    // Whether the last DrawTo drew the caption in its hot colour.
    BOOL m_paintedHot { FALSE };
    // The caption the player should see outside the flashing phase: the
    // last one set from outside (flashing blanks the caption in its other phase).
    CString m_savedText;
};
