// Live-frame readouts: the exposure indicator, the focus colours and the focus readout.

#include <gtest/gtest.h>

#include <cmath>

#include "app/live_view.h"

using namespace taviron;

namespace {

// The table pins the boundaries: a count of 100000 still gives Green and 100001 gives Red. With a
// zero count the brightness decides: Red below 20, Yellow from 20 to below 35, Green from 35.
// Counts of 1 and 100000 give Green even at brightness 0 and 10.
TEST(LiveView, ExposureIndicatorTable) {
    struct Case {
        uint32_t ct255;
        double brf;
        ExposureLight light;
    } cases[] = {
        {100000, 10, ExposureLight::Green}, {100001, 50, ExposureLight::Red},
        {0, 19.9, ExposureLight::Red},      {0, 20, ExposureLight::Yellow},
        {0, 34.9, ExposureLight::Yellow},   {0, 35, ExposureLight::Green},
        {1, 0, ExposureLight::Green},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exposureIndicator(c.ct255, c.brf), c.light) << c.ct255 << " " << c.brf;
}

// The bands are closed at their upper end: up to 30 (negative values included) Green, 31 to 60
// YellowGreen, 61 to 100 Yellow, 101 to 150 Orange, above 150 Red.
TEST(LiveView, FocusColourTable) {
    struct Case {
        int v;
        uint32_t rgb;
    } cases[] = {{-50, RgbGreen}, {30, RgbGreen},   {31, RgbYellowGreen}, {60, RgbYellowGreen},
                 {61, RgbYellow}, {100, RgbYellow}, {101, RgbOrange},     {150, RgbOrange},
                 {151, RgbRed},   {5000, RgbRed}};
    for (const auto& c : cases)
        EXPECT_EQ(focusColour(c.v), c.rgb) << c.v;
    EXPECT_EQ(RgbOrange, 0xFF8032u); // RGB(255, 128, 50)
}

// A frame of soft dots (some focus to measure).
Plane stripes() {
    // 120 plus or minus 50 keeps every value within 70..170, so the uint8_t cast never wraps.
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            p.setGrey(x, y, uint8_t(120 + 50 * std::sin(x / 3.0) * std::cos(y / 4.0)));
    return p;
}

TEST(LiveView, FocusReadoutAgainstReferenceAndMaximum) {
    const Plane f = stripes();
    Workbench wb;
    // With no earlier frame, the maximum becomes this frame's sharpness, so varDiff (the distance
    // to the maximum) is 0. Without a reference there is no panel colour. varianz is the sharpness
    // divided by 10 and rounded.
    LiveReadout r = liveFrame(wb, f, false, true, 7);
    const double a = wb.ActSharp;
    ASSERT_GT(a, 0);
    EXPECT_EQ(wb.Maxsharp, a);
    EXPECT_EQ(r.panel0, QStringLiteral("#7"));
    EXPECT_EQ(*r.varianz, QString::number(std::lround(a / 10)));
    EXPECT_EQ(*r.varDiff, QStringLiteral("0"));
    EXPECT_FALSE(r.panelColour);

    // With a reference, v is the loss in tenths of a percent.
    struct Case {
        double lossPermille;
        uint32_t rgb;
    } cases[] = {
        {0, RgbGreen}, {45, RgbYellowGreen}, {80, RgbYellow}, {125, RgbOrange}, {300, RgbRed}};
    for (const auto& c : cases) {
        // The reference is chosen so that the loss (ref - a) / ref, in permille, equals
        // lossPermille. For 45, ref = a * 1000 / 955, the readout is -45 and the colour is
        // YellowGreen (31..60).
        wb.SharpRef = a * 1000 / (1000 - c.lossPermille);
        r = liveFrame(wb, f, false, true, 8);
        EXPECT_EQ(r.panelColour, c.rgb) << c.lossPermille;
        EXPECT_EQ(*r.varianz, QString::number(-int(c.lossPermille))) << c.lossPermille;
        EXPECT_FALSE(r.varDiff);
    }
    // a moving sample leaves the readout alone
    r = liveFrame(wb, f, true, true, 9);
    EXPECT_TRUE(r.grey);
    EXPECT_FALSE(r.varianz);
    EXPECT_FALSE(r.panelColour);
}

} // namespace
