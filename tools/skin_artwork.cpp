// Draws the built-in skin's artwork and the application icon.
// Usage: orvessa_skin_artwork RES_DIR   (writes RES_DIR/skin/<id>.png and RES_DIR/icon/<size>.png)
//
// Every skin image is drawn twice from the same description: <id>.png at its
// size in skin units and <id>@2x.png at twice that for screens at scale 2.
// The second pass draws into surfaces with a cairo device scale of 2, so the
// shapes, text and shadows are rendered at the finer grid, not upscaled.
//
// Palette: deep navy panels, teal for the active states, gold trim and icons.
// Fonts: DejaVu Sans (Condensed) Bold for the Vietnamese labels, P052 Bold
// (URW base 35) for the name plate; fontconfig substitutes when missing.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Angles go to cairo in radians, and with y growing downwards cairo_arc turns clockwise on screen:
// 0 is right, kPi / 2 is down, 3 * kPi / 2 is up.
constexpr double kPi = 3.14159265358979323846;

// Channels from 0 to 1, as cairo takes them. Alpha is not part of a colour here: SetColor and
// AddStop take it separately, so one palette entry serves for solid and faint uses.
struct Rgb {
    double r, g, b;
};

// Splits 0xRRGGBB into channels. For example 0xD4AF37 gives 212 / 255 = 0.83, 175 / 255 = 0.69 and
// 55 / 255 = 0.22. Being constexpr, it lets the palette below be worked out at compile time.
constexpr Rgb Hex(unsigned v)
{
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// Palette.
constexpr Rgb kNavyDeep = Hex(0x0A1424);
constexpr Rgb kNavy = Hex(0x11233A);
constexpr Rgb kNavyLight = Hex(0x1B3656);
constexpr Rgb kTeal = Hex(0x1E9C98);
constexpr Rgb kTealDark = Hex(0x0C5560);
constexpr Rgb kTealGlow = Hex(0x45D4C8);
constexpr Rgb kGold = Hex(0xD4AF37);
constexpr Rgb kGoldLight = Hex(0xF4DC91);
constexpr Rgb kGoldDark = Hex(0x8C6A1C);
constexpr Rgb kCream = Hex(0xF1E6C8);
constexpr Rgb kRed = Hex(0xC23A2C);
constexpr Rgb kRedDark = Hex(0x7E1F17);

// The order matters to the output: each triple of images is stored under three consecutive ids as
// normal, hot, pressed, and the loops that walk a states array rely on it.
enum class State { Normal, Hot, Pressed };

// Set by main before anything is drawn; Save receives paths built from it and expects the skin and
// icon directories below it to exist.
std::string g_resDir;
// Save counts problems here instead of stopping, so one unwritable file does not keep the others
// from being drawn. main turns a non-zero count into exit code 1.
int g_failures = 0;
// Device pixels per skin unit of the pass being drawn (1 or 2).
int g_scale = 1;

// Replaces the current source. The icon functions draw with whatever source is set, so a call to
// this just before an icon decides its colour.
void SetColor(cairo_t* cr, Rgb c, double a = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void AddStop(cairo_pattern_t* p, double offset, Rgb c, double a = 1.0)
{
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, a);
}

// A surface of w x h skin units at the pass's scale.
cairo_surface_t* NewSurface(int w, int h, cairo_format_t format = CAIRO_FORMAT_ARGB32)
{
    // The surface holds w * g_scale by h * g_scale pixels while drawing code keeps using skin
    // units. A 24 x 20 button in the scale 2 pass gets 48 x 40 pixels, and a line at x = 12 lands
    // on pixel column 24.
    cairo_surface_t* s = cairo_image_surface_create(format, w * g_scale, h * g_scale);
    cairo_surface_set_device_scale(s, g_scale, g_scale);
    // The caller owns the surface and must destroy it after saving.
    return s;
}

// Written with libpng, always with an alpha channel (cairo would drop it
// from images that happen to be opaque), in straight alpha.
void Save(cairo_surface_t* s, const std::string& path, int w, int h)
{
    // w and h are pixels, not skin units, and must match the surface because the loop below uses
    // them to walk its data.
    if (cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h) {
        std::fprintf(stderr, "%s: wrong size\n", path.c_str());
        ++g_failures;
    }
    // Pixels are read directly below, so cairo has to finish any pending drawing first.
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Rows are packed without padding here, while cairo's rows are stride bytes apart; hence the
    // two different index formulas in the loop.
    std::vector<unsigned char> straight(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t px;
            // ARGB32 is one 32-bit word per pixel in the machine's byte order with alpha in the
            // top byte. Reading it as a word and shifting works on either byte order.
            std::memcpy(&px, data + y * stride + x * 4, 4);
            const unsigned a = px >> 24;
            unsigned char* o = &straight[(std::size_t(y) * w + x) * 4];
            // c = 0 takes the lowest byte, which is blue, then green, then red. That gives the B,
            // G, R, A order announced to libpng as PNG_FORMAT_BGRA.
            for (int c = 0; c < 3; ++c) {
                const unsigned v = (px >> (8 * c)) & 0xFF;
                // Cairo stores colours multiplied by alpha and PNG wants them undone. With a = 128
                // and v = 64 this gives (64 * 255 + 64) / 128 = 128. Adding a / 2 rounds to
                // nearest, a fully transparent pixel becomes 0 rather than dividing by zero, and
                // the cap keeps the result within a byte.
                o[c] = (unsigned char)(a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a));
            }
            o[3] = (unsigned char)a;
        }
    png_image image;
    // libpng's simplified interface wants the structure cleared and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_BGRA;
    // The row stride of 0 tells libpng that the rows are tightly packed, which is how the vector
    // was filled. The other 0 asks for no conversion to 8 bits, as the data already has 8 bits per
    // channel.
    if (!png_image_write_to_file(&image, path.c_str(), 0, straight.data(), 0, nullptr)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
        ++g_failures;
    }
}

void SaveSkin(cairo_surface_t* s, int id)
{
    const std::string suffix = g_scale == 1 ? ".png" : "@" + std::to_string(g_scale) + "x.png";
    // The size is taken from the surface itself, so it is already in pixels and includes the
    // pass's scale.
    Save(s, g_resDir + "/skin/" + std::to_string(id) + suffix, cairo_image_surface_get_width(s),
         cairo_image_surface_get_height(s));
}

// Adds a closed outline to the current path without painting it, so callers can fill, stroke, clip
// or combine it with other shapes.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // A radius above half the shorter side would make the corners overlap. The sheen of a 15-high
    // pill is 6.5 high and asks for radius 5; it gets 3.25.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the previous current point to the first
    // arc, joining shapes that are collected in one path.
    cairo_new_sub_path(cr);
    // Four quarter circles clockwise from the top right. cairo_arc joins each one to the end of
    // the last with a straight line, and those lines are the sides.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Returns a new two-stop gradient that the caller must release. In practice it is handed straight
// to FillWith, which does so. Outside y0..y1 cairo continues the end colours.
cairo_pattern_t* Vertical(double y0, double y1, Rgb top, Rgb bottom, double a0 = 1, double a1 = 1)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    AddStop(p, 0, top, a0);
    AddStop(p, 1, bottom, a1);
    return p;
}

