// Textured screen elements: each element is a cluster of micro dots of its colour; the truth
// keeps the envelope's dot area and reports the share actually printed, which the rendering
// holds.

#include <gtest/gtest.h>

#include <cmath>

#include "synth/synth_render.h"

using namespace taviron;
using namespace taviron::synth;

namespace {

Scene textured(double area, Elements e, double texture, double textureArea) {
    Scene s;
    s.kind = PatternKind::Screen;
    s.material = filmMaterial();
    s.screen.rulingLcm = 60;
    s.screen.angleDeg = 15;
    s.screen.dotArea = area;
    s.screen.elements = e;
    s.screen.texturePeriodUm = texture;
    s.screen.textureArea = textureArea;
    return s;
}

TEST(Synth_Texture, truthAndRenderedShares) {
    struct Case {
        double area;
        Elements e;
        double textureArea, printed;
    };
    // Clear holes of micro dots print more; dark dots of micro dots print less.
    for (const Case c : {Case{70, Elements::Holes, 50, 85}, Case{30, Elements::Dots, 50, 15},
                         Case{30, Elements::Dots, 100, 30}}) {
        SCOPED_TRACE(c.area);
        FrameRenderer r(textured(c.area, c.e, 6, c.textureArea), Camera{});
        const Truth& t = r.truth();
        EXPECT_EQ(t.dotArea, c.area);
        EXPECT_NEAR(t.printedArea, c.printed, 1e-9);
        EXPECT_NEAR(t.darkShare, c.printed, 1e-9); // film ink is dark
        EXPECT_NEAR(t.windowDotArea, c.printed, 2.0);
    }
}

// Inside a textured element its colour comes in separate micro dots: along a line through the
// centre of the element at the image centre the colour changes many times.
TEST(Synth_Texture, elementIsAClusterOfMicroDots) {
    const Pattern plain(textured(30, Elements::Dots, 0, 50));
    const Pattern tex(textured(30, Elements::Dots, 6, 50));
    auto changes = [](const Pattern& p) {
        int n = 0;
        bool last = p.darkDistance(600.5, 512.5) < 0;
        for (double x = 600.5; x <= 680.5; x += 1) {
            const bool dark = p.darkDistance(x, 512.5) < 0;
            n += dark != last;
            last = dark;
        }
        return n;
    };
    EXPECT_EQ(changes(plain), 0); // the dot covers the whole stretch
    EXPECT_GE(changes(tex), 10);
}

} // namespace
