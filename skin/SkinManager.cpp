/*
 * Parses the built-in skin resource once into an XML document and answers queries by walking that
 * tree and copying attributes into records the caller owns. The constructor loads the text and
 * evens out its line ends; every later query starts at the root element and finds its window by
 * element name or its font by attribute. The small readers at the top decide what an absent
 * attribute means: numbers and colours keep the value already in the field, while texts become
 * empty. Callers must therefore set defaults before reading. Only the logo file name is remembered
 * between calls.
 */
#include "skin/SkinManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/shell/MessageBox.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/system/XmlText.h"
#include "skin/CImageEx.h"

namespace {

SkinManager* g_instance = nullptr;

const char* Attr(const TiXmlElement* e, const char* name)
{
    return e->Attribute(name);
}

// The field changes only when the attribute exists and scans as a number, so the caller's default
// survives both a missing and an unreadable value.
void ReadInt(const TiXmlElement* e, const char* name, int& field)
{
    if (const char* v = Attr(e, name)) {
        if (auto n = orv::ScanInt(v)) field = *n;
    }
}

// Unlike ReadInt, a missing attribute overwrites the field with an empty text.
void ReadText(const TiXmlElement* e, const char* name, CString& field)
{
    const char* v = Attr(e, name);
    field = v ? orv::Utf8ToWide(v) : CString();
}

void ReadAlign(const TiXmlElement* e, CString& field)
{
    ReadText(e, "align", field);
    if (field.empty()) field = L"TopLeft";
}

// Comma-separated numbers: each comma ends a part (which may be empty); the
// rest after the last comma is one more part only when it is not empty.
std::vector<int> SplitNumbers(std::string_view text)
{
    std::vector<int> parts;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
        parts.push_back(orv::Atoi(text.substr(start, comma - start)));
    // With start still 0 there was no comma, so the whole text is one part even when empty. "7"
    // gives one part, "1,2," gives two and "1,2,3" gives three.
    if (start == 0 || start < text.size()) parts.push_back(orv::Atoi(text.substr(start)));
    return parts;
}

// Parts the text does not have count as 0.
int Part(const std::vector<int>& parts, std::size_t i)
{
    return i < parts.size() ? parts[i] : 0;
}

void ReadColor(const TiXmlElement* e, const char* name, COLORREF& field)
{
    const char* v = Attr(e, name);
    if (!v || !*v) return;
    const std::vector<int> parts = SplitNumbers(v);
    // Each part is cut to its low byte, so 300 becomes 44, and "255,128" has blue 0. The result
    // never exceeds 0xFFFFFF, which GetButtons relies on.
    field = RGB(BYTE(Part(parts, 0)), BYTE(Part(parts, 1)), BYTE(Part(parts, 2)));
}

RECT ParseMargins(std::string_view text)
{
    const std::vector<int> parts = SplitNumbers(text);
    return {Part(parts, 0), Part(parts, 1), Part(parts, 2), Part(parts, 3)};
}

// An edge the skin puts beyond what a coordinate can hold stays at the end
// of the range instead of overflowing.
LONG Edge(int start, int extent)
{
    return LONG(std::clamp<long long>((long long)start + extent, INT32_MIN, INT32_MAX));
}

// Turns position and size into edges: left 10 with width 200 gives right 210. Missing attributes
// count as 0. The alignment is not applied here; callers store it beside the bounds.
RECT ReadBounds(const TiXmlElement* e)
{
    int left = 0, top = 0, width = 0, height = 0;
    ReadInt(e, "left", left);
    ReadInt(e, "top", top);
    ReadInt(e, "width", width);
    ReadInt(e, "height", height);
    return {left, top, Edge(left, width), Edge(top, height)};
}

template <typename Fn>
void ForEachChild(const TiXmlElement* window, const char* name, Fn fn)
{
    // Lets the queries pass the result of FindWindow straight in: an unknown window has no
    // children, and the caller's list stays empty.
    if (!window) return;
    for (const TiXmlElement* e = window->FirstChildElement(name); e; e = e->NextSiblingElement(name)) fn(e);
}

} // namespace

SkinManager* SkinManager::GetInstance()
{
    if (!g_instance) g_instance = new SkinManager();
    return g_instance;
}

