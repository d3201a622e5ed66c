/*
 * Turns a family name, a pixel size and style bits into a Pango font description. The constructor
 * looks the family up in a set of case-folded names, built on first use, and falls back to the
 * generic sans-serif.
 */
#include "framework/draw/TextFont.h"

#include <pango/pangocairo.h>

#include <mutex>
#include <set>
#include <string>

#include "framework/core/Text.h"

namespace {

std::string Fold(const std::string& utf8)
{
    gchar* folded = g_utf8_casefold(utf8.c_str(), gssize(utf8.size()));
    std::string out = folded ? folded : "";
    g_free(folded);
    return out;
}

// The installed families, read once: fonts are not installed while we run.
const std::set<std::string>& InstalledFamilies()
{
    static std::once_flag once;
    static std::set<std::string> families;
    // After this one fill the set no longer changes, so later lookups need no lock.
    std::call_once(once, [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoFontFamily** list = nullptr;
        int count = 0;
        pango_font_map_list_families(map, &list, &count);
        for (int i = 0; i < count; ++i) families.insert(Fold(pango_font_family_get_name(list[i])));
        // Only the array is ours; the families belong to the map, so their names are copied before
        // it is released.
        g_free(list);
        g_object_unref(map);
        for (const char* generic : {"sans-serif", "sans", "serif", "monospace"}) families.insert(generic);
    });
    return families;
}

} // namespace

bool CTextFont::IsFamilyInstalled(const CString& family)
{
    if (family.empty()) return false;
    return InstalledFamilies().count(Fold(orv::WideToUtf8(family))) != 0;
}

CTextFont::CTextFont(const CString& family, float emSize, int style)
    : m_size(emSize), m_style(style)
{
    // Written as a negation so that a NaN size is refused too; the description then stays null.
    if (!(emSize >= 1.0f)) return;
    m_family = IsFamilyInstalled(family) ? family : CString(kGenericSansSerif);
    m_desc = pango_font_description_new();
    pango_font_description_set_family(m_desc, orv::WideToUtf8(m_family).c_str());
    pango_font_description_set_absolute_size(m_desc, double(emSize) * PANGO_SCALE);
    // Underline and strikeout are left out here: SetText adds them to the layout.
    pango_font_description_set_weight(m_desc, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(m_desc, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
}

CTextFont::~CTextFont()
{
    if (m_desc) pango_font_description_free(m_desc);
}
