#include <gtest/gtest.h>

#include "framework/window/DragGeometry.h"

using orv::DragRect;

namespace {

// The game window's case: 1250 x 690 at the least, on a 1920 x 1040 work area.
constexpr SIZE kMin{1250, 690};
constexpr SIZE kMax{100000, 100000};
constexpr RECT kWork{0, 0, 1920, 1040};
constexpr RECT kStart{300, 200, 1700, 1000};

struct Case {
    const char* what;
    int edge;
    POINT travel;
    RECT expected;
};

TEST(DragGeometry, OnlyTheDraggedEdgesMoveWithinTheLimits)
{
    const Case cases[] = {
        {"right edge out", int(WMSZ_RIGHT), {100, 50}, {300, 200, 1800, 1000}},
        {"left edge out", int(WMSZ_LEFT), {-100, 0}, {200, 200, 1700, 1000}},
        // Past the minimum the left edge stops; the right edge stays put.
        {"left edge past the minimum", int(WMSZ_LEFT), {400, 0}, {450, 200, 1700, 1000}},
        {"top edge past the minimum", int(WMSZ_TOP), {0, 500}, {300, 310, 1700, 1000}},
        {"right edge past the minimum", int(WMSZ_RIGHT), {-900, 0}, {300, 200, 1550, 1000}},
        {"bottom edge past the minimum", int(WMSZ_BOTTOM), {0, -900}, {300, 200, 1700, 890}},
        {"top-left corner inwards", int(WMSZ_TOPLEFT), {1000, 1000}, {450, 310, 1700, 1000}},
        {"bottom-right corner inwards", int(WMSZ_BOTTOMRIGHT), {-1000, -1000}, {300, 200, 1550, 890}},
        {"top-right corner: its two edges", int(WMSZ_TOPRIGHT), {50, -50}, {300, 150, 1750, 1000}},
        {"bottom-left corner: its two edges", int(WMSZ_BOTTOMLEFT), {-50, 20}, {250, 200, 1700, 1020}},
        // Edges stop at the work area's sides.
        {"left edge off the work area", int(WMSZ_LEFT), {-900, 0}, {0, 200, 1700, 1000}},
        {"bottom edge off the work area", int(WMSZ_BOTTOM), {0, 300}, {300, 200, 1700, 1040}},
        {"top edge off the work area", int(WMSZ_TOP), {0, -400}, {300, 0, 1700, 1000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragRect(kStart, c.edge, c.travel, kMin, kMax, kWork), c.expected) << c.what;
}

TEST(DragGeometry, TheMaximumTrackingSizeStopsAnEdgeToo)
{
    EXPECT_EQ(DragRect({100, 100, 400, 300}, int(WMSZ_LEFT), {-500, 0}, {100, 100}, {350, 250}, kWork),
              (RECT{50, 100, 400, 300}));
    EXPECT_EQ(DragRect({100, 100, 400, 300}, int(WMSZ_BOTTOMRIGHT), {500, 500}, {100, 100}, {350, 250}, kWork),
              (RECT{100, 100, 450, 350}));
}

TEST(DragGeometry, AMoveKeepsTheSizeAndStaysOnTheWorkArea)
{
    EXPECT_EQ(DragRect(kStart, 0, {-50, 20}, kMin, kMax, kWork), (RECT{250, 220, 1650, 1020}));
    // Pushed against a side, it slides along it; the size never changes.
    EXPECT_EQ(DragRect(kStart, 0, {-400, -300}, kMin, kMax, kWork), (RECT{0, 0, 1400, 800}));
    EXPECT_EQ(DragRect(kStart, 0, {900, 900}, kMin, kMax, kWork), (RECT{520, 240, 1920, 1040}));
    // A window wider than the work area keeps its left edge on it.
    EXPECT_EQ(DragRect({0, 0, 2000, 500}, 0, {-30, 10}, kMin, kMax, kWork), (RECT{0, 10, 2000, 510}));
    // A work area that starts below a panel.
    EXPECT_EQ(DragRect(kStart, 0, {0, -500}, kMin, kMax, RECT{0, 40, 1920, 1080}), (RECT{300, 40, 1700, 840}));
}

TEST(DragGeometry, WithoutAWorkAreaOnlyTheSizeIsLimited)
{
    EXPECT_EQ(DragRect(kStart, 0, {-400, -300}, kMin, kMax, RECT{}), (RECT{-100, -100, 1300, 700}));
    EXPECT_EQ(DragRect(kStart, int(WMSZ_LEFT), {-500, 0}, kMin, kMax, RECT{}), (RECT{-200, 200, 1700, 1000}));
    EXPECT_EQ(DragRect(kStart, int(WMSZ_LEFT), {500, 0}, kMin, kMax, RECT{}), (RECT{450, 200, 1700, 1000}));
}

TEST(DragGeometry, TheMinimumWinsOverAWorkAreaTooSmallForIt)
{
    // The right edge cannot go below left + minimum even when the work area ends before.
    EXPECT_EQ(DragRect({800, 0, 2100, 700}, int(WMSZ_RIGHT), {-100, 0}, kMin, kMax, kWork),
              (RECT{800, 0, 2050, 700}));
}

} // namespace
