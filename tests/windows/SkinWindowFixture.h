#pragma once
// Shared set-up of the skinned-window tests: a clean headless desktop, the
// skin store on a document of the test's own (or the built-in one), PNG
// fixtures of one colour, and a reader of presented pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/system/Resources.h"
#include "framework/shell/TrayIcon.h"
#include "framework/sim/CSimTray.h"
#include "framework/sim/Sim.h"
#include "framework/sim/SimShell.h"
#include "skin/SkinManager.h"
#include "tests/framework/draw/PngFixture.h"

namespace skintest {

// 0xAARRGGBB, as the headless desktop reports presented pixels.
constexpr std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
constexpr std::uint32_t kRed = Argb(255, 255, 0, 0);
constexpr std::uint32_t kGreen = Argb(255, 0, 255, 0);
constexpr std::uint32_t kBlue = Argb(255, 0, 0, 255);

// A PNG of one opaque colour (0xRRGGBB).
inline std::vector<unsigned char> SolidPng(int width, int height, std::uint32_t rgb)
{
    return testpng::MakeBgra(width, height, [rgb](int, int) {
        return testpng::Bgra{std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16), 255};
    });
}

inline void RegisterSolidPng(int id, int width, int height, std::uint32_t rgb)
{
    orv::RegisterResource("PNG", id, SolidPng(width, height, rgb));
}

// A skin document around the given elements.
inline std::string SkinDoc(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CLIENTSKIN version=\"1\">\n"
           "<FONT name=\"f\" size=\"12\" style=\"0\" family=\"sans-serif\"/>\n" +
           body + "\n</CLIENTSKIN>\n";
}

// A tray whose host shows an icon of the program: the player's "hide" then
// takes a window into the tray rather than down to the task bar.
struct ShownTrayIcon {
    explicit ShownTrayIcon(HWND owner)
    {
        data.hWnd = owner;
        data.uID = 1;
        Shell_NotifyIconW(NIM_ADD, &data);
    }
    ~ShownTrayIcon() { Shell_NotifyIconW(NIM_DELETE, &data); }
    orv::CSimTray tray;
    NOTIFYICONDATAW data;
};

class SkinWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Reset();
        orv::ResetResourceOverrides();
        SkinManager::ResetInstanceForTesting();
        sim::InstallUrlRecorder();
    }
    void TearDown() override
    {
        sim::Reset();
        SkinManager::ResetInstanceForTesting();
        orv::ResetResourceOverrides();
        sim::ClearOpenedUrls();
    }

    // Makes the skin store read this document from now on.
    static void UseSkin(const std::string& body)
    {
        orv::RegisterResource("XML", 401, SkinDoc(body));
        SkinManager::ResetInstanceForTesting();
    }

    static std::uint32_t Pixel(HWND hwnd, int x, int y) { return sim::GetPresentedPixel(hwnd, x, y); }
};

} // namespace skintest