// Takes over the caller's reference to the pattern, so a pattern must not be used again after this
// call. With preserve the path stays, ready for a border stroke or a clip on the same outline.
void FillWith(cairo_t* cr, cairo_pattern_t* p, bool preserve = false)
{
    cairo_set_source(cr, p);
    if (preserve) cairo_fill_preserve(cr);
    else cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Takes over the pattern like FillWith, but always consumes the path. The line width must be set
// beforehand.
void StrokeWith(cairo_t* cr, cairo_pattern_t* p)
{
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
}

// A metallic gold source over the vertical span y0..y1.
cairo_pattern_t* GoldGradient(double y0, double y1)
{
    // The quick change from 0.45 to 0.55 looks like a reflected horizon, and the light tone at
    // both ends gives the rounded metal edge. The caller owns the result.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    AddStop(p, 0.0, kGoldLight);
    AddStop(p, 0.45, kGold);
    AddStop(p, 0.55, Hex(0xB8912C));
    AddStop(p, 1.0, kGoldLight);
    return p;
}

// --- Text -------------------------------------------------------------------

struct TextStyle {
    const char* family = "DejaVu Sans";
    // In skin units rather than points, so the text takes the same share of an image whatever the
    // screen resolution settings are.
    double size = 12;
    bool bold = true;
    bool condensed = false;
    double letterSpacing = 0; // pixels
};

// Builds the layout used for both measuring and drawing, so that a width found by TextWidth holds
// for the text CenteredText later draws. The caller must release it with g_object_unref.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& text, const TextStyle& style)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // The font options were changed on the layout's context behind its back; the layout has to be
    // told, or it may keep results computed with the old ones.
    pango_layout_context_changed(layout);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.family);
    // Pango counts in units of 1 / PANGO_SCALE, which is 1024 per pixel, so a size of 11.5 becomes
    // 11776. Fractional sizes therefore survive, which the quarter steps in FitTextSize need.
    pango_font_description_set_absolute_size(desc, style.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    if (style.condensed) pango_font_description_set_stretch(desc, PANGO_STRETCH_CONDENSED);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (style.letterSpacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        // The attribute has no range set, so it covers the whole text. The list takes ownership of
        // it, and the layout keeps its own reference to the list, which allows the unref below.
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(int(style.letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // The text is UTF-8, and -1 means that its length is found from the terminating null.
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Ink extents of a text, for centring by what is actually drawn.
PangoRectangle InkOf(PangoLayout* layout)
{
    PangoRectangle ink {}, logical {};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    return ink;
}

// Width of the drawn ink in whole units, not the advance width. CenteredText centres across by the
// same ink, so layouts computed from this value line up with what appears.
double TextWidth(cairo_t* cr, const std::string& text, const TextStyle& style)
{
    PangoLayout* layout = MakeLayout(cr, text, style);
    PangoRectangle ink = InkOf(layout);
    g_object_unref(layout);
    return ink.width;
}

// Draws text centred on (cx, cy); source set by the caller
// (a colour or a pattern). A dark shadow 1 px below when shadowAlpha > 0.
void CenteredText(cairo_t* cr, const std::string& text, const TextStyle& style, double cx, double cy,
                  double shadowAlpha, const std::function<void()>& setSource)
{
    PangoLayout* layout = MakeLayout(cr, text, style);
    PangoRectangle ink {}, logical {};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Across by the ink; up and down by the line box, so that labels with
    // stacked Vietnamese marks keep the same baseline as those without.
    const double x = std::round(cx - ink.width / 2.0 - ink.x);
    // Rounded to whole units so that a label does not land on a different fraction in each image.
    // The small share of the size nudges text down: 0.48 for size 12. Subtracting logical.y
    // accounts for a line box that does not start at 0.
    const double y = std::round(cy - logical.height / 2.0 - logical.y + style.size * 0.04);
    // The shadow goes first so that the text covers it. It also replaces the caller's source,
    // which is why the colour comes as a callback.
    if (shadowAlpha > 0) {
        cairo_move_to(cr, x, y + 1);
        cairo_set_source_rgba(cr, 0, 0, 0, shadowAlpha);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_move_to(cr, x, y);
    // Called after the shadow has been painted; a source set before CenteredText would be lost
    // whenever there is a shadow.
    setSource();
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// --- Soft shadows -----------------------------------------------------------

// Three box blurs of the alpha of `s` (an A8 surface), close to a Gaussian.
void BlurAlpha(cairo_surface_t* s, int radius)
{
    // The data is changed in place below, so pending drawing is flushed first and cairo is told of
    // the change at the end.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    // One row or column is copied here before being overwritten, because each result needs
    // neighbours that have already been replaced in the surface. The buffer is sized for the
    // longer direction and shared by both.
    std::vector<int> line(std::max(w, h));
    std::vector<int> sums(std::max(w, h) + 1);
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j) line[j] = *at(i, j);
            sums[0] = 0;
            for (int j = 0; j < length; ++j) sums[j + 1] = sums[j] + line[j];
            for (int j = 0; j < length; ++j) {
                // The window is cut at the ends of the line, but the divisor stays 2 * radius + 1.
                // What lies outside thus counts as transparent, and a shape touching the edge
                // fades there.
                const int lo = std::max(0, j - radius), hi = std::min(length, j + radius + 1);
                *at(i, j) = (unsigned char)((sums[hi] - sums[lo]) / (2 * radius + 1));
            }
        }
    };
    // Each round blurs along rows and then along columns. After three rounds a shape has spread by
    // up to three times the radius.
    for (int k = 0; k < 3; ++k) {
        pass(h, w, [&](int y, int x) { return data + y * stride + x; });
        pass(w, h, [&](int x, int y) { return data + y * stride + x; });
    }
    // Without this cairo could go on using a cached copy from before the blur.
    cairo_surface_mark_dirty(s);
}

// Paints a blurred dark copy of a shape under what comes next.
void DropShadow(cairo_t* cr, int w, int h, const std::function<void(cairo_t*)>& shape, double dx, double dy,
                int radius, double alpha)
{
    // An A8 surface holds coverage alone, which is what BlurAlpha reads: one byte per pixel. Its
    // size must be that of the target image, since it is laid over it at 0, 0.
    cairo_surface_t* mask = NewSurface(w, h, CAIRO_FORMAT_A8);
    cairo_t* m = cairo_create(mask);
    // The offset moves the shape inside the mask, so the mask itself can be applied without one.
    cairo_translate(m, dx, dy);
    shape(m);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    // Shapes collected by the callback are filled together, so where they overlap the shadow is no
    // darker than elsewhere.
    cairo_fill(m);
    cairo_destroy(m);
    // The blur works on pixels, not skin units. Multiplying by the scale keeps the softness the
    // same: radius 9 becomes 18 pixels in the scale 2 pass.
    BlurAlpha(mask, radius * g_scale);
    cairo_set_source_rgba(cr, 0.0, 0.02, 0.05, alpha);
    // Paints the dark source through the mask's alpha. The caller's source is gone afterwards.
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_surface_destroy(mask);
}

// --- Icons ------------------------------------------------------------------
// Each icon is drawn in a square of side s centred on (cx, cy) with the
// current source; strokes scale with s.

using Icon = void (*)(cairo_t*, double cx, double cy, double s);

// Drawn on a 16 x 16 grid: the transform puts grid point (8, 8) at (cx, cy) and makes one grid
// unit s / 16, so 0.9375 for a size of 15. The other grid-based icons begin the same way.
void IconHome(cairo_t* cr, double cx, double cy, double s)
{
    const double u = s / 16;
    cairo_save(cr);
    cairo_translate(cr, cx - 8 * u, cy - 8 * u);
    cairo_scale(cr, u, u);
    // roof
    cairo_move_to(cr, 8, 1.2);
    cairo_line_to(cr, 15.4, 7.8);
    cairo_line_to(cr, 13.6, 7.8);
    cairo_line_to(cr, 8, 3.0);
    cairo_line_to(cr, 2.4, 7.8);
    cairo_line_to(cr, 0.6, 7.8);
    cairo_close_path(cr);
    // chimney
    cairo_rectangle(cr, 11.2, 2.2, 1.8, 3.2);
    // body with a door
    cairo_move_to(cr, 3.2, 8.2);
    cairo_line_to(cr, 8, 4.2);
    cairo_line_to(cr, 12.8, 8.2);
    cairo_line_to(cr, 12.8, 14.8);
    cairo_line_to(cr, 9.6, 14.8);
    cairo_line_to(cr, 9.6, 10.4);
    cairo_line_to(cr, 6.4, 10.4);
    cairo_line_to(cr, 6.4, 14.8);
    cairo_line_to(cr, 3.2, 14.8);
    cairo_close_path(cr);
    // Roof, chimney and body are one path, filled once. With a half-transparent source, as used
    // for the icon's shadow, separate fills would show darker patches where the parts overlap.
    cairo_fill(cr);
    cairo_restore(cr);
}

void IconGem(cairo_t* cr, double cx, double cy, double s)
{
    const double u = s / 16;
    cairo_save(cr);
    cairo_translate(cr, cx - 8 * u, cy - 8 * u);
    cairo_scale(cr, u, u);
    // A cut gem, the game's currency: top-up. Facets are cut out of it
    // (within a group, so the cuts do not reach what lies below).
    cairo_push_group(cr);
    // With the even-odd rule the thin girdle rectangle, which lies inside the outline, becomes a
    // gap in the gem instead of being filled again.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, 4.0, 2.0);
    cairo_line_to(cr, 12.0, 2.0);
    cairo_line_to(cr, 15.6, 6.2);
    cairo_line_to(cr, 8.0, 15.2);
    cairo_line_to(cr, 0.4, 6.2);
    cairo_close_path(cr);
    // the girdle line
    cairo_move_to(cr, 1.6, 6.0);
    cairo_line_to(cr, 14.4, 6.0);
    cairo_line_to(cr, 14.4, 7.0);
    cairo_line_to(cr, 1.6, 7.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    // pavilion facets
    cairo_set_line_width(cr, 0.9);
    // DEST_OUT removes what is already in the group wherever a line passes, in proportion to the
    // source's alpha. Outside a group it would also eat into the button below.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_move_to(cr, 5.6, 7.0);
    cairo_line_to(cr, 8.0, 14.0);
    cairo_line_to(cr, 10.4, 7.0);
    cairo_move_to(cr, 5.6, 2.4);
    cairo_line_to(cr, 4.6, 6.0);
    cairo_move_to(cr, 10.4, 2.4);
    cairo_line_to(cr, 11.4, 6.0);
    cairo_stroke(cr);
    // Ends the group, which brings back the normal operator and fill rule, and makes the drawn
    // result the source. The outer cairo_restore then gives the caller its own source back.
    cairo_pop_group_to_source(cr);
    cairo_identity_matrix(cr);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Two overlapping speech bubbles, built in a group because the gap between them is made by
// erasing.
void IconForum(cairo_t* cr, double cx, double cy, double s)
{
    const double u = s / 16;
    cairo_save(cr);
    cairo_translate(cr, cx - 8 * u, cy - 8 * u);
    cairo_scale(cr, u, u);
    cairo_push_group(cr);
    // back bubble
    RoundedRect(cr, 5.6, 1.4, 10.0, 7.4, 2.2);
    cairo_move_to(cr, 12.6, 8.4);
    cairo_line_to(cr, 14.6, 11.0);
    cairo_line_to(cr, 10.4, 8.4);
    cairo_close_path(cr);
    cairo_fill(cr);
    // front bubble with a gap around it (cut within the group only)
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // The front bubble's rectangle grown by 1 grid unit on each side: -0.6 to 11.0 instead of 0.4
    // to 10.0 across. What is cleared beyond the bubble is the visible gap.
    RoundedRect(cr, -0.6, 4.0, 11.6, 9.2, 3.0);
    cairo_fill(cr);
    // Ends the CLEAR operator; the front bubble would otherwise erase as well instead of being
    // drawn.
    cairo_restore(cr);
    RoundedRect(cr, 0.4, 5.0, 9.6, 7.2, 2.2);
    cairo_move_to(cr, 2.6, 11.8);
    cairo_line_to(cr, 1.4, 14.8);
    cairo_line_to(cr, 5.6, 11.8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
}

void IconSupport(cairo_t* cr, double cx, double cy, double s)
{
    const double u = s / 16;
    cairo_save(cr);
    cairo_translate(cr, cx - 8 * u, cy - 8 * u);
    cairo_scale(cr, u, u);
    // headset: band, ear cups, microphone
    cairo_set_line_width(cr, 1.7);
    // From kPi to 2 * kPi clockwise is the upper half of the circle, from the left ear over the
    // top to the right ear.
    cairo_arc(cr, 8, 8.4, 6.0, kPi * 1.0, kPi * 2.0);
    cairo_stroke(cr);
    RoundedRect(cr, 0.9, 7.6, 3.6, 5.6, 1.2);
    RoundedRect(cr, 11.5, 7.6, 3.6, 5.6, 1.2);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.3);
    cairo_move_to(cr, 13.3, 13.0);
    cairo_curve_to(cr, 13.3, 15.0, 11.5, 15.2, 9.6, 15.2);
    cairo_stroke(cr);
    RoundedRect(cr, 7.0, 14.2, 3.0, 1.8, 0.9);
    cairo_fill(cr);
    cairo_restore(cr);
}

void IconRefresh(cairo_t* cr, double cx, double cy, double s)
{
    const double u = s / 16;
    cairo_save(cr);
    cairo_translate(cr, cx - 8 * u, cy - 8 * u);
    cairo_scale(cr, u, u);
    cairo_set_line_width(cr, 2.2);
    // The sweep is 1.7 * kPi - 0.35, about 4.99 radians or 286 degrees. The remaining 74 degrees
    // are the opening at the upper left, between the tail and the arrow head.
    cairo_arc(cr, 8, 8.4, 5.4, kPi * 1.45, kPi * 1.15 + 2 * kPi - 0.35);
    cairo_stroke(cr);
    // arrow head at the start of the arc, pointing clockwise
    const double a = kPi * 1.45;
    // The arc's starting point, about (7.16, 3.07) on the grid. The head's corners are offsets
    // from it, so a changed start angle moves the head but does not turn it.
    const double hx = 8 + 5.4 * std::cos(a), hy = 8.4 + 5.4 * std::sin(a);
    cairo_move_to(cr, hx + 4.4, hy - 0.2);
    cairo_line_to(cr, hx - 1.0, hy - 3.6);
    cairo_line_to(cr, hx - 0.8, hy + 3.6);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void IconTrash(cairo_t* cr, double cx, double cy, double s)
{
    const double u = s / 16;
    cairo_save(cr);
    cairo_translate(cr, cx - 8 * u, cy - 8 * u);
    cairo_scale(cr, u, u);
    // lid and handle
    RoundedRect(cr, 1.6, 2.6, 12.8, 2.0, 0.6);
    RoundedRect(cr, 5.8, 0.8, 4.4, 2.4, 0.8);
    // Lid and handle overlap, so they are filled before the even-odd rule is set; under that rule
    // the overlap would become a hole.
    cairo_fill(cr);
    // can with three slots
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, 2.8, 5.4);
    cairo_line_to(cr, 13.2, 5.4);
    cairo_line_to(cr, 12.2, 15.2);
    cairo_line_to(cr, 3.8, 15.2);
    cairo_close_path(cr);
    for (double x : {5.3, 7.3, 9.3}) cairo_rectangle(cr, x, 7.0, 1.4, 6.4);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Common pen for the line icons. The width grows with the icon but never falls below 1.5: size 12
// gives 1.6. There is no save and restore, so the pen stays changed for the caller, and anything
// stroked later must set its own width.
void StrokeIconSetup(cairo_t* cr, double s)
{
    cairo_set_line_width(cr, std::max(1.5, s / 7.5));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void IconClose(cairo_t* cr, double cx, double cy, double s)
{
    StrokeIconSetup(cr, s);
    // Keeps the cross clear of the edge of its square, leaving room for the round line ends: at
    // size 12 it reaches 3.84 from the centre.
    const double d = s * 0.32;
    cairo_move_to(cr, cx - d, cy - d);
    cairo_line_to(cr, cx + d, cy + d);
    cairo_move_to(cr, cx + d, cy - d);
    cairo_line_to(cr, cx - d, cy + d);
    cairo_stroke(cr);
}

void IconMinimise(cairo_t* cr, double cx, double cy, double s)
{
    StrokeIconSetup(cr, s);
    const double d = s * 0.34;
    cairo_move_to(cr, cx - d, cy + s * 0.18);
    cairo_line_to(cr, cx + d, cy + s * 0.18);
    cairo_stroke(cr);
}

void IconMaximise(cairo_t* cr, double cx, double cy, double s)
{
    StrokeIconSetup(cr, s);
    // Thinner than the common pen, as a closed frame with thick lines would fill up at this size.
    cairo_set_line_width(cr, std::max(1.4, s / 9));
    const double d = s * 0.32;
    // Corners are rounded and then moved by half a unit, so the frame sits at the same place
    // relative to the pixel grid on each side. With a centre of 12 and size 12, d is 3.84, the
    // left edge is 8.5 and the width 7.
    cairo_rectangle(cr, std::round(cx - d) + 0.5, std::round(cy - d) + 0.5, std::round(2 * d) - 1, std::round(2 * d) - 1);
    cairo_stroke(cr);
    // A filled bar along the top edge, standing for the window's title bar.
    cairo_rectangle(cr, std::round(cx - d) + 0.5, std::round(cy - d) + 0.5, std::round(2 * d) - 1, 2.2);
    cairo_fill(cr);
}

void IconRestore(cairo_t* cr, double cx, double cy, double s)
{
    StrokeIconSetup(cr, s);
    cairo_set_line_width(cr, std::max(1.3, s / 10));
    const double d = s * 0.24;
    // The front window is moved by o to the left and down, the back one by o to the right and up,
    // so the pair stays centred.
    const double o = s * 0.12;
    // back window (only its visible corner), front window
    cairo_move_to(cr, std::round(cx - d + o) + 0.5, std::round(cy - d - o) + 2.5);
    cairo_line_to(cr, std::round(cx - d + o) + 0.5, std::round(cy - d - o) + 0.5);
    cairo_line_to(cr, std::round(cx + d + o) - 0.5, std::round(cy - d - o) + 0.5);
    cairo_line_to(cr, std::round(cx + d + o) - 0.5, std::round(cy + d - o) - 0.5);
    // The path stays open and ends 2 units in from the corner, as it began; the rest of the back
    // window would lie behind the front one.
    cairo_line_to(cr, std::round(cx + d + o) - 2.5, std::round(cy + d - o) - 0.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, std::round(cx - d - o) + 0.5, std::round(cy - d + o) + 0.5, std::round(2 * d) - 1,
                    std::round(2 * d) - 1);
    cairo_stroke(cr);
}

void IconPack(cairo_t* cr, double cx, double cy, double s)
{
    // Into the tray: an arrow down onto a tray.
    StrokeIconSetup(cr, s);
    cairo_set_line_width(cr, std::max(1.4, s / 9));
    const double d = s * 0.34;
    cairo_move_to(cr, cx - d, cy + s * 0.05);
    cairo_line_to(cr, cx - d, cy + d);
    cairo_line_to(cr, cx + d, cy + d);
    cairo_line_to(cr, cx + d, cy + s * 0.05);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy - d);
    cairo_line_to(cr, cx, cy + s * 0.12);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.2, cy - s * 0.06);
    cairo_line_to(cr, cx, cy + s * 0.16);
    cairo_line_to(cr, cx + s * 0.2, cy - s * 0.06);
    cairo_stroke(cr);
}

// --- The emblem: a gold ring round a teal disc with a compass star --------

void Emblem(cairo_t* cr, double cx, double cy, double r, bool detailed)
{
    cairo_save(cr);
    // ring
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    // The ring is made of stacked circles, each painted over the last: gold to r, dark to 0.86 r,
    // the teal disc to 0.82 r. What remains visible is a gold band and a thin dark groove; for r =
    // 84 the groove is about 3.4 wide.
    FillWith(cr, GoldGradient(cy - r, cy + r));
    cairo_arc(cr, cx, cy, r * 0.86, 0, 2 * kPi);
    SetColor(cr, kGoldDark);
    cairo_fill(cr);
    // disc
    cairo_pattern_t* disc = cairo_pattern_create_radial(cx - r * 0.25, cy - r * 0.3, r * 0.05, cx, cy, r * 0.84);
    // The gradient's inner circle sits up and to the left of the centre, so the disc looks lit
    // from there.
    AddStop(disc, 0, Hex(0x3CC8BE));
    AddStop(disc, 0.55, kTeal);
    AddStop(disc, 1, Hex(0x08323B));
    cairo_arc(cr, cx, cy, r * 0.82, 0, 2 * kPi);
    FillWith(cr, disc);
    // Extras for large emblems; at small radii the ticks and the inner circle would run together.
    if (detailed) {
        // tick marks on the ring
        cairo_set_line_width(cr, std::max(1.0, r * 0.025));
        SetColor(cr, kGoldDark, 0.9);
        for (int i = 0; i < 32; ++i) {
            const double a = i * 2 * kPi / 32;
            cairo_move_to(cr, cx + std::cos(a) * r * 0.9, cy + std::sin(a) * r * 0.9);
            // Ticks run from 0.9 r to 0.97 r and so stay on the gold band, which begins at 0.86 r.
            // They form one path and are stroked together.
            cairo_line_to(cr, cx + std::cos(a) * r * 0.97, cy + std::sin(a) * r * 0.97);
        }
        cairo_stroke(cr);
        // a faint inner circle
        cairo_set_line_width(cr, std::max(1.0, r * 0.02));
        SetColor(cr, kGoldLight, 0.35);
        cairo_arc(cr, cx, cy, r * 0.52, 0, 2 * kPi);
        cairo_stroke(cr);
    }
    // eight-point star: long points on the axes, short on the diagonals,
    // each point lit on one side and shaded on the other
    auto point = [&](double angle, double length, double width) {
        const double ax = std::cos(angle), ay = std::sin(angle);
        // The direction turned by a quarter circle. Each point is two triangles sharing the line
        // from centre to tip, one on either side of it. For the upward point the direction is (0,
        // -1) and this gives (1, 0), so its right half is the light one.
        const double px = -ay, py = ax;
        const double tipx = cx + ax * length, tipy = cy + ay * length;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, tipx, tipy);
        cairo_line_to(cr, cx + px * width, cy + py * width);
        cairo_close_path(cr);
        SetColor(cr, kGoldLight);
        cairo_fill(cr);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, tipx, tipy);
        cairo_line_to(cr, cx - px * width, cy - py * width);
        cairo_close_path(cr);
        SetColor(cr, Hex(0xB08A2A));
        cairo_fill(cr);
    };
    // The short diagonal points come first so that the long ones cover their roots.
    for (int i = 0; i < 4; ++i) point(i * kPi / 2 + kPi / 4, r * 0.5, r * 0.1);
    // The tips end at 0.78 r, just inside the disc's edge at 0.82 r.
    for (int i = 0; i < 4; ++i) point(i * kPi / 2 - kPi / 2, r * 0.78, r * 0.15);
    // A small hub hides the place where the sixteen triangles meet.
    cairo_arc(cr, cx, cy, std::max(1.0, r * 0.08), 0, 2 * kPi);
    SetColor(cr, kGoldDark);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.6, r * 0.02));
    SetColor(cr, kGoldLight);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// --- Buttons ------------------------------------------------------------------

double PillGap(int h)
{
    // Space between icon and label: 2 for the low caption pills, 4 for the 26-high link buttons.
    // Code that measures with FitTextSize must pass the value for the height it will draw, or the
    // label may not fit.
    return h < 24 ? 2.0 : 4.0;
}

// A pill with an icon and a label (the link buttons and the small caption
// buttons). The pressed state sits 1 px lower.
void PillButton(int id, int w, int h, State state, Icon icon, double iconSize, const std::string& label,
                const TextStyle& text)
{
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    const double r = std::min(6.0, h / 2.0 - 1);
    // Moves icon and label alone. The frame stays put, so the button's outline does not jump when
    // pressed.
    const double off = state == State::Pressed ? 1 : 0;

    // Inset by half a unit so that the 1-unit border, centred on the outline, falls on whole
    // pixels.
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
    switch (state) {
    // The fill keeps the path in each of the three cases, because the border stroke below uses the
    // same outline.
    case State::Normal: FillWith(cr, Vertical(0, h, kNavyLight, kNavy, 0.92, 0.92), true); break;
    case State::Hot: FillWith(cr, Vertical(0, h, Hex(0x26B2AC), kTealDark), true); break;
    case State::Pressed: FillWith(cr, Vertical(0, h, Hex(0x083E46), Hex(0x0E5A62)), true); break;
    }
    cairo_set_line_width(cr, 1);
    if (state == State::Normal) SetColor(cr, kGold, 0.6);
    else SetColor(cr, kGoldLight, 0.95);
    cairo_stroke(cr);
    // top sheen (not when pressed in)
    if (state != State::Pressed) {
        // A white film over the upper half that fades to nothing at mid height; it is stronger on
        // the hot state.
        RoundedRect(cr, 1.5, 1.5, w - 3, h / 2.0 - 1, r - 1);
        FillWith(cr, Vertical(1, h / 2.0, Hex(0xFFFFFF), Hex(0xFFFFFF), state == State::Hot ? 0.22 : 0.10, 0.0));
    } else {
        // Pressed, a dark strip under the top edge replaces the sheen and reads as the shadow of a
        // hollow.
        RoundedRect(cr, 1.5, 1.5, w - 3, 3, 1.5);
        FillWith(cr, Vertical(1, 4, Hex(0x000000), Hex(0x000000), 0.35, 0.0));
    }

    const Rgb iconColor = state == State::Normal ? kGold : kGoldLight;
    const Rgb textColor = state == State::Normal ? kCream : Hex(0xFFFFFF);
    // Without a label both the gap and the width are 0, so the icon alone is centred. The vip
    // pills use this with size 0 and an empty icon to get a bare pill.
    const double gap = label.empty() ? 0 : PillGap(h);
    const double labelW = label.empty() ? 0 : TextWidth(cr, label, text);
    const double total = iconSize + gap + labelW;
    // Centres icon, gap and label as one block. On a 51-wide pill with an icon of 10, a gap of 2
    // and a label of 30, the block is 42 wide and starts at round(4.5) = 5.
    double x = std::round((w - total) / 2);
    const double cy = h / 2.0 + off;
    // icon shadow then icon
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    // The icon is drawn twice in different sources, first as a dark copy 1 unit lower.
    icon(cr, x + iconSize / 2, cy + 1, iconSize);
    SetColor(cr, iconColor);
    icon(cr, x + iconSize / 2, cy, iconSize);
    if (!label.empty())
        CenteredText(cr, label, text, x + iconSize + gap + labelW / 2, cy, 0.55, [&] { SetColor(cr, textColor); });

    cairo_destroy(cr);
    SaveSkin(s, id);
    cairo_surface_destroy(s);
}

// The largest label size (down to 7 px) at which icon and label fit the width.
double FitTextSize(int w, double iconSize, const std::string& label, TextStyle style, double gap)
{
    // Nothing is drawn on this surface; Pango merely needs a cairo context to measure with.
    cairo_surface_t* scratch = NewSurface(1, 1);
    cairo_t* cr = cairo_create(scratch);
    while (style.size > 7 && iconSize + gap + TextWidth(cr, label, style) > w - 6) style.size -= 0.25;
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    // The style is a copy, so the caller's stays as it was. The size drops in steps of 0.25 while
    // the block is wider than w - 6, which leaves 3 on either side. The loop ends at 7 even if the
    // text is still too wide, and a size that starts at 7 or less comes back unchanged.
    return style.size;
}

void LinkButtons(int stand, Icon icon, const std::string& label)
{
    TextStyle text;
    text.size = 11.5;
    text.condensed = true;
    // Measured against 80 rather than the full 84, so the block may take 74: less 15 for the icon
    // and 4 for the gap, the label gets at most 55. The size is found once for the three states,
    // so the label does not change as the pointer moves over the button.
    text.size = std::min(text.size, FitTextSize(84 - 4, 15, label, text, PillGap(26)));
    PillButton(stand, 84, 26, State::Normal, icon, 15, label, text);
    PillButton(stand + 1, 84, 26, State::Hot, icon, 15, label, text);
    PillButton(stand + 2, 84, 26, State::Pressed, icon, 15, label, text);
}

// Draws normal, hot and pressed under stand, stand + 1 and stand + 2. Text and icon sizes follow
// from the height.
void SmallPills(int stand, int w, int h, Icon icon, const std::string& label)
{
    // The hot image is 4 px larger in each direction than the others.
    TextStyle text;
    text.condensed = true;
    // The upper limit for the search on the next line: 10.5 for a 16-high pill.
    text.size = h - 5.5;
    text.size = FitTextSize(w, h - 6, label, text, PillGap(h));
    PillButton(stand, w, h, State::Normal, icon, h - 6, label, text);
    TextStyle hot = text;
    hot.size = h - 3.5;
    // The hot label may grow by at most 1.5 over the normal one, even when the larger pill has
    // room for more. If the normal label had to shrink to 9, the hot one stops at 10.5. The gap is
    // taken for h + 4 because that is the height PillButton will see.
    hot.size = std::min(text.size + 1.5, FitTextSize(w + 4, h - 4, label, hot, PillGap(h + 4)));
    PillButton(stand + 1, w + 4, h + 4, State::Hot, icon, h - 4, label, hot);
    PillButton(stand + 2, w, h, State::Pressed, icon, h - 6, label, text);
}

// The game window's caption buttons, 24 x 20.
void CaptionButton(int id, State state, Icon icon, bool danger)
{
    // Fixed size; the icon size of 12 below is chosen to fit it.
    const int w = 24, h = 20;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    const double off = state == State::Pressed ? 1 : 0;
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    switch (state) {
    case State::Normal:
        // Half transparent when idle, so the caption strip shows through. The colour set next is
        // for the border: the fill keeps the path, and the stroke after the switch uses both.
        FillWith(cr, Vertical(0, h, kNavyLight, kNavy, 0.55, 0.55), true);
        SetColor(cr, kGold, 0.35);
        break;
    case State::Hot:
        // danger changes the hot and pressed fills to red; the idle button looks the same as its
        // neighbours.
        FillWith(cr, danger ? Vertical(0, h, Hex(0xE0513F), kRed) : Vertical(0, h, Hex(0x26B2AC), kTealDark), true);
        SetColor(cr, kGoldLight, 0.9);
        break;
    case State::Pressed:
        FillWith(cr, danger ? Vertical(0, h, kRedDark, kRed) : Vertical(0, h, Hex(0x083E46), Hex(0x0E5A62)), true);
        SetColor(cr, kGoldLight, 0.8);
        break;
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    icon(cr, w / 2.0, h / 2.0 + off + 1, 12);
    SetColor(cr, state == State::Normal ? kCream : Hex(0xFFFFFF));
    icon(cr, w / 2.0, h / 2.0 + off, 12);
    cairo_destroy(cr);
    SaveSkin(s, id);
    cairo_surface_destroy(s);
}

// The login window's round buttons. The min button's image reaches under the
// close button's, so its circle sits at the left of its image and the rest
// stays transparent.
void RoundButton(int id, int w, int h, double cx, double cy, double r, State state, Icon icon, bool danger)
{
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    const double off = state == State::Pressed ? 1 : 0;
    // soft shadow
    cairo_pattern_t* shadow = cairo_pattern_create_radial(cx, cy + 1.5, r * 0.6, cx, cy + 1.5, r + 2.5);
    AddStop(shadow, 0, Hex(0x000000), 0.55);
    AddStop(shadow, 1, Hex(0x000000), 0.0);
    cairo_arc(cr, cx, cy + 1.5, r + 2.5, 0, 2 * kPi);
    FillWith(cr, shadow);
    // gold ring
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    FillWith(cr, GoldGradient(cy - r, cy + r));
    // face
    cairo_arc(cr, cx, cy, r - 2, 0, 2 * kPi);
    switch (state) {
    case State::Normal: FillWith(cr, Vertical(cy - r, cy + r, kNavyLight, kNavyDeep)); break;
    case State::Hot:
        FillWith(cr, danger ? Vertical(cy - r, cy + r, Hex(0xE4584A), kRedDark)
                            : Vertical(cy - r, cy + r, Hex(0x2BC0B8), kTealDark));
        break;
    case State::Pressed:
        FillWith(cr, danger ? Vertical(cy - r, cy + r, kRedDark, kRed) : Vertical(cy - r, cy + r, kTealDark, kTeal));
        break;
    }
    // glass highlight
    if (state != State::Pressed) {
        cairo_save(cr);
        // The clip keeps the highlight on the face. The bright circle is centred higher than the
        // button and would otherwise spill over the ring; the restore below removes the clip.
        cairo_arc(cr, cx, cy, r - 2, 0, 2 * kPi);
        cairo_clip(cr);
        cairo_scale(cr, 1, 1);
        cairo_arc(cr, cx, cy - r * 0.55, r * 0.85, 0, 2 * kPi);
        // Fades from 0.28 at the top to 0.02 at the centre, and keeps 0.02 where the circle
        // reaches below it.
        FillWith(cr, Vertical(cy - r, cy, Hex(0xFFFFFF), Hex(0xFFFFFF), 0.28, 0.02));
        cairo_restore(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    icon(cr, cx, cy + off + 1, r * 1.05);
    SetColor(cr, state == State::Normal ? kGoldLight : Hex(0xFFFFFF));
    icon(cr, cx, cy + off, r * 1.05);
    cairo_destroy(cr);
    SaveSkin(s, id);
    cairo_surface_destroy(s);
}

// --- The game window's caption strip (nine-grid 120, 1, 10, 1) ---------------

void CaptionStrip()
{
    // Detail that must not be stretched has to stay in the left 120 or the right 10 columns, and
    // the two edge lines in the first and last row.
    const int w = 1250, h = 32;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    // The stretched middle: only a vertical gradient, so any width looks the same.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, h);
    AddStop(band, 0.0, Hex(0x1E3F62));
    AddStop(band, 0.5, Hex(0x132C48));
    AddStop(band, 1.0, Hex(0x0B1A2C));
    FillWith(cr, band);
    cairo_rectangle(cr, 0, 0, w, 1);
    SetColor(cr, Hex(0x3A6C96));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    SetColor(cr, kGold);
    cairo_fill(cr);

    // Name plate in the left 120 columns: a darker tab with a gold edge that
    // slants into the band before column 120.
    cairo_save(cr);
    // Confines the plate to the fixed columns and leaves out the top and bottom lines. The plate's
    // slanted side runs from x = 104 to 116, so it ends before the stretched part.
    cairo_rectangle(cr, 0, 1, 120, h - 2);
    cairo_clip(cr);
    cairo_move_to(cr, 0, 1);
    cairo_line_to(cr, 104, 1);
    cairo_line_to(cr, 116, h - 1);
    cairo_line_to(cr, 0, h - 1);
    cairo_close_path(cr);
    FillWith(cr, Vertical(0, h, Hex(0x0E2136), kNavyDeep), true);
    cairo_set_line_width(cr, 1.2);
    SetColor(cr, kGold, 0.85);
    cairo_stroke(cr);
    cairo_restore(cr);
    Emblem(cr, 15, 15.5, 11, false);
    TextStyle name;
    name.family = "P052";
    name.size = 14;
    name.letterSpacing = 0.5;
    CenteredText(cr, "ORVESSA", name, 68, 16, 0.6, [&] {
        cairo_pattern_t* gold = GoldGradient(8, 24);
        cairo_set_source(cr, gold);
        // The context holds its own reference once the pattern is set, so ours can be dropped
        // before the text is drawn.
        cairo_pattern_destroy(gold);
    });

    // End cap in the right 10 columns.
    cairo_rectangle(cr, w - 10, 1, 10, h - 2);
    FillWith(cr, Vertical(0, h, Hex(0x0E2136), kNavyDeep));
    cairo_rectangle(cr, w - 10, 1, 1, h - 2);
    SetColor(cr, kGold, 0.8);
    cairo_fill(cr);
    cairo_rectangle(cr, w - 3, 1, 2, h - 2);
    FillWith(cr, GoldGradient(1, h - 1));
    cairo_move_to(cr, w - 5.5, 12);
    cairo_line_to(cr, w - 3.5, 16);
    cairo_line_to(cr, w - 5.5, 20);
    cairo_line_to(cr, w - 7.5, 16);
    cairo_close_path(cr);
    SetColor(cr, kGoldLight);
    cairo_fill(cr);

    cairo_destroy(cr);
    SaveSkin(s, 347);
    cairo_surface_destroy(s);
}

// --- The login window's background (layered: its alpha is the window's shape) ---

// Where things sit (client coordinates of the 1222 x 780 window).
constexpr double kPanelX = 392, kPanelY = 168, kPanelW = 758, kPanelH = 496;
// The banner ends at x = 412, 20 units past the panel's left edge, so the panel must be painted
// after it. The tip adds 46 below the banner's height.
constexpr double kBannerX = 150, kBannerY = 128, kBannerW = 262, kBannerH = 500, kBannerTip = 46;
// Leaves 40 free on the panel's left, 38 on its right, 94 above for the header and 32 below for
// the footer. Several heights in LoginBackground, such as the title's, are plain numbers and do
// not follow if these constants change.
constexpr double kIeX = 432, kIeY = 262, kIeW = 680, kIeH = 370;

// This and the two shapes below just add to the path. The shadow, fill and border of each part
// reuse them, so the outlines cannot drift apart.
void PanelShape(cairo_t* cr)
{
    RoundedRect(cr, kPanelX, kPanelY, kPanelW, kPanelH, 16);
}

void BannerShape(cairo_t* cr)
{
    const double x = kBannerX, y = kBannerY, w = kBannerW, h = kBannerH;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x + w / 2, y + h + kBannerTip);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
}

void RodShape(cairo_t* cr)
{
    // Sticks out 18 units on either side of the banner and covers its top edge, from 10 above to 6
    // below.
    RoundedRect(cr, kBannerX - 18, kBannerY - 10, kBannerW + 36, 16, 8);
}

// A faint diamond lattice for texture, clipped by the caller.
void Lattice(cairo_t* cr, double x0, double y0, double x1, double y1, double step, double alpha)
{
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    // Each step adds two crossing diagonals. It starts a full height to the left, as lines that
    // begin there still cross the box lower down. For the banner, 262 wide and 546 high with step
    // 22, that makes 37 pairs; parts outside the box are left to the clip.
    for (double d = -(y1 - y0); d < x1 - x0; d += step) {
        cairo_move_to(cr, x0 + d, y0);
        cairo_line_to(cr, x0 + d + (y1 - y0), y1);
        cairo_move_to(cr, x0 + d + (y1 - y0), y0);
        cairo_line_to(cr, x0 + d, y1);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// r is the distance from the centre to each corner, so the diamond is 2 * r wide and high.
void GoldDiamond(cairo_t* cr, double cx, double cy, double r)
{
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx + r, cy);
    cairo_line_to(cr, cx, cy + r);
    cairo_line_to(cr, cx - r, cy);
    cairo_close_path(cr);
    FillWith(cr, GoldGradient(cy - r, cy + r));
}

// A gold rule that fades out at both ends, with a diamond in the middle.
void Rule(cairo_t* cr, double x0, double x1, double y, double alpha)
{
    // Horizontal gradient with alpha 0 at both ends, spread over exactly the rule's length.
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    AddStop(p, 0, kGold, 0);
    AddStop(p, 0.5, kGold, alpha);
    AddStop(p, 1, kGold, 0);
    cairo_rectangle(cr, x0, y, x1 - x0, 1);
    FillWith(cr, p);
    // The rule is 1 unit thick, so its middle is at y + 0.5.
    GoldDiamond(cr, (x0 + x1) / 2, y + 0.5, 3.5);
}

// Drawn for a top left corner at (x, y), with arms 26 long. sx and sy of -1 mirror it, so one
// drawing serves the four corners.
void CornerAccent(cairo_t* cr, double x, double y, double sx, double sy)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    cairo_set_line_width(cr, 2);
    SetColor(cr, kGoldLight, 0.9);
    cairo_move_to(cr, 0, 26);
    cairo_line_to(cr, 0, 6);
    cairo_curve_to(cr, 0, 2, 2, 0, 6, 0);
    cairo_line_to(cr, 26, 0);
    cairo_stroke(cr);
    GoldDiamond(cr, 7, 7, 3);
    cairo_restore(cr);
}

void LoginBackground()
{
    // The surface starts fully transparent, and what stays unpainted remains so. The parts are
    // painted from back to front: shadow, banner, rod, panel, texts, and the browser's inset last.
    const int w = 1222, h = 780;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);

    // Panel, banner and rod cast one common shadow, 10 units down. Separate shadows would add up
    // where the shapes overlap, and a later one would fall on parts already painted.
    DropShadow(cr, w, h, [](cairo_t* m) { PanelShape(m); BannerShape(m); RodShape(m); }, 0, 10, 9, 0.75);

    // Banner, hanging from a gold rod behind the panel's left edge.
    BannerShape(cr);
    cairo_pattern_t* cloth = cairo_pattern_create_linear(kBannerX, 0, kBannerX + kBannerW, 0);
    AddStop(cloth, 0, Hex(0x0C1B2E));
    AddStop(cloth, 0.5, Hex(0x163456));
    AddStop(cloth, 1, Hex(0x0C1B2E));
    FillWith(cr, cloth, true);
    cairo_save(cr);
    // Clipping uses up the path kept by the fill, so the outline is built again for the border
    // after the restore.
    cairo_clip(cr);
    Lattice(cr, kBannerX, kBannerY, kBannerX + kBannerW, kBannerY + kBannerH + kBannerTip, 22, 0.035);
    cairo_restore(cr);
    BannerShape(cr);
    cairo_set_line_width(cr, 3);
    StrokeWith(cr, GoldGradient(kBannerY, kBannerY + kBannerH + kBannerTip));
    // inner trim
    cairo_save(cr);
    cairo_translate(cr, kBannerX + kBannerW / 2, kBannerY + (kBannerH + kBannerTip) / 2);
    // Shrinks the outline about the banner's centre: 18 less in width and 22 less in height puts
    // the trim 9 inside at the sides and 11 at the top and the tip.
    cairo_scale(cr, (kBannerW - 18) / kBannerW, (kBannerH + kBannerTip - 22) / (kBannerH + kBannerTip));
    cairo_translate(cr, -(kBannerX + kBannerW / 2), -(kBannerY + (kBannerH + kBannerTip) / 2));
    BannerShape(cr);
    // The path keeps its shrunken points after the restore, while the stroke below gets an
    // undistorted line width.
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    SetColor(cr, kGold, 0.45);
    cairo_stroke(cr);
    RodShape(cr);
    FillWith(cr, GoldGradient(kBannerY - 10, kBannerY + 6));
    // The rod's two end knobs, at x = 132 and x = 430.
    for (double x : {kBannerX - 18.0, kBannerX + kBannerW + 18.0}) {
        cairo_arc(cr, x, kBannerY - 2, 9, 0, 2 * kPi);
        FillWith(cr, GoldGradient(kBannerY - 11, kBannerY + 7));
        cairo_arc(cr, x, kBannerY - 2, 4, 0, 2 * kPi);
        SetColor(cr, kGoldDark);
        cairo_fill(cr);
    }

    const double bannerCx = kBannerX + kBannerW / 2;
    // glow behind the emblem
    cairo_pattern_t* glow = cairo_pattern_create_radial(bannerCx, 262, 40, bannerCx, 262, 130);
    // The glow runs from radius 40 to 130 and the emblem covers the first 84, so it shows as a
    // halo around it.
    AddStop(glow, 0, kTealGlow, 0.35);
    AddStop(glow, 1, kTealGlow, 0.0);
    cairo_arc(cr, bannerCx, 262, 130, 0, 2 * kPi);
    FillWith(cr, glow);
    Emblem(cr, bannerCx, 262, 84, true);

    TextStyle name;
    name.family = "P052";
    name.size = 38;
    name.letterSpacing = 2;
    CenteredText(cr, "ORVESSA", name, bannerCx, 398, 0.7, [&] {
        cairo_pattern_t* gold = GoldGradient(382, 414);
        cairo_set_source(cr, gold);
        cairo_pattern_destroy(gold);
    });
    Rule(cr, kBannerX + 26, kBannerX + kBannerW - 26, 428, 0.9);
    TextStyle tagline;
    tagline.size = 15;
    tagline.bold = false;
    CenteredText(cr, "Thế giới huyền thoại", tagline, bannerCx, 452, 0.6, [&] { SetColor(cr, kCream, 0.9); });
    for (int i = 0; i < 3; ++i) GoldDiamond(cr, bannerCx - 22 + i * 22, 560, i == 1 ? 5 : 3.5);

    // Main panel.
    PanelShape(cr);
    FillWith(cr, Vertical(kPanelY, kPanelY + kPanelH, Hex(0x142A45), Hex(0x0A1626)), true);
    cairo_save(cr);
    // Keeps lattice, header band and sheen inside the panel's rounded corners. Border and corner
    // accents are drawn after the clip is lifted, as the border's outer half lies beyond the
    // outline.
    cairo_clip(cr);
    Lattice(cr, kPanelX, kPanelY, kPanelX + kPanelW, kPanelY + kPanelH, 26, 0.025);
    // header band
    cairo_rectangle(cr, kPanelX, kPanelY, kPanelW, 88);
    // The band fades to transparent over its 88 units, ending 6 above the browser's area.
    FillWith(cr, Vertical(kPanelY, kPanelY + 88, Hex(0x1D4266), Hex(0x11283F), 0.95, 0.0));
    cairo_pattern_t* sheen = cairo_pattern_create_radial(kPanelX + kPanelW * 0.62, kPanelY, 20,
                                                         kPanelX + kPanelW * 0.62, kPanelY, 420);
    AddStop(sheen, 0, kTealGlow, 0.16);
    AddStop(sheen, 1, kTealGlow, 0.0);
    cairo_rectangle(cr, kPanelX, kPanelY, kPanelW, 88);
    FillWith(cr, sheen);
    cairo_restore(cr);
    Rule(cr, kPanelX + 20, kPanelX + kPanelW - 20, kPanelY + 86, 0.95);

    // the panel's frame: gold outside, a faint line inside
    PanelShape(cr);
    cairo_set_line_width(cr, 2.5);
    StrokeWith(cr, GoldGradient(kPanelY, kPanelY + kPanelH));
    RoundedRect(cr, kPanelX + 6.5, kPanelY + 6.5, kPanelW - 13, kPanelH - 13, 11);
    cairo_set_line_width(cr, 1);
    SetColor(cr, kGold, 0.28);
    cairo_stroke(cr);
    CornerAccent(cr, kPanelX + 10, kPanelY + 10, 1, 1);
    CornerAccent(cr, kPanelX + kPanelW - 10, kPanelY + 10, -1, 1);
    CornerAccent(cr, kPanelX + 10, kPanelY + kPanelH - 10, 1, -1);
    CornerAccent(cr, kPanelX + kPanelW - 10, kPanelY + kPanelH - 10, -1, -1);

    // Title in the header, left of the round buttons; the link buttons sit below it.
    TextStyle title;
    title.family = "P052";
    title.size = 24;
    title.letterSpacing = 1.5;
    const double titleW = TextWidth(cr, "ORVESSA", title);
    CenteredText(cr, "ORVESSA", title, kIeX + 4 + titleW / 2, 199, 0.7, [&] {
        cairo_pattern_t* gold = GoldGradient(188, 210);
        cairo_set_source(cr, gold);
        cairo_pattern_destroy(gold);
    });
    TextStyle sub;
    sub.size = 12;
    sub.bold = false;
    const std::string subtitle = "Cổng đăng nhập";
    const double subW = TextWidth(cr, subtitle, sub);
    CenteredText(cr, subtitle, sub, kIeX + titleW + 20 + subW / 2, 201, 0.6, [&] { SetColor(cr, kTealGlow, 0.95); });
    cairo_pattern_t* line = cairo_pattern_create_linear(kIeX + titleW + subW + 34, 0, 1030, 0);
    AddStop(line, 0, kGold, 0.7);
    AddStop(line, 1, kGold, 0.0);
    cairo_rectangle(cr, kIeX + titleW + subW + 34, 200, 1030 - (kIeX + titleW + subW + 34), 1);
    FillWith(cr, line);

    // The browser's area: a plain inset panel that the page covers.
    DropShadow(cr, w, h, [](cairo_t* m) { cairo_rectangle(m, kIeX - 2, kIeY - 2, kIeW + 4, kIeH + 4); }, 0, 0, 3, 0.6);
    // One unit larger than the area on each side; after the dark fill on top, that unit remains as
    // a teal frame.
    cairo_rectangle(cr, kIeX - 1, kIeY - 1, kIeW + 2, kIeH + 2);
    SetColor(cr, kTeal, 0.7);
    cairo_fill(cr);
    cairo_rectangle(cr, kIeX, kIeY, kIeW, kIeH);
    FillWith(cr, Vertical(kIeY, kIeY + kIeH, Hex(0x0B1726), Hex(0x08111D)));

    // Footer.
    TextStyle foot;
    foot.size = 11;
    foot.bold = false;
    // Centred at y = 648, the middle of the 32 units between the browser's area and the panel's
    // lower edge.
    CenteredText(cr, "© Orvessa  ·  Chúc bạn chơi vui vẻ", foot, kIeX + kIeW / 2, kIeY + kIeH + 16, 0.5,
                 [&] { SetColor(cr, kCream, 0.55); });

    cairo_destroy(cr);
    SaveSkin(s, 348);
    cairo_surface_destroy(s);
}

// --- The application icon -------------------------------------------------------

void AppIcon(int size)
{
    // size is in pixels, so this must run with g_scale at 1. At scale 2 the surface would be twice
    // as large, and the check in Save would count a failure.
    cairo_surface_t* s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s);
    const double z = size;
    if (size >= 32) {
        RoundedRect(cr, z * 0.03, z * 0.03, z * 0.94, z * 0.94, z * 0.2);
        FillWith(cr, Vertical(0, z, kNavyLight, kNavyDeep), true);
        cairo_set_line_width(cr, std::max(1.0, z / 40));
        StrokeWith(cr, GoldGradient(0, z));
        // Ticks and inner circle from 64 pixels up, where the emblem's radius is about 24.
        Emblem(cr, z / 2, z / 2, z * 0.38, size >= 64);
    } else {
        // Too small for the frame: the emblem alone, filling the square.
        Emblem(cr, z / 2, z / 2, z * 0.48, false);
    }
    cairo_destroy(cr);
    Save(s, g_resDir + "/icon/" + std::to_string(size) + ".png", size, size);
    cairo_surface_destroy(s);
}

} // namespace

// Stands in where PillButton needs an icon but none is wanted; PillButton calls the icon without
// testing it.
void IconNone(cairo_t*, double, double, double) {}

// The demo skin's "vip" button (110 x 26): a plain pill for its caption (the
// game server's name) and a glowing triple it flashes with on a new message.
void VipButtons(int stand, int flash)
{
    TextStyle text;
    const State states[] = {State::Normal, State::Hot, State::Pressed};
    for (int i = 0; i < 3; ++i) PillButton(stand + i, 110, 26, states[i], IconNone, 0, "", text);
    // The three flash images are alike, each in the hot look, so a flashing button does not change
    // when hovered or pressed.
    for (int i = 0; i < 3; ++i) PillButton(flash + i, 110, 26, State::Hot, IconGem, 15, "", text);
}

// The skin's images of one pass, at the pass's scale.
void SkinImages()
{
    // Login window: close 311-313 (48 x 41), min 314-316 (42 x 35).
    const State states[] = {State::Normal, State::Hot, State::Pressed};
    // In each triple i is both the offset of the id and the index of the state.
    for (int i = 0; i < 3; ++i) {
        RoundButton(311 + i, 48, 41, 24, 20, 14.5, states[i], IconClose, true);
        // The circle covers x from 5 to 25 of the 42-wide image, and the part to its right stays
        // clear.
        RoundButton(314 + i, 42, 35, 15, 11, 10, states[i], IconMinimise, false);
    }
    // Game window caption buttons, 24 x 20.
    for (int i = 0; i < 3; ++i) {
        CaptionButton(318 + i, states[i], IconClose, true);
        CaptionButton(321 + i, states[i], IconMinimise, false);
        CaptionButton(324 + i, states[i], IconMaximise, false);
        CaptionButton(327 + i, states[i], IconRestore, false);
        CaptionButton(330 + i, states[i], IconPack, false);
    }
    // Link buttons, 84 x 26, with their labels.
    LinkButtons(334, IconForum, "Diễn Đàn");
    LinkButtons(337, IconHome, "Trang chủ");
    LinkButtons(340, IconSupport, "Hỗ trợ");
    LinkButtons(343, IconGem, "Nạp");
    // Refresh 51 x 16 (hot 55 x 20) and clear cache 79 x 15 (hot 83 x 19).
    SmallPills(350, 51, 16, IconRefresh, "Làm mới");
    SmallPills(353, 79, 15, IconTrash, "Xóa cache");

    CaptionStrip();
    LoginBackground();
}

// Runs `draw` once at scale 1 and once at scale 2.
void AtBothScales(const std::function<void()>& draw)
{
    for (int scale : {1, 2}) {
        // NewSurface, SaveSkin and DropShadow read this global, so draw needs no parameter. A draw
        // function must create its surfaces within the call, as one kept from the first pass would
        // have the wrong size.
        g_scale = scale;
        draw();
    }
    // AppIcon relies on scale 1 when it runs after this.
    g_scale = 1;
}

// Exit codes: 0 when each image was written, 1 when Save counted a failure, 2 for a wrong call.
int main(int argc, char** argv)
{
    // A separate mode that draws just the vip button images, ids 360 to 365 at both scales, and
    // leaves the other artwork alone.
    if (argc == 3 && std::string(argv[1]) == "--vip") {
        g_resDir = argv[2];
        mkdir((g_resDir + "/skin").c_str(), 0755);
        AtBothScales([] { VipButtons(360, 363); });
        return g_failures == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RES_DIR | --vip DIR\n", argv[0]);
        return 2;
    }
    g_resDir = argv[1];
    // Creates the last directory level, so the given one must exist already. The result is not
    // looked at: an existing directory is the usual case, and a missing one shows up as write
    // failures in Save.
    mkdir((g_resDir + "/skin").c_str(), 0755);
    mkdir((g_resDir + "/icon").c_str(), 0755);

    AtBothScales(SkinImages);
    // The application icon comes in sizes of its own.
    for (int size : {16, 32, 48, 64, 128, 256}) AppIcon(size);
    return g_failures == 0 ? 0 : 1;
}
