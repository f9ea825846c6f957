#include <gtest/gtest.h>

#include "imaging/filters.h"

using namespace taviron;

namespace {

Plane constantPlane(int w, int h, uint8_t v) {
    Plane p(w, h);
    p.fill(v);
    return p;
}

} // namespace

TEST(Imaging_Filters, SmoothKeepsConstantPlane) {
    Plane a = constantPlane(7, 5, 100), b;
    Smooth(a, b);
    EXPECT_EQ(a, b);
}

TEST(Imaging_Filters, SmoothSpreadsSinglePixelAndKeepsBorder) {
    Plane a(5, 5), b(5, 5);
    b.fill(9); // the border of the destination keeps what it held
    a.setGrey(2, 2, 200);
    Smooth(a, b);
    EXPECT_EQ(b.grey(2, 2), 80);  // 0.4 * 200
    EXPECT_EQ(b.grey(1, 2), 20);  // 0.1 * 200
    EXPECT_EQ(b.grey(3, 1), 10);  // 0.05 * 200
    EXPECT_EQ(b.grey(0, 0), 9);
    EXPECT_EQ(b.grey(4, 2), 9);
}
