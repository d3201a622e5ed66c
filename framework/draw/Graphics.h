#pragma once
// Text drawing over a device context: captions in a CTextFont, an opaque
// colour and a CStringFormat, laid out in a floating-point rectangle and
// clipped to it. Uses Pango, so glyphs missing from the font (Vietnamese
// letters, for instance) come from the fonts fontconfig falls back to.
#include "framework/draw/CDC.h"
#include "framework/draw/StringFormat.h"
#include "framework/draw/TextFont.h"
#include "framework/core/Types.h"

struct RectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

class CGraphics {
public:
    explicit CGraphics(CDC* pDC) : m_dc(pDC) {}

    // Draws `text` in `color` made opaque. Nothing is drawn for an empty
    // text, a null font or a DC without a target. A width or height of 0
    // leaves the layout unbounded along that axis (and unclipped); a negative
    // one leaves no room, and nothing is drawn.
    BOOL DrawString(const CString& text, const CTextFont& font, const RectF& layout, const CStringFormat& format,
                    COLORREF color);

    // Size of the text laid out on one line, in whole pixels (rounded up).
    static SIZE MeasureString(const CString& text, const CTextFont& font);

private:
    CDC* m_dc { nullptr };
};