void SkinManager::ResetInstanceForTesting()
{
    // The destructor clears g_instance, so the next GetInstance builds a new store. Deleting a
    // null pointer does nothing.
    delete g_instance;
}

SkinManager::SkinManager()
{
    Load();
}

SkinManager::~SkinManager()
{
    // The constructor is public, so a separately created store may be dying; it must not clear the
    // pointer to the shared one.
    if (g_instance == this) g_instance = nullptr;
}

void SkinManager::Load()
{
    const orv::ResourceBytes res = orv::FindResource("XML", 401);
    // Without the resource the document stays empty, Root returns null and each query falls back
    // to its defaults or an empty result.
    if (!res.data || res.size == 0) return;
    std::string text(reinterpret_cast<const char*>(res.data), res.size);
    // Line ends: "\r\n" and a lone "\r" both become "\n".
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalised += '\n';
            // Skips the "\n" of a pair so that it is not counted twice: "a\r\n\rb" becomes
            // "a\n\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    // The parser reads up to the first NUL, as the terminated copy of the resource ends.
    orv::ParseXmlText(m_doc, normalised, TIXML_ENCODING_UNKNOWN);
}

const TiXmlElement* SkinManager::Root() const
{
    return m_doc.FirstChildElement();
}

const TiXmlElement* SkinManager::FindWindow(const CString& name) const
{
    const TiXmlElement* root = Root();
    if (!root) return nullptr;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Window names must match exactly, including case, whereas font names are compared without
        // case. The first match wins.
        if (orv::Utf8ToWide(e->Value()) == name) return e;
    }
    return nullptr;
}

// desc.name is the input. The numbers and colours are reset before the lookup, so an unknown
// window yields these defaults; title and font are then left as the caller had them. The result is
// 1 either way and does not tell whether the window was found.
int SkinManager::GetWindowDesc(SkinWindowDesc& desc)
{
    desc.logo = 0;
    desc.strech = 0;
    desc.titleHeight = 0;
    desc.width = 0;
    desc.height = 0;
    desc.border = 1;
    desc.color = kSkinWhite;
    desc.bgcolor = kSkinWhite;
    const TiXmlElement* e = FindWindow(desc.name);
    if (!e) return 1;
    ReadInt(e, "logo", desc.logo);
    ReadInt(e, "strech", desc.strech);
    ReadInt(e, "titleHeight", desc.titleHeight);
    ReadInt(e, "width", desc.width);
    ReadInt(e, "height", desc.height);
    ReadInt(e, "border", desc.border);
    ReadColor(e, "color", desc.color);
    ReadColor(e, "bgcolor", desc.bgcolor);
    ReadText(e, "title", desc.title);
    ReadText(e, "font", desc.font);
    return 1;
}

int SkinManager::GetImages(const CString& window, std::vector<SkinImageDesc>& images)
{
    images.clear();
    ForEachChild(FindWindow(window), "IMG", [&](const TiXmlElement* e) {
        SkinImageDesc d;
        ReadText(e, "name", d.name);
        ReadInt(e, "left", d.left);
        ReadInt(e, "top", d.top);
        int width = 0, height = 0;
        ReadInt(e, "width", width);
        ReadInt(e, "height", height);
        d.extent = {0, 0, width, height};
        ReadAlign(e, d.align);
        ReadInt(e, "stand", d.stand);
        ReadInt(e, "strech", d.strech);
        ReadInt(e, "arc", d.arc);
        d.visible = 1;

        auto image = std::make_shared<CImageEx>();
        if (!image->LoadSkinImage(d.stand)) {
            MessageBoxW(nullptr, L"Load Img Fail : " + std::to_wstring(d.stand), CString(), MB_OK);
            // Leaves only the callback for this element: the image is dropped from the list and
            // the remaining ones are still read.
            return;
        }
        const char* rect = Attr(e, "rect");
        if (rect && *rect) {
            const RECT m = ParseMargins(rect);
            // Margins come in the order left, top, right, bottom. One non-zero value is enough to
            // switch on nine-grid drawing, so "4" means 4, 0, 0, 0; all zeros leave it off.
            if (m.left != 0 || m.top != 0 || m.right != 0 || m.bottom != 0) {
                image->nineGrid = 1;
                image->margins = m;
            }
        }
        d.image = std::move(image);
        images.push_back(std::move(d));
    });
    return 1;
}

