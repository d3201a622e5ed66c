/*
 * Checks menus loaded from resources or built in code, and what a popup does with the user's
 * choice. The simulated tray stands in for the user: a test scripts an answer, opens the popup,
 * then reads back what the tray was shown. A choice comes out either as the return value or as a
 * WM_COMMAND in the shared message queue, so the fixture empties that queue around each test.
 */
#include <gtest/gtest.h>

#include "framework/shell/CMenu.h"
#include "framework/core/MessageQueue.h"
#include "framework/system/Resources.h"
#include "framework/sim/CSimTray.h"

using namespace orv;

namespace {

// A made-up handle that the tests only pass on and compare.
const HWND kFrame = reinterpret_cast<HWND>(std::intptr_t(0x2000));

class CMenuTest : public ::testing::Test {
protected:
    // The queue is one instance for the whole process, so messages left by an earlier test would
    // upset the checks for an empty queue.
    void SetUp() override { CMessageQueue::Instance().Clear(); }
    void TearDown() override
    {
        CMessageQueue::Instance().Clear();
        // Resources registered by a test would otherwise still be there for the next one.
        ResetResourceOverrides();
    }
    CSimTray m_tray;
};

} // namespace

TEST_F(CMenuTest, TrayMenuResourceHasShowSeparatorAndExit)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    // The loaded menu is only a holder: its single entry is the popup, and the real items sit one
    // level down.
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    EXPECT_EQ(menu.GetMenuString(0), L"tray");
    CMenu* tray = menu.GetSubMenu(0);
    ASSERT_NE(tray, nullptr);
    ASSERT_EQ(tray->GetMenuItemCount(), 3);
    EXPECT_EQ(tray->GetMenuItemID(0), 201u);
    EXPECT_EQ(tray->GetMenuString(0), L"Hiển thị giao diện chính");
    EXPECT_EQ(tray->GetMenuItemID(1), 0u);
    EXPECT_EQ(tray->GetMenuItemID(2), ID_APP_EXIT);
    EXPECT_EQ(tray->GetMenuString(2), L"Thoát");
    const std::vector<PopupMenuItem> expected = {
        {201, L"Hiển thị giao diện chính", false, false}, {0, L"", true, false}, {ID_APP_EXIT, L"Thoát", false, false}};
    EXPECT_EQ(tray->GetPopupItems(), expected);
}

TEST_F(CMenuTest, PopupReturnsTheChosenCommandOrZero)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    CMenu* tray = menu.GetSubMenu(0);
    struct Case { const char* what; bool scripted; UINT answer; BOOL returned; };
    const Case cases[] = {
        {"show", true, 201, 201},
        {"exit", true, ID_APP_EXIT, BOOL(ID_APP_EXIT)},
        {"dismissed", false, 0, 0},
        {"not an item of the menu", true, 4242, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dismissed case scripts nothing, so it also shows that the answer of the round before
        // was used up; otherwise ID_APP_EXIT would come back again.
        if (c.scripted) m_tray.ScriptMenuAnswer(c.answer);
        // With TPM_RETURNCMD the BOOL carries the command id, and 0 stands for no choice.
        EXPECT_EQ(tray->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 50, kFrame), c.returned);
        EXPECT_EQ(m_tray.LastPopupItems().size(), 3u);
        EXPECT_EQ(m_tray.LastPopupPoint(), (POINT{40, 50}));
        EXPECT_EQ(m_tray.LastPopupOwner(), kFrame);
    }
    EXPECT_EQ(m_tray.PopupCount(), 4);
    EXPECT_TRUE(CMessageQueue::Instance().Empty()); // TPM_RETURNCMD posts nothing
}

TEST_F(CMenuTest, PopupWithoutReturnCommandPostsTheCommand)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 201, L"show");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 202, L"off");
    m_tray.ScriptMenuAnswer(201);
    // Without TPM_RETURNCMD the result is no command id; the command itself is read from the queue
    // below.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, kFrame));
    m_tray.ScriptMenuAnswer(202); // grayed: cannot be chosen
    EXPECT_FALSE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, kFrame));
    MSG msg;
    ASSERT_TRUE(CMessageQueue::Instance().TryPop(msg));
    EXPECT_EQ(msg.hwnd, kFrame);
    EXPECT_EQ(msg.message, WM_COMMAND);
    EXPECT_EQ(msg.wParam, 201u);
    // Just one message was queued, so the grayed item posted nothing.
    EXPECT_FALSE(CMessageQueue::Instance().TryPop(msg));
}

TEST_F(CMenuTest, BrokenMenuResourcesAreRefused)
{
    // Each text breaks the format in its own way; 70000, for one, is above 65535, the largest
    // 16-bit command id.
    const char* cases[] = {
        "<MENU><POPUP text=\"a\"><MENUITEM text=\"no id\"/></POPUP></MENU>",
        "<MENU><POPUP text=\"a\"><MENUITEM id=\"70000\" text=\"id too large\"/></POPUP></MENU>",
        "<MENU><POPUP text=\"a\"><BUTTON id=\"1\"/></POPUP></MENU>",
        "<OTHER/>",
        "<MENU><POPUP text=\"a\">",
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        RegisterResource("MENU", 900, std::string(text));
        CMenu menu;
        EXPECT_FALSE(menu.LoadMenu(900));
        EXPECT_FALSE(menu.IsMenu());
        EXPECT_EQ(menu.GetSubMenu(0), nullptr);
    }
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(901));
    // -1 tells a menu that was never loaded from an empty one, which would have 0 items.
    EXPECT_EQ(missing.GetMenuItemCount(), -1);
    EXPECT_FALSE(missing.TrackPopupMenu(TPM_RETURNCMD, 0, 0, kFrame));
}

TEST_F(CMenuTest, ItemsNeedACreatedMenu)
{
    CMenu menu;
    EXPECT_FALSE(menu.AppendMenu(MF_STRING, 1, L"x"));
    // The submenu pointer travels as an integer, and the callee takes ownership even when it
    // refuses the item, so the test must not delete it.
    EXPECT_FALSE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(new CMenu), L"sub")); // freed, not leaked
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_FALSE(menu.CreatePopupMenu());
    EXPECT_TRUE(menu.AppendMenu(MF_SEPARATOR));
    // Position 5 is past the only item; the answer differs from the 0 that a separator gives.
    EXPECT_EQ(menu.GetMenuItemID(5), UINT(-1));
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_FALSE(menu.DestroyMenu());
}
