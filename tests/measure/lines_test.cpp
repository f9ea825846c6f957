// Manual line widths (line mode, drags, edge fits) and the weighted light share.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/line_fit.h"
#include "app/value_text.h"
#include "mask_test_util.h"
#include "measure/line_measure.h"

namespace taviron {
namespace {

constexpr uint8_t Light = 210, Dark = 25;

// A light image with a dark band of the given width (pixels), tilted by angleDeg from the
// vertical, through (cx, 512).
void drawBand(Plane& p, double cx, double width, double angleDeg) {
    const double a = angleDeg * M_PI / 180;
    const double nx = std::cos(a), ny = -std::sin(a); // normal of the band
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double s = (x + 0.5 - cx) * nx + (y + 0.5 - 512) * ny;
            p.setGrey(x, y, std::fabs(s) < width / 2 ? Dark : Light);
        }
}

struct LineFixture : ::testing::Test {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;

    void startLineMode(double width, double angleDeg = 0) {
        drawBand(wb->dbmp, 640, width, angleDeg);
        wb->aHist.TH = 128;
        wb->units.Digits = 2;
        StartLineMode(*wb, *ctx, MT_LAMSLINE, nullptr, sink);
    }
    double micronsOf(double px) const { return px * 25400.0 / wb->units.PixelperInch; }
};

using Lines_Drag = LineFixture;

TEST_F(Lines_Drag, acrossTheLineMeasuresTheGapBetweenTheOuterPixels) {
    // Dragging from the light left of the band to the light right of it fits the last light
    // pixel on each side: the segmented width plus one pixel.
    startLineMode(20);
    EXPECT_EQ(wb->MESSTYPE, MT_LAMSLINE);
    EXPECT_EQ(wb->MyMess.aType, MT_LAMSLINE);
    const LineDragResult r = CalcLine(*wb, *ctx, TPoint{670, 500}, TPoint{610, 500}, 1, 500);
    ASSERT_TRUE(r.dotsFound);
    ASSERT_EQ(r.fit.code, LO_X_OF_Y);
    EXPECT_NEAR(double(r.fit.d), 21.0, 1e-9);
    EXPECT_NEAR(wb->MyMess.LineWidth, micronsOf(21), 1e-9);
    EXPECT_EQ(wb->labels.text("LineWidthRes"), SetVal(2, micronsOf(21)));
    EXPECT_EQ(r.widthLabel, "LineWidthRes");
    // p1 is the left end; the circle is centred between the two light regions.
    EXPECT_EQ(r.p1.X, 610);
    EXPECT_EQ(r.centre.X, (630 + 650) / 2);
    // Measured edge pixels are painted red in rbmp, the gap's interior green.
    EXPECT_EQ(wb->rbmp.at(630, 500, 2), 255);
    EXPECT_EQ(wb->rbmp.at(640, 500, 1), 255);
    EXPECT_EQ(wb->rbmp.at(640, 500, 2), 0);
}

TEST_F(Lines_Drag, withinTheLineMeasuresBetweenItsEdgePixels) {
    startLineMode(20);
    const LineDragResult r = CalcLine(*wb, *ctx, TPoint{644, 520}, TPoint{638, 480}, 1, 500);
    ASSERT_EQ(r.fit.code, LO_X_OF_Y);
    EXPECT_NEAR(double(r.fit.d), 19.0, 1e-9);
}

TEST_F(Lines_Drag, tiltedLineKeepsItsPerpendicularWidth) {
    // 20° from the vertical is still fitted as x = m·y + c; the width is measured across the
    // line, not along the row.
    startLineMode(30, 20);
    const LineDragResult r = CalcLine(*wb, *ctx, TPoint{700, 512}, TPoint{580, 512}, 1, 500);
    ASSERT_EQ(r.fit.code, LO_X_OF_Y);
    EXPECT_NEAR(double(r.fit.d), 31.0, 1.0);
    // A band at 60° from the vertical (30° from the rows) is fitted as y = m·x + c.
    startLineMode(30, 60);
    const LineDragResult s = CalcLine(*wb, *ctx, TPoint{700, 512}, TPoint{560, 512}, 1, 500);
    EXPECT_EQ(s.fit.code, LO_Y_OF_X);
}

TEST_F(Lines_Drag, flatLineIsMeasuredAcrossItsEdges) {
    // A drag within a horizontal or nearly horizontal band: a row runs along its edges, so the
    // edges must be taken across the band, not from the two ends of a row (which gave width 0
    // for a horizontal band and widths far too small within a degree or two of it).
    for (const double angle : {90.0, 89.7, 89.0, 85.0, 60.0}) {
        SCOPED_TRACE(angle);
        ctx = std::make_unique<AnalysisContext>();
        startLineMode(20, angle);
        const LineDragResult r = CalcLine(*wb, *ctx, TPoint{640, 512}, TPoint{643, 512}, 1, 500);
        ASSERT_EQ(r.fit.code, LO_Y_OF_X);
        EXPECT_NEAR(double(r.fit.d), 19.0, 0.6);
    }
}

TEST_F(Lines_Drag, segmentsTheWholeImageAfterTheFrequencyPictureShrankRbmp) {
    // The line pattern leaves a 1024 × 1024 picture in rbmp; a band right of column 1024 must
    // still be measured.
    drawBand(wb->dbmp, 1100, 20, 0);
    wb->aHist.TH = 128;
    wb->rbmp.resize(1024, 1024);
    StartLineMode(*wb, *ctx, MT_LAMSLINE, nullptr, sink);
    const LineDragResult r = CalcLine(*wb, *ctx, TPoint{1130, 500}, TPoint{1070, 500}, 1, 500);
    ASSERT_TRUE(r.dotsFound);
    EXPECT_NEAR(double(r.fit.d), 21.0, 1e-9);
}

TEST_F(Lines_Drag, zoomDividesTheViewCoordinates) {
    startLineMode(20);
    // At zoom 3 the view points 1830/1500 and 1890/1500 are the image points 610 and 630.
    const LineDragResult r = CalcLine(*wb, *ctx, TPoint{1890, 1500}, TPoint{1830, 1500}, 3, 500);
    EXPECT_EQ(r.p1.X, 610);
    EXPECT_EQ(r.p2.X, 630);
    EXPECT_EQ(r.p1.Y, 500);
}

TEST_F(Lines_Drag, dragOnAnEdgePixelOrTooFewPointsMeasuresNothing) {
    startLineMode(20);
    wb->MyMess.LineWidth = 7;
    wb->labels.set("LineWidthRes", "old");
    // x = 630 is the first dark pixel: an edge pixel names no dot.
    LineDragResult r = CalcLine(*wb, *ctx, TPoint{630, 500}, TPoint{670, 500}, 1, 500);
    EXPECT_FALSE(r.dotsFound);
    // A circle of 5.9 pixels (300 µm at 1000 pixels per inch) reaches no edge of the band:
    // no line, the width stays, the length is new.
    wb->units.PixelperInch = 1000;
    r = CalcLine(*wb, *ctx, TPoint{610, 500}, TPoint{670, 500}, 1, 300);
    EXPECT_TRUE(r.dotsFound);
    EXPECT_EQ(r.fit.code, LO_NONE);
    EXPECT_EQ(wb->MyMess.LineWidth, 7);
    EXPECT_EQ(wb->labels.text("LineWidthRes"), "old");
    EXPECT_NEAR(wb->MyMess.LineLenght, 300 * 0.001 * 0.5 * 1000 / 10, 1e-12);
}

TEST(Lines_Rendered, dragsAcrossAndWithinALineOfKnownWidth) {
    // A vertical light line of 20 µm on a mask, blurred. Across it the fit runs between the
    // last dark pixels on both sides (the segmented width plus one pixel, 0.59 µm); within it
    // between its own edge pixels (one pixel less).
    synth::Scene s;
    s.kind = synth::PatternKind::SingleLine;
    s.material = synth::lamsMaterial();
    s.lines.widthUm = 20;
    s.lines.angleDeg = 90;
    s.blurSigma = 1.2;
    testing::RenderedImage img = testing::renderAndLoad(s);
    Workbench& wb = *img.wb;
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    StartLineMode(wb, *ctx, MT_LAMSLINE, nullptr, sink);
    const double px = 25400.0 / wb.units.PixelperInch;
    LineDragResult r = CalcLine(wb, *ctx, TPoint{720, 500}, TPoint{560, 500}, 1, 500);
    ASSERT_NE(r.fit.code, LO_NONE);
    EXPECT_GT(wb.MyMess.LineWidth, 20.0);
    EXPECT_LT(wb.MyMess.LineWidth, 20.0 + 1.5 * px);
    r = CalcLine(wb, *ctx, TPoint{642, 540}, TPoint{638, 480}, 1, 500);
    ASSERT_NE(r.fit.code, LO_NONE);
    EXPECT_LT(wb.MyMess.LineWidth, 20.0);
    EXPECT_GT(wb.MyMess.LineWidth, 20.0 - 1.5 * px);
}

TEST(Lines_Length, shortOrUnreadableLengthsBecome300AndSetTheCircle) {
    EXPECT_EQ(lineLengthFromText("200"), 300);
    EXPECT_EQ(lineLengthFromText("abc"), 300);
    EXPECT_EQ(lineLengthFromText("500"), 500);
    EXPECT_EQ(lineLengthFromText("750,5"), 750.5);
    // 500 µm at 43000 pixels per inch: a circle of 423.2 pixels.
    auto wb = std::make_unique<Workbench>();
    auto ctx = std::make_unique<AnalysisContext>();
    drawBand(wb->dbmp, 640, 20, 0);
    wb->aHist.TH = 128;
    NullProgress sink;
    StartLineMode(*wb, *ctx, MT_PLATELINE, nullptr, sink);
    wb->page = PG_PLATE;
    const LineDragResult r = CalcLine(*wb, *ctx, TPoint{670, 500}, TPoint{610, 500}, 1, 500);
    EXPECT_NEAR(r.radius, 423.2, 0.05);
    EXPECT_EQ(r.widthLabel, "FLineWidthRes");
    EXPECT_FALSE(wb->labels.text("FLineWidthRes").empty());
}

TEST(Lines_WProc, weightFallsOffOutsideTheCentralDisc) {
    Plane p(ImWidth, ImHeight);
    EXPECT_EQ(GetWProc(p, 100, 0), 0.0);
    p.fill(255);
    EXPECT_NEAR(GetWProc(p, 100, 0), 1.0, 1e-12);
    // One bright pixel at the centre against one in the corner: the corner pixel at distance
    // √(640² + 512²) weighs 1 / √(r − 450).
    Plane c(ImWidth, ImHeight), k(ImWidth, ImHeight);
    c.setGrey(640, 512, 255);
    k.setGrey(0, 0, 255);
    const double r = std::sqrt(640.0 * 640 + 512.0 * 512);
    EXPECT_NEAR(GetWProc(k, 100, 0) / GetWProc(c, 100, 0), 1 / std::sqrt(r - 450), 1e-9);
    // A pixel at distance 706 (544² + 450² = 706²) weighs 1/16.
    Plane e(ImWidth, ImHeight);
    e.setGrey(640 + 544, 512 + 450, 255);
    EXPECT_NEAR(GetWProc(e, 100, 0) / GetWProc(c, 100, 0), 1.0 / 16, 1e-12);
    // A pixel at the threshold itself does not count.
    e.setGrey(640 + 544, 512 + 450, 100);
    EXPECT_EQ(GetWProc(e, 100, 0), 0.0);
}

} // namespace
} // namespace taviron
