// The model code of the image view, without a window.

#include <QPainter>

#include "app/view_empty.h"
#include "app/view_model.h"
#include "app/view_pipeline.h"
#include "app/view_startup.h"
#include "config/language.h"
#include "ui/fft_window.h"
#include "ui/image_view.h"
#include "ui/ui_builders.h"
#include "ui_fixture.h"

using namespace taviron;

// markRadius(43000) is 85 and the circles step down by 85 / 5 = 17. At zoom 1 the horizontal line
// spans 300 − 85 = 215 to 300 + 85 = 385; at zoom 2 the radius doubles to 170, the radius given
// last becomes the final circle, and a set ruler point puts the ruler line first. An x of 0 gives
// no shapes at all.
TEST(View_Mark, radiusAndCirclesFollowScaleAndZoom) {
    EXPECT_EQ(markRadius(43000), 85);
    const MarkShapes z1 = markShapes(300, 200, true, 1, 43000, noPoint());
    ASSERT_EQ(z1.circles.size(), 5u); // radius 85, 68, 51, 34, 17 (the sixth has radius 0)
    EXPECT_EQ(z1.circles.front().radius, 85);
    EXPECT_EQ(z1.circles.back().radius, 17);
    ASSERT_EQ(z1.lines.size(), 2u);
    EXPECT_EQ(z1.lines[0], QLine(215, 200, 385, 200));
    const MarkShapes z2 = markShapes(300, 200, true, 2, 43000, QPoint(10, 10), 7);
    EXPECT_EQ(z2.circles.front().radius, 170);
    EXPECT_EQ(z2.circles.back().radius, 7);               // the class circle is not zoomed
    EXPECT_EQ(z2.lines.front(), QLine(10, 10, 300, 200)); // ruler first
    EXPECT_TRUE(markShapes(0, 10, true, 1, 43000, noPoint()).empty());
    EXPECT_EQ(classCircleRadius(314.16), 10);
}

// Two colours and a shape set with zoom, ruler and class circle: the first inversion must change
// pixels and the second must give back the exact starting image.
TEST(View_Mark, invertingTwiceRestoresEveryPixel) {
    taviron::testing_ui::app();
    ImageView v;
    QImage img(400, 300, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(30, 200, 90));
    p.fillRect(100, 50, 120, 80, QColor(250, 10, 10));
    p.end();
    v.showImage(img);
    const MarkShapes s = markShapes(150, 120, true, 2, 43000, QPoint(20, 30), 11);
    v.invertShapes(s);
    EXPECT_NE(v.image(), img);
    v.invertShapes(s);
    EXPECT_EQ(v.image(), img);
}

// Each case is view / zoom rounded half to even: 5 / 2 = 2.5 gives 2, 7 / 2 = 3.5 gives 4, 10 / 4
// = 2.5 gives 2. zoomIn doubles 1 to 2 but leaves 4 at 4, and imageDistance divides the view
// distance by the zoom, 200 / 2 = 100.
TEST(View_Coordinates, viewToImageRoundsHalvesToEven) {
    struct Case {
        int v, zoom, img;
    };
    for (const Case& c : {Case{300, 3, 100}, Case{330, 3, 110}, Case{5, 2, 2}, Case{7, 2, 4},
                          Case{7, 1, 7}, Case{10, 4, 2}})
        EXPECT_EQ(viewToImage(c.v, c.zoom), c.img) << c.v << "/" << c.zoom;
    EXPECT_EQ(zoomIn(1), 2);
    EXPECT_EQ(zoomIn(4), 4);
    EXPECT_DOUBLE_EQ(imageDistance({0, 0}, {200, 0}, 2), 100.0);
}

