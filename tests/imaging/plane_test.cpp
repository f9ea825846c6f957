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
