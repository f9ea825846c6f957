#include <gtest/gtest.h>

#include "imaging/plane.h"

using namespace taviron;

TEST(Imaging_Plane, WorkingValueByteOrder) {
    Plane p(4, 2);
    p.setValue(1, 1, 0x123456);
    EXPECT_EQ(p.at(1, 1, 0), 0x12);
    EXPECT_EQ(p.at(1, 1, 1), 0x34);
    EXPECT_EQ(p.at(1, 1, 2), 0x56);
    EXPECT_EQ(p.value(1, 1), 0x123456u);
    p.setValue(0, 0, 0x1000000 + 7); // only 24 bits are kept
    EXPECT_EQ(p.value(0, 0), 7u);
}

TEST(Imaging_Plane, RowsArePaddedToFourBytes) {
    Plane p(5, 3);
    EXPECT_EQ(p.stride(), 16u);
    EXPECT_EQ(p.byteSize(), 48u);
}

// Small planes live in calloc blocks, camera-sized ones in mappings: both must behave the same.
class Imaging_PlaneStorage : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Imaging_PlaneStorage, NewPlanesAreZeroAndReusedStorageIsCleared) {
    const auto [w, h] = GetParam();
    Plane p(w, h);
    for (int y = 0; y < h; y += h / 2)
        for (int x = 0; x < w; x += w / 3)
            ASSERT_EQ(p.value(x, y), 0u) << x << "," << y;
    p.fill(7);
    const uint8_t* storage = p.data();
    p.resize(w, h); // same size: the same storage, cleared
    EXPECT_EQ(p.data(), storage);
    EXPECT_EQ(p, Plane(w, h));
    p.fill(9);
    p.resizeForOverwrite(w, h); // same size: the same storage, content kept
    EXPECT_EQ(p.data(), storage);
    EXPECT_EQ(p.at(w - 1, h - 1, 2), 9);
}

TEST_P(Imaging_PlaneStorage, CopiesAreDeepAndMovedFromPlanesAreEmpty) {
    const auto [w, h] = GetParam();
    Plane a(w, h);
    a.setValue(w - 1, h - 1, 0xABCDEF);
    Plane b = a;
    ASSERT_EQ(b, a);
    b.setValue(0, 0, 1);
    EXPECT_EQ(a.value(0, 0), 0u);
    EXPECT_NE(b, a);

    Plane c = std::move(b);
    EXPECT_EQ(c.value(w - 1, h - 1), 0xABCDEFu);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.byteSize(), 0u);
    EXPECT_EQ(b.stride(), 0u);
    Plane d(2, 2);
    d = std::move(c);
    EXPECT_EQ(d.width(), w);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.byteSize(), 0u);
    // A moved-from plane is usable again.
    c.resize(3, 1);
    EXPECT_EQ(c.byteSize(), 12u);

    Plane e(1, 1);
    e.assign(a); // a larger plane into small storage
    EXPECT_EQ(e, a);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Imaging_PlaneStorage,
                         ::testing::Values(std::pair{5, 3}, std::pair{ImWidth, ImHeight}));
