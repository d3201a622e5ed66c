/*
 * Checks the tray icon calls against a simulated tray, from adding an icon to removing it. Tests
 * fill a notify structure, pass it to Shell_NotifyIconW and read the resulting state back from the
 * simulated tray; clicks and menu choices are then triggered there and collected from the
 * process-wide message queue. An icon is known by its owner window and id together, so a test has
 * to delete it before adding the same pair again. The last tests look at the icon images
 * themselves, loaded from PNG resources or generated.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "framework/core/MessageQueue.h"
#include "framework/system/Resources.h"
#include "framework/shell/TrayIcon.h"
#include "framework/sim/CSimTray.h"

using namespace orv;

namespace {

// WM_USER is 0x0400, so this is 0x0464, the number the click test expects literally.
constexpr UINT kTrayNotify = WM_USER + 100;
constexpr UINT kTrayId = 200;
const HWND kFrame = reinterpret_cast<HWND>(std::intptr_t(0x1000));

// Takes messages in queue order until none is left, so a second call returns only what was posted
// in between.
std::vector<MSG> DrainMessages()
{
    std::vector<MSG> messages;
    MSG msg;
    while (CMessageQueue::Instance().TryPop(msg)) messages.push_back(msg);
    return messages;
}

// One PNG of `size` x `size` pixels, all of the given straight RGBA colour.
std::vector<unsigned char> MakePng(int size, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // The braces zero the structure, which libpng requires before the first call.
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels;
    for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {r, g, b, a});
    png_alloc_size_t bytes = 0;
    // This call only measures; the one after it writes into a buffer of that size.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr));
    std::vector<unsigned char> png(bytes);
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &bytes, 0, pixels.data(), 0, nullptr));
    png.resize(bytes);
    return png;
}

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override { CMessageQueue::Instance().Clear(); }
    void TearDown() override
    {
        // Destroys each handle still listed, so a test that destroys an icon itself must take it
        // off the list first.
        for (HICON icon : m_icons) DestroyIcon(icon);
        CMessageQueue::Instance().Clear();
        ResetResourceOverrides();
    }

    // The frame's icon: callback message, icon 128 and the tip.
    NOTIFYICONDATAW FrameIcon(const CString& tip = L"Orvessa Ver 1.0.0.1")
    {
        NOTIFYICONDATAW nid;
        nid.hWnd = kFrame;
        nid.uID = kTrayId;
        nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        nid.uCallbackMessage = kTrayNotify;
        nid.hIcon = LoadIconW(128);
        // Listed at once, because TearDown also runs after a failed ASSERT and then still frees
        // the icon.
        m_icons.push_back(nid.hIcon);
        SetNotifyIconTip(nid, tip);
        return nid;
    }

    // A new simulated tray for each test, since the fixture is built anew; no icon carries over.
    CSimTray m_tray;
    std::vector<HICON> m_icons;
};

} // namespace

TEST_F(TrayIconTest, TipIsCutToTheCharactersTheFieldHolds)
{
    struct Case { std::size_t length; std::size_t shown; };
    // The field has room for 127 characters and the terminator: 127 pass whole, while 128 and 300
    // are both cut to 127.
    const Case cases[] = {{0, 0}, {20, 20}, {126, 126}, {127, 127}, {128, 127}, {300, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CString tip;
        // The letters run from a to z and start over, so a tip cut or shifted at the wrong place
        // does not compare equal.
        for (std::size_t i = 0; i < c.length; ++i) tip += wchar_t(L'a' + i % 26);
        NOTIFYICONDATAW nid = FrameIcon(tip);
        // Reading the field as a C string stops at the first terminator, so a missing one would
        // make the text too long.
        EXPECT_EQ(CString(nid.szTip), tip.substr(0, c.shown)); // terminated inside the field
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
        ASSERT_NE(m_tray.Icon(kFrame, kTrayId), nullptr);
        EXPECT_EQ(m_tray.Icon(kFrame, kTrayId)->tip, tip.substr(0, c.shown));
        // Each round uses the same owner and id, so the next NIM_ADD would be refused if this icon
        // stayed.
        EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    }
}

TEST_F(TrayIconTest, UnterminatedTipFieldIsReadWithinItsBounds)
{
    NOTIFYICONDATAW nid = FrameIcon();
    // Overwrites the whole array including the terminator; the reader has to stop by itself and
    // yields 127 characters.
    std::fill(std::begin(nid.szTip), std::end(nid.szTip), L'x');
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_EQ(m_tray.Icon(kFrame, kTrayId)->tip, CString(127, L'x'));
    Shell_NotifyIconW(NIM_DELETE, &nid);
}

TEST_F(TrayIconTest, VietnameseTipKeepsItsLetters)
{
    NOTIFYICONDATAW nid = FrameIcon(L"Trò chơi Ver 1.0.0.1");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_EQ(m_tray.Icon(kFrame, kTrayId)->tip, L"Trò chơi Ver 1.0.0.1");
    Shell_NotifyIconW(NIM_DELETE, &nid);
}

TEST_F(TrayIconTest, ClicksReachTheOwnerAsTheCallbackMessage)
{
    NOTIFYICONDATAW nid = FrameIcon();
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_TRUE(m_tray.LeftClick(kFrame, kTrayId));
    EXPECT_TRUE(m_tray.RightClick(kFrame, kTrayId));
    const auto messages = DrainMessages();
    ASSERT_EQ(messages.size(), 2u);
    const UINT expected[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(messages[i].hwnd, kFrame);
        // Written as a number rather than kTrayNotify, so the test also pins the value 0x0400 +
        // 100.
        EXPECT_EQ(messages[i].message, 0x0464u);
        // The callback carries the icon id in wParam and the mouse message in lParam.
        EXPECT_EQ(messages[i].wParam, WPARAM(kTrayId));
        EXPECT_EQ(messages[i].lParam, LPARAM(expected[i]));
    }
    Shell_NotifyIconW(NIM_DELETE, &nid);
}

TEST_F(TrayIconTest, RemovedIconDeliversNothing)
{
    NOTIFYICONDATAW nid = FrameIcon();
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(m_tray.IsVisible(kFrame, kTrayId));
    EXPECT_FALSE(m_tray.LeftClick(kFrame, kTrayId));
    // The posting functions also look for the icon: once it is gone they return false and queue
    // nothing.
    EXPECT_FALSE(PostTrayEvent(kFrame, kTrayId, WM_LBUTTONDOWN));
    EXPECT_FALSE(PostTrayCommand(kFrame, kTrayId, ID_APP_EXIT));
    EXPECT_TRUE(DrainMessages().empty());
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid));
}

TEST_F(TrayIconTest, IconWithoutCallbackMessageStaysQuiet)
{
    NOTIFYICONDATAW nid = FrameIcon();
    // The structure still holds a callback number, but without NIF_MESSAGE it does not count.
    nid.uFlags = NIF_ICON | NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_FALSE(m_tray.LeftClick(kFrame, kTrayId));
    EXPECT_TRUE(DrainMessages().empty());
    Shell_NotifyIconW(NIM_DELETE, &nid);
}

TEST_F(TrayIconTest, ShellCallsFollowTheIconsLifetime)
{
    NOTIFYICONDATAW nid = FrameIcon(L"first");
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid)); // not added yet
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid)); // already there
    EXPECT_EQ(m_tray.IconCount(), 1u);

    NOTIFYICONDATAW tipOnly;
    tipOnly.hWnd = kFrame;
    tipOnly.uID = kTrayId;
    // With only NIF_TIP set, the modify call may change the tip and must leave the icon and
    // callback from NIM_ADD alone.
    tipOnly.uFlags = NIF_TIP;
    SetNotifyIconTip(tipOnly, L"second");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tipOnly));
    const TrayIconState* shown = m_tray.Icon(kFrame, kTrayId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tip, L"second");
    EXPECT_EQ(shown->callbackMessage, kTrayNotify); // fields without their flag stay
    EXPECT_NE(shown->icon, nullptr);

    NOTIFYICONDATAW other = FrameIcon();
    // The same window with another id is a second icon, not a duplicate of the first.
    other.uID = kTrayId + 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &other));
    EXPECT_EQ(m_tray.IconCount(), 2u);
    Shell_NotifyIconW(NIM_DELETE, &other);
    Shell_NotifyIconW(NIM_DELETE, &nid);
    EXPECT_EQ(m_tray.IconCount(), 0u);

    NOTIFYICONDATAW noOwner = FrameIcon();
    noOwner.hWnd = nullptr;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &noOwner));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
}

TEST_F(TrayIconTest, DesktopWithoutTrayRefusesTheIconQuietly)
{
    // The simulated desktop now has no tray, so adding, deleting and posting all have to fail
    // without leaving an icon behind.
    m_tray.SetAvailable(false);
    NOTIFYICONDATAW nid = FrameIcon();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_EQ(m_tray.IconCount(), 0u);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(PostTrayEvent(kFrame, kTrayId, WM_LBUTTONDOWN));
}

TEST_F(TrayIconTest, WithoutBackEndThereIsNoIcon)
{
    // The call hands back the host that was installed; it is put back at the end so that the
    // fixture is torn down with the host it started with.
    ITrayHost* previous = SetTrayHost(nullptr);
    NOTIFYICONDATAW nid = FrameIcon();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 201, L"x");
    // With no host to show the popup, the result is the same 0 as for a dismissed menu.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, kFrame), 0);
    SetTrayHost(previous);
}

TEST_F(TrayIconTest, IconIsCopiedSoTheCallerMayDestroyIt)
{
    NOTIFYICONDATAW nid = FrameIcon();
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    // Counted before DestroyIcon, because the handle must not be used afterwards.
    const std::size_t frames = CIcon::FromHandle(nid.hIcon)->Frames().size();
    EXPECT_TRUE(DestroyIcon(nid.hIcon));
    // The handle is already destroyed; left in the list, TearDown would destroy it a second time.
    m_icons.clear();
    ASSERT_NE(m_tray.Icon(kFrame, kTrayId)->icon, nullptr);
    EXPECT_EQ(m_tray.Icon(kFrame, kTrayId)->icon->Frames().size(), frames);
    Shell_NotifyIconW(NIM_DELETE, &nid);
}

TEST_F(TrayIconTest, DesktopDrawnMenuDeliversTheChosenCommand)
{
    NOTIFYICONDATAW nid = FrameIcon();
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    ASSERT_TRUE(SetNotifyIconMenu(kFrame, kTrayId, *menu.GetSubMenu(0)));
    ASSERT_EQ(m_tray.Icon(kFrame, kTrayId)->menu.size(), 3u);

    EXPECT_TRUE(m_tray.ChooseMenuItem(kFrame, kTrayId, 201));
    EXPECT_TRUE(m_tray.ChooseMenuItem(kFrame, kTrayId, ID_APP_EXIT));
    // A refused choice must not post either, which is why only two messages are expected below.
    EXPECT_FALSE(m_tray.ChooseMenuItem(kFrame, kTrayId, 999)); // not in the menu
    const auto messages = DrainMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_COMMAND);
    EXPECT_EQ(messages[0].wParam, 201u);
    EXPECT_EQ(messages[1].message, WM_COMMAND);
    EXPECT_EQ(messages[1].wParam, WPARAM(ID_APP_EXIT));
    // A WM_COMMAND from a menu has lParam 0; one from a control carries the control's handle
    // there.
    EXPECT_EQ(messages[1].lParam, 0);
    Shell_NotifyIconW(NIM_DELETE, &nid);
    // The menu belongs to an icon, so it cannot be attached once the icon is deleted.
    EXPECT_FALSE(SetNotifyIconMenu(kFrame, kTrayId, *menu.GetSubMenu(0)));
}

TEST_F(TrayIconTest, IconCarriesEverySizeOfTheResource)
{
    // An icon id of its own, so that the build's icon 128 does not mix in.
    RegisterResource("ICON32", 777, MakePng(32, 0x10, 0x20, 0x30, 0x80));
    RegisterResource("ICON16", 777, MakePng(16, 0xFF, 0x00, 0x00, 0xFF));
    // Broken data for one size must not cost the icon its other sizes.
    RegisterResource("ICON48", 777, std::string("not a png"));
    HICON handle = LoadIconW(777);
    m_icons.push_back(handle);
    const CIcon* icon = CIcon::FromHandle(handle);
    ASSERT_FALSE(icon->IsGenerated());
    ASSERT_EQ(icon->Frames().size(), 2u); // the broken one is left out
    // The frames come in order of width, although the 32 pixel image was registered first.
    EXPECT_EQ(icon->Frames()[0].width, 16);
    EXPECT_EQ(icon->Frames()[1].width, 32);
    EXPECT_EQ(icon->BestFrame(16)->width, 16);
    // No frame is 24 wide, so the next larger one is taken; for 64 there is none larger and the
    // widest, 32, has to do.
    EXPECT_EQ(icon->BestFrame(24)->width, 32);
    EXPECT_EQ(icon->BestFrame(64)->width, 32);
    // Straight alpha, bytes A R G B.
    const auto& px = icon->Frames()[1].argb;
    ASSERT_EQ(px.size(), 32u * 32u * 4u);
    // The RGBA source 10 20 30 80 is stored as 80 10 20 30. Premultiplied colour would show here
    // as about half of each value, 0x08 instead of 0x10.
    EXPECT_EQ(px[0], 0x80);
    EXPECT_EQ(px[1], 0x10);
    EXPECT_EQ(px[2], 0x20);
    EXPECT_EQ(px[3], 0x30);
}

TEST_F(TrayIconTest, MissingIconResourceGetsAGeneratedIcon)
{
    HICON handle = LoadIconW(4321);
    m_icons.push_back(handle);
    const CIcon* icon = CIcon::FromHandle(handle);
    ASSERT_TRUE(icon->IsGenerated());
    ASSERT_GE(icon->Frames().size(), 3u);
    for (const IconFrame& frame : icon->Frames()) {
        SCOPED_TRACE(frame.width);
        ASSERT_EQ(frame.argb.size(), std::size_t(frame.width) * frame.height * 4);
        // Byte offset of the middle pixel, whose first byte is its alpha: in a 16 x 16 frame (8 *
        // 16 + 8) * 4 = 544.
        const std::size_t centre = (std::size_t(frame.height / 2) * frame.width + frame.width / 2) * 4;
        EXPECT_EQ(frame.argb[0], 0);        // corner: transparent
        EXPECT_EQ(frame.argb[centre], 255); // centre: opaque
    }
    EXPECT_FALSE(DestroyIcon(nullptr));
}