TEST(View_Distance, textsOfTheStatusPanels) {
    struct Case {
        double px;
        int mode, digits;
        const char* length;
        const char* pixels;
    };
    for (const Case& c : {Case{100, UM_METRIC, 2, "59.07 µm", "100.00p"},
                          Case{100, UM_INCH_MIL, 2, " 2.33 mil", "100.00p"},
                          Case{59.07, UM_METRIC, 2, "34.89 µm", "59.10p"},
                          Case{1234.5, UM_INCH_MICRON, 1, "729.2 µm", "1230.00p"}}) {
        const DistanceTexts t = distanceTexts(c.px, 43000, c.mode, c.digits);
        EXPECT_EQ(t.length.toStdString(), c.length);
        EXPECT_EQ(t.pixels.toStdString(), c.pixels);
    }
    // The ruler text for the same 100 px has one decimal and a leading space.
    EXPECT_EQ(rulerText(100, 43000), QStringLiteral(" 59.1 µm"));
}

// A live image ignores the press whatever the other flags say; a non-left press resets the view; a
// plain left press starts the ruler, Shift clears it, and Ctrl or the manual flag together with
// the class flag edits a dot.
TEST(View_Mouse, downAndUpActions) {
    using D = MouseDownAction;
    // live, left, ctrl, shift, manual, class -> action
    struct Case {
        bool live, left, ctrl, shift, man, cls;
        D want;
    };
    for (const Case& c : {Case{true, true, false, false, false, true, D::Ignore},
                          Case{false, false, false, false, false, false, D::ResetView},
                          Case{false, true, false, false, false, false, D::StartRuler},
                          Case{false, true, true, false, false, true, D::EditDot},
                          Case{false, true, false, true, false, false, D::ClearRuler},
                          Case{false, true, false, false, true, true, D::EditDot}})
        EXPECT_EQ(mouseDownAction(c.live, c.left, c.ctrl, c.shift, c.man, c.cls), c.want);
    // A release without a start point does nothing; from a point the fifth flag picks LineWidth
    // over Distance, and the fourth flag, when set, turns either into Clear.
    EXPECT_EQ(mouseUpAction(false, true, false, false, false, noPoint()), MouseUpAction::None);
    EXPECT_EQ(mouseUpAction(false, true, false, false, true, {5, 5}), MouseUpAction::LineWidth);
    EXPECT_EQ(mouseUpAction(false, true, false, true, true, {5, 5}), MouseUpAction::Clear);
    EXPECT_EQ(mouseUpAction(false, true, false, false, false, {5, 5}), MouseUpAction::Distance);
}

TEST(View_Display, barsAndPageParameters) {
    EXPECT_EQ(stepBar(20, 1, BrBarMin, BrBarMax), 20);
    EXPECT_EQ(stepBar(-10, -1, GammaBarMin, GammaBarMax), -10);
    // A bar change redraws only when the value differs and the third flag is false: 5 against 4
    // with the flag set, and 4 against 4, both give no redraw.
    EXPECT_FALSE(barChangeRedraws(5, 4, true));
    EXPECT_FALSE(barChangeRedraws(4, 4, false));
    EXPECT_TRUE(barChangeRedraws(5, 4, false));
    const auto plate = displayParams(PG_PLATE, 2, -5, 3.0);
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->m, 400);
    EXPECT_EQ(plate->c, -20);
    EXPECT_DOUBLE_EQ(plate->gamma, 0.5);
    EXPECT_DOUBLE_EQ(displayParams(PG_STRUCTURE, 0, -5, 30.0)->gamma, 10.0);
    // Without a page there are no display parameters, and the camera tab belongs to no page.
    EXPECT_FALSE(displayParams(PG_NONE, 0, 0, 1));
    EXPECT_STREQ(pageDisplayKeys(PG_FILM)->sharp, "SHARPFILM");
    EXPECT_EQ(structGammaText(0.01), QStringLiteral("0.10"));
    EXPECT_EQ(pageOfTab(TAB_CAMERA), PG_NONE);
}

