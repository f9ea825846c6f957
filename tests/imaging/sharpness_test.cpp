#include <gtest/gtest.h>

#include "imaging/sharpness.h"

using namespace taviron;

TEST(Imaging_Sharpness, DrawSharpSmoothsInPlace) {
    Plane p(6, 6);
    p.setGrey(2, 2, 100);
    DrawSharp(p);
    EXPECT_EQ(p.grey(2, 2), 40);
    EXPECT_EQ(p.grey(3, 3), 5);
    EXPECT_EQ(p.grey(4, 4), 0);
}
