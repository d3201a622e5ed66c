// The skin document (resource "XML" 401) as the skin store reads it: every
// query for the built-in windows and for every element the root holds, with
// the built-in images present. The records then go where the windows take
// them: images are placed at their corner and drawn (nine-grid margins
// included), areas and texts are placed.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "framework/draw/CBitmap.h"
#include "framework/draw/CDC.h"
#include "framework/shell/MessageBox.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "framework/system/XmlText.h"
#include "fuzz/FuzzSupport.h"
#include "skin/CImageEx.h"
#include "skin/SkinAlignPoint.h"
#include "skin/SkinManager.h"

namespace {

int g_boxes = 0;

bool FitsInt(long long v) { return v >= INT_MIN && v <= INT_MAX; }

void CheckColour(COLORREF c) { FUZZ_CHECK(c <= 0xFFFFFF); }

void CheckText(const CString& text)
{
    for (wchar_t c : text) FUZZ_CHECK(c != L'\0' && !(c >= 0xD800 && c <= 0xDFFF) && std::uint32_t(c) <= 0x10FFFF);
}

int CountChildren(const TiXmlElement* window, const char* name)
{
    int n = 0;
    if (window)
        for (const TiXmlElement* e = window->FirstChildElement(name); e; e = e->NextSiblingElement(name)) ++n;
    return n;
}

// The element the store finds for a window name: the first child of the root
// with exactly that name.
const TiXmlElement* WindowElement(const TiXmlDocument& doc, const CString& name)
{
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root) return nullptr;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
        if (orv::Utf8ToWide(e->Value()) == name) return e;
    return nullptr;
}

// Places an element of the given size at its corner of the client area, as
// the windows do at every paint, and draws the image there when it has one.
void PlaceAndDraw(CDC& dc, const RECT& client, int left, int top, int width, int height, const CString& align,
                  const CImageEx* image)
{
    POINT pos {left, top};
    SkinAlignPoint(pos, align, client, RECT {0, 0, width, height});
    if (!image) return;
    // Only what a 32-bit client area can hold is drawn.
    if (!FitsInt((long long)pos.x + width) || !FitsInt((long long)pos.y + height)) return;
    image->DrawInRect(dc, RECT {pos.x, pos.y, pos.x + width, pos.y + height});
}

