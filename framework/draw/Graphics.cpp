/*
 * Lays text out with Pango and paints it through cairo inside a rectangle, with alignment,
 * trimming, wrapping and clipping. DrawString builds a layout for the target, decides whether
 * Pango or this code aligns the lines, measures the result and derives the starting point from it.
 * MeasureString shares ApplyFontOptions and SetText but sets no width, so its size is that of
 * unwrapped text. Pango counts in 1/PANGO_SCALE of a pixel, hence the conversions on the way in
 * and out.
 */
#include "framework/draw/Graphics.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "framework/core/Text.h"

namespace {

// Grey antialiasing only: the buffers are transparent until composed, where
// subpixel colour fringes would show; metrics unhinted so that measuring and
// drawing agree.
void ApplyFontOptions(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

void SetText(PangoLayout* layout, const CString& text, const CTextFont& font)
{
    pango_layout_set_font_description(layout, font.GetDescription());
    const std::string utf8 = orv::WideToUtf8(text);
    // The length is in UTF-8 bytes, which can be more than the number of characters in the
    // CString.
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
    // Underline and strikeout are not part of a font description, so they are added here as
    // attributes, which by default span the whole text. The layout keeps its own reference to the
    // list.
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.GetStyle() & FontStyleUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.GetStyle() & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

// With room 100 and extent 40 this gives 30 for centre and 60 for far. On an unbounded axis room
// is 0 and the result turns negative, -20 or -40, so the text is centred on the rectangle's
// coordinate or ends at it.
double Offset(StringAlignment align, double room, double extent)
{
    switch (align) {
    case StringAlignmentCenter: return (room - extent) / 2;
    case StringAlignmentFar: return room - extent;
    default: return 0;
    }
}

} // namespace

BOOL CGraphics::DrawString(const CString& text, const CTextFont& font, const RectF& layoutRect,
                           const CStringFormat& format, COLORREF color)
{
    if (!m_dc || m_dc->IsNull() || font.IsNull()) return FALSE;
    // A rectangle turned inside out has no room for anything.
    if (text.empty() || layoutRect.Width < 0 || layoutRect.Height < 0) return TRUE;
    cairo_t* cr = m_dc->GetCairo();

    PangoContext* context = pango_cairo_create_context(cr);
    ApplyFontOptions(context);
    PangoLayout* layout = pango_layout_new(context);
    SetText(layout, text, font);

    const bool boundedX = layoutRect.Width > 0;
    const bool boundedY = layoutRect.Height > 0;
    const bool noWrap = (format.GetFormatFlags() & StringFormatFlagsNoWrap) != 0;
    const StringTrimming trimming = format.GetTrimming();
    const bool ellipsis = trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord ||
                          trimming == StringTrimmingEllipsisPath;
    // Pango places the lines itself when it knows the width; without an
    // ellipsis a no-wrap caption is cut at a word or a character instead:
    // laid out wrapped, and only its first line shown, placed here.
    bool pangoAligns = false;
    bool firstLineOnly = false;
    // A no-wrap text without trimming gets no width: it runs on in one line, and only the clip, if
    // there is one, cuts it.
    if (boundedX && (!noWrap || trimming != StringTrimmingNone)) {
        pango_layout_set_width(layout, int(std::lround(double(layoutRect.Width) * PANGO_SCALE)));
        if (ellipsis) {
            pango_layout_set_ellipsize(layout,
                                       trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
            // Without a height Pango puts the ellipsis on the first line of a paragraph; with one,
            // the text wraps and is shortened only at the last line that fits.
            if (!noWrap && boundedY)
                pango_layout_set_height(layout, int(std::lround(double(layoutRect.Height) * PANGO_SCALE)));
            pangoAligns = true;
        } else if (noWrap) {
            // Word trimming still falls back to breaking inside a word when that word alone is
            // wider than the rectangle.
            pango_layout_set_wrap(layout, trimming == StringTrimmingWord ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
            firstLineOnly = true;
        } else {
            pangoAligns = true;
        }
        if (!noWrap) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (pangoAligns) {
        const StringAlignment align = format.GetAlignment();
        pango_layout_set_alignment(layout, align == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                                           : align == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT);
    }

    PangoRectangle logical {};
    PangoLayoutLine* line = nullptr;
    if (firstLineOnly) {
        // The line belongs to the layout, which therefore must outlive the drawing below.
        line = pango_layout_get_line_readonly(layout, 0);
        pango_layout_line_get_extents(line, nullptr, &logical);
    } else {
        pango_layout_get_extents(layout, nullptr, &logical);
    }
    const double lx = double(logical.x) / PANGO_SCALE;
    const double ly = double(logical.y) / PANGO_SCALE;
    const double lw = double(logical.width) / PANGO_SCALE;
    const double lh = double(logical.height) / PANGO_SCALE;
    const double x = pangoAligns ? layoutRect.X : layoutRect.X + Offset(format.GetAlignment(), layoutRect.Width, lw) - lx;
    // Vertical placement is done here in both cases. For a lone line, ly is negative, measured
    // from the baseline: with -12 the point moves down 12, onto the baseline.
    const double y = layoutRect.Y + Offset(format.GetLineAlignment(), layoutRect.Height, lh) - ly;

    cairo_save(cr);
    // Both sides must be bounded, since a clip of zero width or height would hide the whole text.
    if (boundedX && boundedY && !(format.GetFormatFlags() & StringFormatFlagsNoClip)) {
        cairo_rectangle(cr, layoutRect.X, layoutRect.Y, layoutRect.Width, layoutRect.Height);
        cairo_clip(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    cairo_move_to(cr, x, y);
    // A lone line is drawn from its baseline, which lies -logical.y below its top.
    if (line) pango_cairo_show_layout_line(cr, line);
    else pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);

    g_object_unref(layout);
    g_object_unref(context);
    return TRUE;
}

SIZE CGraphics::MeasureString(const CString& text, const CTextFont& font)
{
    if (font.IsNull() || text.empty()) return {};
    // There is no target to ask here, so the context comes from the default font map.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    ApplyFontOptions(context);
    PangoLayout* layout = pango_layout_new(context);
    SetText(layout, text, font);
    PangoRectangle logical {};
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    g_object_unref(context);
    // Rounded up so that a box of this size holds the text: 40.2 becomes 41.
    return {LONG(std::ceil(double(logical.width) / PANGO_SCALE)), LONG(std::ceil(double(logical.height) / PANGO_SCALE))};
}