TEST(View_Display, pictureKeepsItsBrightness) {
    // A loaded photo keeps only its red byte in the working plane; the pipeline shows that byte
    // instead of reading it as a working value (which would show an almost black picture).
    Workbench wb;
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            wb.ibmp.at(x, y, 2) = 180;
    setContentMarker(wb.ibmp, CM_PICTURE);
    wb.page = PG_LAMS;
    RunDisplayPipeline(wb, DisplaySettings{});
    // The edge enhancement lowers flat ground by a few levels (20 / 3).
    EXPECT_NEAR(wb.rbmp.grey(640, 512), 180, 10);
}

TEST(View_Empty, resetTextsAndPanels) {
    Workbench wb;
    wb.MESSTYPE = MT_LAMSDOT;
    Language lang;
    // The language bytes are a key line followed by its text, so MEASRESULT supplies the caption
    // Flaechendeckung checked below.
    lang.setBytes("MEASRESULT\nFlaechendeckung\n");
    // ShowEmpty sets the measurement type back to none and gives each result its own placeholder
    // form: percent, degree, dots, two decimals, bare dashes or a unit only.
    ShowEmpty(wb, &lang);
    EXPECT_EQ(wb.MESSTYPE, MT_NONE);
    EXPECT_EQ(wb.labels.text("DotAreaCapMask"), "Flaechendeckung");
    EXPECT_EQ(wb.labels.text("MaskDotAreaRes"), "---%");
    EXPECT_EQ(wb.labels.text("PlateAlphaRes"), "---°");
    EXPECT_EQ(wb.labels.text("CountValueK"), "...");
    EXPECT_EQ(wb.labels.text("FilmEdgeFaktorRes"), "-.--");
    EXPECT_EQ(wb.labels.text("EFRes"), "---");
    EXPECT_EQ(wb.labels.text("FreqLabel"), "/mm");
    EXPECT_EQ(emptyHiddenPanels().size(), 12u);
}

TEST(View_Startup, captionAndManual) {
    EXPECT_EQ(windowCaption(7, QStringLiteral("1234"), QStringLiteral("1.2.3.4")),
              productName(0) + QLatin1Char(' ') + productTagline(0) +
                  QStringLiteral(" sn1234 v1.2.3.4"));
    taviron::testing_ui::TempHome home;
    // With no German manual in the program folder the English one is chosen; once the German file
    // exists, it is taken instead.
    EXPECT_TRUE(manualFile(home.path(), QStringLiteral("German"))
                    .endsWith(QStringLiteral("Manual English.pdf")));
    home.writeFile(QStringLiteral("TAVIRON Manual German.pdf"), "%PDF");
    EXPECT_TRUE(manualFile(home.path(), QStringLiteral("German"))
                    .endsWith(QStringLiteral("Manual German.pdf")));
}

TEST(View_FFT, windowDrawsSpectrumOfStripes) {
    taviron::testing_ui::app();
    Plane stripes(ImWidth, ImHeight);
    // Columns switch between dark and bright every 8 pixels, so the pattern repeats every 16
    // pixels along x.
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            stripes.setGrey(x, y, (x / 8) % 2 ? 220 : 30);
    TFFTForm f;
    f.Draw(stripes);
    EXPECT_EQ(f.FFTImg->image().size(), QSize(512, 512));
    EXPECT_EQ(f.FilterImg->image().size(), QSize(512, 512));
    // Period 16 pixels: the strongest column frequency is 1024 / 16 = 64 on row 0.
    f.FFTImgMouseMove({64, 0});
    // Panel 4 at column 64 is kept as the peak and must be more than ten times its value at column
    // 40.
    const double peak = f.StatusPanels[4]->text().toDouble();
    f.FFTImgMouseMove({40, 0});
    EXPECT_GT(peak, 10 * f.StatusPanels[4]->text().toDouble());
    f.FFTImgMouseMove({64, 0});
    // Panels 2 and 3 show that column as frequency 64 and as period 1024 / 64 = 16.
    EXPECT_EQ(f.StatusPanels[2]->text(), QStringLiteral("64.00"));
    EXPECT_EQ(f.StatusPanels[3]->text(), QStringLiteral("16.00"));
}