void QueryWindow(SkinManager& skin, const TiXmlDocument& doc, const CString& name, CDC& dc)
{
    const TiXmlElement* element = WindowElement(doc, name);

    SkinWindowDesc desc;
    desc.name = name;
    FUZZ_CHECK(skin.GetWindowDesc(desc) == 1);
    CheckColour(desc.color);
    CheckColour(desc.bgcolor);
    CheckText(desc.title);
    CheckText(desc.font);
    if (!element) {
        FUZZ_CHECK(desc.width == 0 && desc.height == 0 && desc.border == 1);
        FUZZ_CHECK(desc.color == kSkinWhite && desc.bgcolor == kSkinWhite);
    }
    const RECT client {0, 0, desc.width, desc.height};

    std::vector<SkinImageDesc> images(1);
    const int boxesBefore = g_boxes;
    FUZZ_CHECK(skin.GetImages(name, images) == 1);
    // Each IMG either loads or says so once.
    FUZZ_CHECK(int(images.size()) + (g_boxes - boxesBefore) == CountChildren(element, "IMG"));
    for (const SkinImageDesc& d : images) {
        FUZZ_CHECK(d.image && !d.image->IsNull());
        FUZZ_CHECK(d.visible == 1);
        FUZZ_CHECK(!d.align.empty());
        CheckText(d.name);
        const RECT& m = d.image->margins;
        FUZZ_CHECK((d.image->nineGrid == 1) == (m.left != 0 || m.top != 0 || m.right != 0 || m.bottom != 0));
        // The skin's size, or the image's own when a side is below 1; then
        // a size of its own, so that the nine-grid path runs too.
        const bool own = d.extent.right < 1 || d.extent.bottom < 1;
        const int w = own ? d.image->GetWidth() : d.extent.right;
        const int h = own ? d.image->GetHeight() : d.extent.bottom;
        PlaceAndDraw(dc, client, d.left, d.top, w, h, d.align, d.image.get());
        PlaceAndDraw(dc, RECT {0, 0, 64, 48}, 0, 0, 1 + w % 97, 1 + h % 89, L"TopLeft", d.image.get());
    }

    std::vector<SkinRectDesc> rects(2);
    FUZZ_CHECK(skin.GetRects(name, rects) == 1);
    FUZZ_CHECK(int(rects.size()) == CountChildren(element, "RECT"));
    for (const SkinRectDesc& r : rects) {
        FUZZ_CHECK(!r.align.empty());
        CheckText(r.name);
        CheckText(r.font);
    }

    std::vector<SkinButtonDesc> buttons(3);
    FUZZ_CHECK(skin.GetButtons(name, buttons) == 1);
    FUZZ_CHECK(int(buttons.size()) == CountChildren(element, "BTN"));
    for (const SkinButtonDesc& b : buttons) {
        CheckColour(b.color);
        CheckColour(b.hotcolor);
        FUZZ_CHECK(!b.align.empty());
        CheckText(b.name);
        CheckText(b.title);
        CheckText(b.tip);
        CheckText(b.font);
        // A button is as large as its normal image.
        const CImageEx* normal = nullptr;
        CImageEx loaded;
        if (b.stand != 0 && loaded.LoadFromResource(orv::FindResource("PNG", b.stand))) normal = &loaded;
        PlaceAndDraw(dc, client, b.left, b.top, normal ? normal->GetWidth() : 0, normal ? normal->GetHeight() : 0,
                     b.align, nullptr);
        SkinFontDesc font;
        font.name = b.font;
        if (skin.GetFont(font)) CheckText(font.family);
    }

    std::vector<SkinTextDesc> texts(4);
    FUZZ_CHECK(skin.GetTexts(name, texts) == 1);
    FUZZ_CHECK(int(texts.size()) == CountChildren(element, "TEXT"));
    for (const SkinTextDesc& t : texts) {
        CheckColour(t.color);
        FUZZ_CHECK(!t.align.empty());
        CheckText(t.title);
        PlaceAndDraw(dc, client, t.bounds.left, t.bounds.top, t.bounds.Width(), t.bounds.Height(), t.align, nullptr);
        SkinFontDesc font;
        font.name = t.font;
        skin.GetFont(font);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orv::fuzz::PrivateHome();
    orv::SetMessageBoxHandler([](HWND, const CString&, const CString&, UINT) {
        ++g_boxes;
        return IDOK;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orv::RegisterResource("XML", 401, std::vector<unsigned char>(data, data + size));
    SkinManager::ResetInstanceForTesting();
    SkinManager* skin = SkinManager::GetInstance();

    // The document as the store parsed it, to know what the answers should hold.
    TiXmlDocument doc;
    {
        std::string text(reinterpret_cast<const char*>(data), size);
        std::string normalised;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                normalised += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                normalised += text[i];
            }
        }
        orv::ParseXmlText(doc, normalised, TIXML_ENCODING_UNKNOWN);
    }

    CBitmap bitmap;
    bitmap.CreateBitmap(64, 48);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);

    std::set<CString> names {L"MAINWND", L"GAMEWND", L"NOSUCHWND", L""};
    if (const TiXmlElement* root = doc.FirstChildElement())
        for (const TiXmlElement* e = root->FirstChildElement(); e && names.size() < 16; e = e->NextSiblingElement())
            names.insert(orv::Utf8ToWide(e->Value()));
    for (const CString& name : names) QueryWindow(*skin, doc, name, dc);

    for (const wchar_t* name : {L"title", L"normal", L"bold", L"hot", L"underline", L"TITLE", L""}) {
        SkinFontDesc font;
        font.name = name;
        if (skin->GetFont(font)) CheckText(font.family);
        else FUZZ_CHECK(font.size == 0 && font.style == 0 && font.family.empty());
    }
    const CString logo = skin->GetLogoFile();
    CheckText(logo);
    FUZZ_CHECK(skin->GetLogoFile() == logo);

    dc.SelectObject(nullptr);
    SkinManager::ResetInstanceForTesting();
    orv::ResetResourceOverrides();
    return 0;
}
