#include <gtest/gtest.h>

#include <vector>

#include "framework/draw/AlphaShape.h"

namespace {

// A picture of w x h with the given alpha per pixel (row-major), padded rows.
struct Picture {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h, std::initializer_list<std::uint8_t> alpha)
        : width(w), height(h), stride(w * 4 + 8), bytes(std::size_t(stride * h), 0x77)
    {
        auto a = alpha.begin();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bytes[std::size_t(y * stride + x * 4 + 3)] = *a++;
    }
    std::vector<RECT> Runs() const { return orv::OpaqueRuns(bytes.data(), width, height, stride); }
};

TEST(AlphaShape, RunsCoverThePixelsAtLeastHalfOpaque)
{
    Picture p(5, 3, {
                        0,   255, 255, 0,   200,  //
                        127, 128, 0,   0,   0,    //
                        255, 255, 255, 255, 255,  //
                    });
    EXPECT_EQ(p.Runs(), (std::vector<RECT>{{1, 0, 3, 1}, {4, 0, 5, 1}, {1, 1, 2, 2}, {0, 2, 5, 3}}));
}

TEST(AlphaShape, AClearOrEmptyPictureHasNoRuns)
{
    EXPECT_TRUE(Picture(3, 2, {0, 10, 127, 0, 0, 1}).Runs().empty());
    EXPECT_TRUE(orv::OpaqueRuns(nullptr, 4, 4, 16).empty());
    std::vector<std::uint8_t> row(16, 255);
    // A stride shorter than a row is refused rather than read past.
    EXPECT_TRUE(orv::OpaqueRuns(row.data(), 4, 1, 12).empty());
    EXPECT_EQ(orv::OpaqueRuns(row.data(), 4, 1, 16), (std::vector<RECT>{{0, 0, 4, 1}}));
}

} // namespace

// Rows of a picture changed: the runs brought up to date from those rows
// alone are the runs of the whole new picture, and only a changed outline
// counts as a change.
TEST(AlphaShape, RunsUpdatedFromTheChangedRowsAreThoseOfTheNewPicture)
{
    struct Case {
        const char* name;
        int fromRow, toRow;
        std::vector<std::pair<int, std::uint8_t>> alphas;  // (pixel index, new alpha)
        bool changed;
    };
    const std::vector<Case> cases = {
        {"a hole in a middle row", 1, 2, {{6, 0}}, true},
        {"the first row filled", 0, 1, {{0, 255}, {3, 255}}, true},
        {"the last row cleared", 3, 4, {{15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}}, true},
        {"a row without runs gains one", 2, 3, {{12, 200}}, true},
        {"two rows, one of them the same", 1, 3, {{11, 255}}, true},
        {"alpha moves but stays on its side", 1, 2, {{5, 130}, {6, 140}}, false},
        {"an empty range", 2, 2, {}, false},
        {"a range past the picture", 4, 9, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(5, 4, {
                            0,   255, 255, 0,   200,  //
                            255, 255, 255, 0,   0,    //
                            0,   0,   0,   0,   0,    //
                            255, 255, 255, 255, 255,  //
                        });
        std::vector<RECT> runs = p.Runs();
        for (const auto& [index, alpha] : c.alphas)
            p.bytes[std::size_t((index / p.width) * p.stride + (index % p.width) * 4 + 3)] = alpha;
        EXPECT_EQ(orv::UpdateOpaqueRuns(runs, p.bytes.data(), p.width, p.height, p.stride, c.fromRow, c.toRow), c.changed);
        EXPECT_EQ(runs, p.Runs());
    }
}