int SkinManager::GetRects(const CString& window, std::vector<SkinRectDesc>& rects)
{
    rects.clear();
    ForEachChild(FindWindow(window), "RECT", [&](const TiXmlElement* e) {
        SkinRectDesc d;
        ReadText(e, "name", d.name);
        ReadInt(e, "border", d.border);
        d.bounds = ReadBounds(e);
        ReadAlign(e, d.align);
        ReadText(e, "font", d.font);
        ReadInt(e, "strech", d.strech);
        rects.push_back(std::move(d));
    });
    return 1;
}

int SkinManager::GetButtons(const CString& window, std::vector<SkinButtonDesc>& buttons)
{
    buttons.clear();
    ForEachChild(FindWindow(window), "BTN", [&](const TiXmlElement* e) {
        SkinButtonDesc d;
        d.color = kSkinWhite;
        // No colour attribute can produce this value: it marks "not given".
        d.hotcolor = 0x1000000;
        ReadColor(e, "color", d.color);
        ReadColor(e, "hotcolor", d.hotcolor);
        ReadInt(e, "style", d.style);
        ReadInt(e, "check", d.check);
        ReadInt(e, "left", d.left);
        ReadInt(e, "top", d.top);
        ReadText(e, "name", d.name);
        ReadText(e, "title", d.title);
        ReadInt(e, "stand", d.stand);
        ReadInt(e, "flash", d.flash);
        ReadInt(e, "icon", d.icon);
        ReadInt(e, "icon1", d.icon1);
        ReadText(e, "font", d.font);
        ReadAlign(e, d.align);
        ReadText(e, "tip", d.tip);
        // Must follow both colour reads. A button with color "255,0,0" and no hotcolor gets
        // 0x0000FF for both, rather than the record's white default.
        if (d.hotcolor > 0xFFFFFF) d.hotcolor = d.color;
        buttons.push_back(std::move(d));
    });
    return 1;
}

int SkinManager::GetTexts(const CString& window, std::vector<SkinTextDesc>& texts)
{
    texts.clear();
    ForEachChild(FindWindow(window), "TEXT", [&](const TiXmlElement* e) {
        SkinTextDesc d;
        ReadColor(e, "color", d.color);
        ReadText(e, "name", d.name);
        d.bounds = ReadBounds(e);
        ReadText(e, "title", d.title);
        ReadAlign(e, d.align);
        ReadText(e, "font", d.font);
        texts.push_back(std::move(d));
    });
    return 1;
}

// font.name is the input and the first match fills the rest. Size and style keep the caller's
// values when their attributes are missing. On FALSE the record is untouched.
BOOL SkinManager::GetFont(SkinFontDesc& font)
{
    const TiXmlElement* root = Root();
    if (!root) return FALSE;
    for (const TiXmlElement* e = root->FirstChildElement("FONT"); e; e = e->NextSiblingElement("FONT")) {
        const char* name = Attr(e, "name");
        // A font without a name compares as empty text, so it matches only an empty request.
        if (!orv::EqualsNoCase(name ? orv::Utf8ToWide(name) : CString(), font.name)) continue;
        ReadInt(e, "size", font.size);
        ReadInt(e, "style", font.style);
        ReadText(e, "family", font.family);
        return TRUE;
    }
    return FALSE;
}

CString SkinManager::GetLogoFile()
{
    // Only a non-empty name counts as remembered; otherwise each call searches again.
    if (!m_logoFile.empty()) return m_logoFile;
    const TiXmlElement* root = Root();
    if (!root) return m_logoFile;
    for (const TiXmlElement* e = root->FirstChildElement("IMG"); e; e = e->NextSiblingElement("IMG")) {
        const char* name = Attr(e, "name");
        // The loop does not stop at a match, so the last image named "logo" decides. Its stand is
        // kept as text here, not read as a number.
        if (name && orv::EqualsNoCase(orv::Utf8ToWide(name), L"logo")) ReadText(e, "stand", m_logoFile);
    }
    return m_logoFile;
}
