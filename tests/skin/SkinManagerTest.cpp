/*
 * Feeds small XML skin documents to SkinManager through a resource override and checks the
 * descriptors it hands back. Load registers the text, drops the current instance and returns a new
 * one; a test then calls the getters and compares fields, defaults and list sizes. The instance,
 * the overrides and the message box handler outlive a single test, so TearDown resets them. Boxes
 * raised during a test land in m_boxes, where image failures can be counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/shell/MessageBox.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "skin/CImageEx.h"
#include "skin/SkinManager.h"
#include "tests/framework/draw/PngFixture.h"

namespace {

struct Box {
    HWND owner;
    CString text;
    CString caption;
    UINT type;
};

// Runs each test against its own skin document, with the boxes it raises recorded.
class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this, so it must not outlive the fixture. Returning IDOK lets the
        // calling code go on as if the user had closed the box.
        m_previous = orv::SetMessageBoxHandler([this](HWND owner, const CString& text, const CString& caption, UINT type) {
            m_boxes.push_back({owner, text, caption, type});
            return IDOK;
        });
    }

    void TearDown() override
    {
        // Restored first, since the installed handler still points at this fixture's m_boxes.
        orv::SetMessageBoxHandler(m_previous);
        SkinManager::ResetInstanceForTesting();
        orv::ResetResourceOverrides();
    }

    SkinManager& Load(const std::string& xml)
    {
        // The text is registered before the reset, so the new instance finds it whenever it reads
        // the resource. A second Load in one test replaces the instance, so callers go on with the
        // reference it returns.
        orv::RegisterResource("XML", 401, xml);
        SkinManager::ResetInstanceForTesting();
        return *SkinManager::GetInstance();
    }

    // Wraps body in a byte order mark, an XML declaration and the root element, with CRLF line
    // ends. Elements in body thus become direct children of the root, the level where windows,
    // fonts and the logo are looked up.
    static std::string Doc(const std::string& body)
    {
        return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CLIENTSKIN version=\"1\">\r\n" + body +
               "\r\n</CLIENTSKIN>\r\n";
    }

    std::vector<Box> m_boxes;
    orv::MessageBoxHandler m_previous;
};

} // namespace

TEST_F(SkinManagerTest, GetInstanceIsOneStore)
{
    SkinManager& skin = Load(Doc(""));
    EXPECT_EQ(&skin, SkinManager::GetInstance());
    EXPECT_EQ(SkinManager::GetInstance(), SkinManager::GetInstance());
}

TEST_F(SkinManagerTest, UnknownWindowGivesTheDefaultsAndEmptyLists)
{
    SkinManager& skin = Load(Doc(R"(<MAINWND width="5" height="6" title="x"><BTN name="a"/></MAINWND>)"));
    // The numbers start with values unlike the defaults, so one left untouched would show up. For
    // an unknown window they are reset, while title and font stay as the caller set them, and the
    // call still returns 1.
    SkinWindowDesc desc;
    desc.name = L"NOSUCHWND";
    desc.title = L"kept";
    desc.font = L"kept too";
    desc.width = 77;
    desc.border = 9;
    desc.color = 0;
    EXPECT_EQ(skin.GetWindowDesc(desc), 1);
    EXPECT_EQ(desc.width, 0);
    EXPECT_EQ(desc.height, 0);
    EXPECT_EQ(desc.border, 1);
    EXPECT_EQ(desc.titleHeight, 0);
    EXPECT_EQ(desc.logo, 0);
    EXPECT_EQ(desc.strech, 0);
    EXPECT_EQ(desc.color, 0xFFFFFFu);
    EXPECT_EQ(desc.bgcolor, 0xFFFFFFu);
    EXPECT_EQ(desc.title, L"kept");
    EXPECT_EQ(desc.font, L"kept too");

    // Two entries stand in each list beforehand, so the empty results prove that the getters clear
    // what the caller passes in.
    std::vector<SkinImageDesc> images(2);
    std::vector<SkinRectDesc> rects(2);
    std::vector<SkinButtonDesc> buttons(2);
    std::vector<SkinTextDesc> texts(2);
    EXPECT_EQ(skin.GetImages(L"NOSUCHWND", images), 1);
    EXPECT_EQ(skin.GetRects(L"NOSUCHWND", rects), 1);
    EXPECT_EQ(skin.GetButtons(L"NOSUCHWND", buttons), 1);
    EXPECT_EQ(skin.GetTexts(L"NOSUCHWND", texts), 1);
    EXPECT_TRUE(images.empty());
    EXPECT_TRUE(rects.empty());
    EXPECT_TRUE(buttons.empty());
    EXPECT_TRUE(texts.empty());
    // Element names are matched exactly.
    EXPECT_EQ(skin.GetButtons(L"mainwnd", buttons), 1);
    EXPECT_TRUE(buttons.empty());
    EXPECT_EQ(skin.GetButtons(L"MAINWND", buttons), 1);
    EXPECT_EQ(buttons.size(), 1u);
}

TEST_F(SkinManagerTest, WindowAttributesAreRead)
{
    // The height has a leading space and a unit behind its digits; both are tolerated and 690 is
    // read.
    SkinManager& skin = Load(Doc(R"(<GAMEWND width="1250" height=" 690px" titleHeight="50" title="Trò chơi"
        font="title" bgcolor="0,0,0" color="235,235,235" strech="1" logo="abc" border="2"/>)"));
    SkinWindowDesc desc;
    desc.name = L"GAMEWND";
    skin.GetWindowDesc(desc);
    EXPECT_EQ(desc.width, 1250);
    EXPECT_EQ(desc.height, 690);
    EXPECT_EQ(desc.titleHeight, 50);
    EXPECT_EQ(desc.title, L"Trò chơi");
    EXPECT_EQ(desc.font, L"title");
    EXPECT_EQ(desc.bgcolor, 0u);
    EXPECT_EQ(desc.color, 0xEBEBEBu);
    EXPECT_EQ(desc.strech, 1);
    EXPECT_EQ(desc.logo, 0); // not a number: the default stands
    EXPECT_EQ(desc.border, 2);
    EXPECT_EQ(desc.name, L"GAMEWND");

    // An element without title or font empties them.
    desc.name = L"GAMEWND";
    // desc still holds the title and font of the first document. An element that exists overwrites
    // them with empty text, whereas an unknown window leaves them alone.
    Load(Doc(R"(<GAMEWND width="3"/>)")).GetWindowDesc(desc);
    EXPECT_EQ(desc.title, L"");
    EXPECT_EQ(desc.font, L"");
}

TEST_F(SkinManagerTest, ColourAndMarginLists)
{
    struct Case {
        const char* text;
        COLORREF colour;
    };
    // COLORREF keeps red in the low byte, so 1,2,3 becomes 0x030201. Each part is cut to eight
    // bits: 300 is 0x12C and leaves 0x2C, -1 leaves 0xFF. Empty, non-numeric or absent parts count
    // as 0, so 10,20 gives 0x00140A, and parts after the third are ignored. Wholly empty text
    // gives white, yet two bare commas give black.
    const Case cases[] = {
        {"235,235,235", 0xEBEBEB}, {"255,0,0", 0x0000FF},   {"300,0,0", 0x00002C},  {"-1,0,0", 0x0000FF},
        {"1,2,3,", 0x030201},      {"1,,3", 0x030001},      {" 7 , 8x,9", 0x090807}, {"1,2,3,4,5", 0x030201},
        {"10,20", 0x00140A},       {"10", 0x00000A},        {",,", 0x000000},       {"a,b,c", 0x000000},
        {"", 0xFFFFFF},
    };
    std::string body = "<W>";
    for (const Case& c : cases) body += std::string("<BTN color=\"") + c.text + "\"/>";
    body += "<BTN/></W>";
    std::vector<SkinButtonDesc> buttons;
    Load(Doc(body)).GetButtons(L"W", buttons);
    ASSERT_EQ(buttons.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(buttons[i].color, cases[i].colour) << cases[i].text;
    EXPECT_EQ(buttons.back().color, 0xFFFFFFu);
}

TEST_F(SkinManagerTest, HotColourFollowsColourOnlyWhenAbsent)
{
    std::vector<SkinButtonDesc> buttons;
    // An empty hotcolor counts as absent, so the fifth button takes 0x030201 from its color. The
    // fallback runs one way: the third button has only a hotcolor, and its color stays white.
    Load(Doc(R"(<W><BTN color="1,2,3"/><BTN color="1,2,3" hotcolor="0,0,0"/><BTN hotcolor="9,9,9"/>
               <BTN/><BTN color="1,2,3" hotcolor=""/></W>)"))
        .GetButtons(L"W", buttons);
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0].hotcolor, 0x030201u);
    EXPECT_EQ(buttons[1].hotcolor, 0u); // black is a colour, not absence
    EXPECT_EQ(buttons[2].hotcolor, 0x090909u);
    EXPECT_EQ(buttons[2].color, 0xFFFFFFu);
    EXPECT_EQ(buttons[3].hotcolor, 0xFFFFFFu);
    EXPECT_EQ(buttons[4].hotcolor, 0x030201u);
}

TEST_F(SkinManagerTest, ButtonFieldsAndAlignKeywords)
{
    std::vector<SkinButtonDesc> buttons;
    // Seven BTN elements are present, but the one inside X is not a direct child of W, so six come
    // back, in document order.
    Load(Doc(R"(<W>
        <BTN name="close" tip="Đóng" left="3" top="1" stand="318" align="TopRight" style="2" check="1"
             title="Nạp" font="bold" flash="360" icon="7" icon1="8"/>
        <BTN name="b" align="bottomright"/>
        <BTN name="c" align="Right"/>
        <BTN name="d" align=""/>
        <BTN name="e"/>
        <IMG name="not a button"/>
        <X><BTN name="nested"/></X>
        <BTN name="f" left="-4" top="+6"/>
    </W>)"))
        .GetButtons(L"W", buttons);
    ASSERT_EQ(buttons.size(), 6u);
    const SkinButtonDesc& b = buttons[0];
    EXPECT_EQ(b.name, L"close");
    EXPECT_EQ(b.tip, L"Đóng");
    EXPECT_EQ(b.left, 3);
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(b.stand, 318);
    EXPECT_EQ(b.align, L"TopRight");
    EXPECT_EQ(b.style, 2);
    EXPECT_EQ(b.check, 1);
    EXPECT_EQ(b.title, L"Nạp");
    EXPECT_EQ(b.font, L"bold");
    EXPECT_EQ(b.flash, 360);
    EXPECT_EQ(b.icon, 7);
    EXPECT_EQ(b.icon1, 8);
    // align is handed on in the spelling of the document, with no change of case. Empty or absent
    // text becomes TopLeft.
    EXPECT_EQ(buttons[1].align, L"bottomright");
    EXPECT_EQ(buttons[2].align, L"Right");
    EXPECT_EQ(buttons[3].align, L"TopLeft");
    EXPECT_EQ(buttons[4].align, L"TopLeft");
    EXPECT_EQ(buttons[4].tip, L"");
    EXPECT_EQ(buttons[4].stand, 0);
    EXPECT_EQ(buttons[5].name, L"f");
    EXPECT_EQ(buttons[5].left, -4);
    EXPECT_EQ(buttons[5].top, 6);
}

TEST_F(SkinManagerTest, ImagesLeaveOutWhatDoesNotLoadAndSayWhich)
{
    orv::RegisterResource("PNG", 700, testpng::Solid(30, 20, {1, 2, 3, 255}));
    orv::RegisterResource("PNG", 701, testpng::Solid(1250, 32, {1, 2, 3, 255}));
    SkinManager& skin = Load(Doc(R"(<W>
        <IMG name="a" stand="700" left="5" top="6" width="300" align="BottomRight" strech="3" arc="4"/>
        <IMG name="missing" stand="999"/>
        <IMG name="plain" stand="700" rect="0,0,0,0"/>
        <IMG name="top" stand="701" rect="120,1,10,1"/>
        <IMG name="short" stand="700" rect="4,5"/>
        <IMG name="empty rect" stand="700" rect=""/>
    </W>)"));
    std::vector<SkinImageDesc> images;
    // The result is 1 even though stand 999 fails to load; the failure shows in the box and in the
    // shorter list, where later entries move up.
    EXPECT_EQ(skin.GetImages(L"W", images), 1);

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Load Img Fail : 999");
    EXPECT_EQ(m_boxes[0].owner, nullptr);
    EXPECT_EQ(m_boxes[0].caption, L"");
    EXPECT_EQ(m_boxes[0].type, MB_OK);

    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[0].name, L"a");
    EXPECT_EQ(images[1].name, L"plain");
    EXPECT_EQ(images[2].name, L"top");
    EXPECT_EQ(images[3].name, L"short");
    EXPECT_EQ(images[4].name, L"empty rect");

    const SkinImageDesc& a = images[0];
    EXPECT_EQ(a.left, 5);
    EXPECT_EQ(a.top, 6);
    // extent starts at 0,0 rather than at left and top, so 300 is a size here, not an edge.
    EXPECT_EQ(a.extent, (RECT {0, 0, 300, 0})); // width without height
    EXPECT_EQ(a.align, L"BottomRight");
    EXPECT_EQ(a.stand, 700);
    EXPECT_EQ(a.strech, 3);
    EXPECT_EQ(a.arc, 4);
    EXPECT_EQ(a.visible, 1);
    ASSERT_TRUE(a.image);
    EXPECT_EQ(a.image->GetWidth(), 30);
    EXPECT_EQ(a.image->nineGrid, 0);

    // Margins that are all 0 leave nineGrid at 0, as an absent or empty rect does. The four
    // numbers are stored as written, so in the rect of top, 10 is the right margin and not a right
    // edge.
    EXPECT_EQ(images[1].image->nineGrid, 0);
    EXPECT_EQ(images[1].image->margins, RECT {});
    EXPECT_EQ(images[2].image->nineGrid, 1);
    EXPECT_EQ(images[2].image->margins, (RECT {120, 1, 10, 1}));
    // Margins the text does not have count as 0.
    EXPECT_EQ(images[3].image->nineGrid, 1);
    EXPECT_EQ(images[3].image->margins, (RECT {4, 5, 0, 0}));
    EXPECT_EQ(images[4].image->nineGrid, 0);

    // One box per call; every call makes new images.
    std::vector<SkinImageDesc> again;
    skin.GetImages(L"W", again);
    EXPECT_EQ(m_boxes.size(), 2u);
    // images still holds the first set, so equal pointers could only mean a shared object.
    EXPECT_NE(again[0].image.get(), images[0].image.get());
}

TEST_F(SkinManagerTest, RectsAndTexts)
{
    SkinManager& skin = Load(Doc(R"(<W>
        <RECT name="ie" left="432" top="262" width="680" height="370" strech="3" border="1" font="f" align="x"/>
        <RECT name="half" left="5" width="10"/>
        <TEXT name="t" title="Xin chào" font="normal" color="255,0,0" left="10" top="20" width="100" height="20"
              align="TopRight"/>
        <TEXT/>
    </W>)"));
    std::vector<SkinRectDesc> rects;
    skin.GetRects(L"W", rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].name, L"ie");
    // Edges are sums: 432 + 680 = 1112 and 262 + 370 = 632. An absent top or height counts as 0,
    // which gives the second RECT a bottom of 0.
    EXPECT_EQ(rects[0].bounds, (RECT {432, 262, 1112, 632}));
    EXPECT_EQ(rects[0].strech, 3);
    EXPECT_EQ(rects[0].border, 1);
    EXPECT_EQ(rects[0].font, L"f");
    EXPECT_EQ(rects[0].align, L"x");
    EXPECT_EQ(rects[1].bounds, (RECT {5, 0, 15, 0}));
    EXPECT_EQ(rects[1].align, L"TopLeft");

    std::vector<SkinTextDesc> texts;
    skin.GetTexts(L"W", texts);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].title, L"Xin chào");
    EXPECT_EQ(texts[0].font, L"normal");
    EXPECT_EQ(texts[0].color, 0x0000FFu);
    EXPECT_EQ(texts[0].bounds, (RECT {10, 20, 110, 40}));
    EXPECT_EQ(texts[0].align, L"TopRight");
    EXPECT_EQ(texts[1].color, 0xFFFFFFu);
    EXPECT_EQ(texts[1].title, L"");
    EXPECT_EQ(texts[1].align, L"TopLeft");
}

TEST_F(SkinManagerTest, FontsAreFoundByNameIgnoringCase)
{
    // Title and title both match TITLE, and the first in the document wins, hence size 14. Only
    // direct children of the root count, so the font inside W is not found.
    SkinManager& skin = Load(Doc(R"(
        <FONT name="Title" size="14" style="1" family="宋体"/>
        <FONT name="title" size="20" style="2" family="Other"/>
        <FONT name="nosize" family="x"/>
        <FONT size="9"/>
        <W><FONT name="inner" size="30"/></W>)"));
    SkinFontDesc font;
    font.name = L"TITLE";
    EXPECT_TRUE(skin.GetFont(font));
    EXPECT_EQ(font.size, 14);
    EXPECT_EQ(font.style, 1);
    EXPECT_EQ(font.family, L"宋体");

    SkinFontDesc partial;
    partial.name = L"nosize";
    partial.size = 11;
    partial.style = 4;
    EXPECT_TRUE(skin.GetFont(partial));
    EXPECT_EQ(partial.size, 11); // absent attributes keep the caller's values
    EXPECT_EQ(partial.style, 4);
    EXPECT_EQ(partial.family, L"x");

    SkinFontDesc unnamed; // a FONT without a name answers the empty name
    EXPECT_TRUE(skin.GetFont(unnamed));
    EXPECT_EQ(unnamed.size, 9);
    EXPECT_EQ(unnamed.family, L"");

    SkinFontDesc inner;
    inner.name = L"inner";
    inner.family = L"unchanged";
    // A failed lookup leaves the descriptor as the caller filled it.
    EXPECT_FALSE(skin.GetFont(inner));
    EXPECT_EQ(inner.size, 0);
    EXPECT_EQ(inner.family, L"unchanged");
}

TEST_F(SkinManagerTest, LogoFileIsTheLastLogoAndOnlyAFoundOneIsCached)
{
    // Names are compared without regard to case and a later match replaces an earlier one, so LOGO
    // wins over logo. The one inside W is not a child of the root and is passed over.
    SkinManager& skin = Load(Doc(R"(<IMG name="logo" stand="first.png"/><IMG name="other" stand="x.png"/>
                                    <IMG name="LOGO" stand="second.png"/><W><IMG name="logo" stand="inner.png"/></W>)"));
    EXPECT_EQ(skin.GetLogoFile(), L"second.png");
    // Asked twice so that the answer after the first lookup is covered too.
    EXPECT_EQ(skin.GetLogoFile(), L"second.png");

    SkinManager& none = Load(Doc(R"(<IMG name="logo" stand=""/>)"));
    EXPECT_EQ(none.GetLogoFile(), L"");
    EXPECT_EQ(none.GetLogoFile(), L"");
}

TEST_F(SkinManagerTest, MissingOrBrokenDocumentsGiveAnEmptySkin)
{
    // Empty text, text without markup and a declaration without a root all have to act like a skin
    // with no elements.
    for (const std::string& xml : {std::string(), std::string("not xml at all"), std::string("<?xml version=\"1.0\"?>")}) {
        SkinManager& skin = Load(xml);
        SkinWindowDesc desc;
        desc.name = L"MAINWND";
        skin.GetWindowDesc(desc);
        EXPECT_EQ(desc.width, 0);
        std::vector<SkinButtonDesc> buttons;
        skin.GetButtons(L"MAINWND", buttons);
        EXPECT_TRUE(buttons.empty());
        SkinFontDesc font;
        font.name = L"title";
        EXPECT_FALSE(skin.GetFont(font));
        EXPECT_EQ(skin.GetLogoFile(), L"");
    }
    // The reset is done by hand here, because Load would register the resource again and undo the
    // hiding.
    orv::HideResource("XML", 401);
    SkinManager::ResetInstanceForTesting();
    SkinWindowDesc desc;
    desc.name = L"MAINWND";
    SkinManager::GetInstance()->GetWindowDesc(desc);
    EXPECT_EQ(desc.width, 0);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SkinManagerTest, ALoneCarriageReturnEndsALine)
{
    // The attribute value spans a "\r" line end, read as one "\n".
    SkinManager& skin = Load("<CLIENTSKIN>\r<W title=\"a\rb\" width=\"4\"/>\r\n</CLIENTSKIN>");
    SkinWindowDesc desc;
    desc.name = L"W";
    skin.GetWindowDesc(desc);
    // width comes after the line break, so reading 4 shows that parsing went on past it.
    EXPECT_EQ(desc.width, 4);
    EXPECT_NE(desc.title.find(L'b'), CString::npos);
    EXPECT_EQ(desc.title.find(L'\r'), CString::npos);
}

TEST_F(SkinManagerTest, AMalformedTailKeepsWhatCameBeforeIt)
{
    // The text breaks off inside an attribute. MAINWND was complete by then, so it and its button
    // must survive; what becomes of GAMEWND is left open.
    SkinManager& skin = Load(Doc(R"(<MAINWND width="5"><BTN name="a"/></MAINWND><GAMEWND width="7"><BTN name=)"));
    SkinWindowDesc desc;
    desc.name = L"MAINWND";
    skin.GetWindowDesc(desc);
    EXPECT_EQ(desc.width, 5);
    std::vector<SkinButtonDesc> buttons;
    skin.GetButtons(L"MAINWND", buttons);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].name, L"a");
}

TEST_F(SkinManagerTest, TheDocumentEndsAtItsFirstNulEvenInsideACharacter)
{
    // A UTF-8 lead byte just before the NUL: what follows the NUL is not skin.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><S><W title=\"x\xE7" + std::string(1, '\0') +
                            "ZZ\" width=\"77\"/></S>";
    // 0xE7 opens a three-byte character, so a decoder that took the next two bytes with it would
    // step over the NUL and reach the width of 77. The NUL is added as a string of length 1,
    // because one inside the literal would end the conversion from const char*.
    SkinManager& skin = Load(xml);
    SkinWindowDesc desc;
    desc.name = L"W";
    skin.GetWindowDesc(desc);
    EXPECT_EQ(desc.width, 0);
    EXPECT_EQ(desc.title.find(L'Z'), CString::npos);
}

TEST_F(SkinManagerTest, EdgesBeyondTheCoordinateRangeStayAtItsEnd)
{
    // Edge sums stop at the 32-bit limits instead of wrapping. The right edge of the RECT would be
    // 4294967294 and becomes 2147483647; its bottom would lie 5 below the minimum and stays at it.
    // For the TEXT, 4000000000 is capped likewise, while 1 + 2 = 3 passes unchanged.
    SkinManager& skin = Load(Doc("<W><RECT name=\"r\" left=\"2147483647\" top=\"-2147483648\" width=\"2147483647\""
                                 " height=\"-5\"/><TEXT left=\"2000000000\" width=\"2000000000\" top=\"1\" height=\"2\"/></W>"));
    std::vector<SkinRectDesc> rects;
    skin.GetRects(L"W", rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].bounds, (RECT {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}));
    std::vector<SkinTextDesc> texts;
    skin.GetTexts(L"W", texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].bounds, (RECT {2000000000, 1, INT32_MAX, 3}));
}
