// The measurement report body on a recording canvas: positions of the picture, the tables, the
// class box and the type mark.

#include <gtest/gtest.h>

#include <memory>

#include "app/workbench.h"
#include "report_fixture.h"
#include "reports/report_canvas.h"
#include "reports/workbench_report.h"

namespace taviron {
namespace {

using namespace testing_reports;
using Op = RecordingCanvas::Op;

// Draws measurement reports onto a RecordingCanvas and checks the exact positions, colours and
// sizes of every text, image, rectangle and ellipse it records. drawMeasurementReport takes the
// report, whose label and panelShown lambdas read a FakePage, and the canvas keeps each call with
// its rectangle, so findText and ofKind can look them up in drawing order. The tests cover the
// LAMS dot layout with its class box, hidden panels that move rows up, the plate, film and
// structure layouts with and without a strip image, a missing measurement type, cut long texts and
// the workbench report in each unit mode. at() returns -1,-1 for a missing text so that every
// position check fails as well.
class ReportBody : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    RecordingCanvas draw(const MeasurementReport& r) {
        RecordingCanvas c;
        drawMeasurementReport(c, QStringLiteral("DejaVu Sans"), r);
        return c;
    }
    static QPointF at(const RecordingCanvas& c, const QString& text) {
        const auto* call = c.findText(text);
        EXPECT_NE(call, nullptr) << text.toStdString();
        return call ? call->rect.topLeft() : QPointF(-1, -1);
    }
};

TEST_F(ReportBody, LamsDotMeasurementAtItsPoints) {
    const FakePage page = lamsDotPage();
    const RecordingCanvas c = draw(lamsReport(page));
    // Title, serial line and job rows.
    EXPECT_EQ(at(c, "TAVIRON Report"), QPointF(24, 20));
    EXPECT_EQ(at(c, "TAVIRON Serial Number: 4711"), QPointF(24, 102));
    EXPECT_EQ(at(c, "Job ID"), QPointF(24, 120));
    EXPECT_EQ(at(c, "J-100"), QPointF(150, 120));
    EXPECT_EQ(at(c, "P-7"), QPointF(150, 132));
    EXPECT_EQ(at(c, "Anna"), QPointF(150, 144));
    EXPECT_EQ(at(c, "first proof"), QPointF(24, 156));

    const auto images = c.ofKind(Op::Image);
    ASSERT_EQ(images.size(), 2u);
    // The picture fills 450 by 360 at 80,180; the type mark is 32 by 32 with its right edge at 488
    // + 32 = 520.
    EXPECT_EQ(images[0].rect, QRectF(80, 180, 450, 360));
    EXPECT_EQ(images[1].rect, QRectF(488, 740, 32, 32));
    // The mark stands on white.
    EXPECT_EQ(images[1].image.pixel(0, 0), qRgb(255, 255, 255));

    // Table rows 12 apart from 560, values at x 224.
    EXPECT_EQ(at(c, "Dot Area"), QPointF(24, 560));
    EXPECT_EQ(at(c, "23.45%"), QPointF(224, 560));
    EXPECT_EQ(at(c, "60.00"), QPointF(224, 572));
    EXPECT_EQ(at(c, "45.00°"), QPointF(224, 584));
    EXPECT_EQ(at(c, "1.23"), QPointF(224, 596));

    // The class box: grey frame, headings, circles on their rows, values and tolerance.
    const auto rects = c.ofKind(Op::Rect);
    ASSERT_EQ(rects.size(), 1u);
    // The box spans y 620 to 716, 504 wide from x 20, and is the only rectangle drawn.
    EXPECT_EQ(rects[0].rect, QRectF(20, 620, 504, 96));
    EXPECT_EQ(rects[0].color, QColor(128, 128, 128));
    // Column headings of the box sit at x 224, 324 and 424, 100 apart.
    EXPECT_EQ(at(c, "Count"), QPointF(224, 632));
    EXPECT_EQ(at(c, "Dot Diameter"), QPointF(324, 632));
    EXPECT_EQ(at(c, "Dot Size"), QPointF(424, 632));
    const auto circles = c.ofKind(Op::Ellipse);
    ASSERT_EQ(circles.size(), 3u);
    const struct {
        QColor color;
        double bottom;
    } expected[] = {{Qt::black, 644}, {QColor(0, 255, 0), 656}, {QColor(0, 0, 255), 668}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(circles[i].color, expected[i].color) << i;
        // Each circle is 10 by 10 with its bottom on its row's y, for example bottom 644 gives the
        // rectangle 24,634,10,10, and the row caption follows at x 36.
        EXPECT_EQ(circles[i].rect, QRectF(24, expected[i].bottom - 10, 10, 10)) << i;
    }
    EXPECT_EQ(at(c, "Average"), QPointF(36, 644));
    EXPECT_EQ(at(c, "> + Tol"), QPointF(36, 656));
    EXPECT_EQ(at(c, "< - Tol"), QPointF(36, 668));
    EXPECT_EQ(at(c, "120"), QPointF(224, 644));
    EXPECT_EQ(at(c, "6100"), QPointF(424, 656));
    EXPECT_EQ(at(c, "70.3"), QPointF(324, 668));
    // The standard deviation row is the next 12 below the last circle row, 668 + 12 = 680, with no
    // count value shown.
    EXPECT_EQ(at(c, "Standard Dev."), QPointF(24, 680));
    EXPECT_EQ(at(c, "3.1"), QPointF(324, 680));
    EXPECT_EQ(at(c, "210"), QPointF(424, 680));
    EXPECT_EQ(at(c, "Dot Size Tolerance:"), QPointF(24, 692));
    EXPECT_EQ(at(c, "10%"), QPointF(224, 692));

    // The type name right-aligned to 520 below the mark.
    const auto* name = c.findText(QStringLiteral("MASK DOT AREA"));
    ASSERT_NE(name, nullptr);
    // The name row at 780 is 8 below the mark's bottom, 740 + 32 = 772.
    EXPECT_EQ(name->rect.y(), 780);
    RecordingCanvas m;
    m.setFont(QStringLiteral("DejaVu Sans"), false, 9);
    // The name is measured with the same family at size 9, so its right end must meet x 520, the
    // mark's right edge.
    EXPECT_NEAR(name->rect.x() + m.textWidth(QStringLiteral("MASK DOT AREA")), 520, 0.01);
    // Colour is back to black at the end.
    EXPECT_EQ(c.calls().back().color, QColor(Qt::black));
}

TEST_F(ReportBody, HiddenPanelsMoveRowsUpAndNoClassBox) {
    FakePage page = lamsDotPage();
    // Without LAMSSRPanel the ruling and angle rows are left out, and the edge factor row moves up
    // from 596 to 572.
    page.panels = {"LAMSDotAreaPanel", "LAMSDotDetailspanel"}; // ruling and angle hidden
    MeasurementReport r = lamsReport(page);
    // maskValues false drops the class box, its frame and its three circles.
    r.maskValues = false;
    const RecordingCanvas c = draw(r);
    EXPECT_EQ(c.findText(QStringLiteral("60.00")), nullptr);
    EXPECT_EQ(at(c, "1.23"), QPointF(224, 572));
    EXPECT_TRUE(c.ofKind(Op::Rect).empty());
    EXPECT_TRUE(c.ofKind(Op::Ellipse).empty());
    // Two rows end at 584; the mark stands 3 rows lower.
    ASSERT_EQ(c.ofKind(Op::Image).size(), 2u);
    // With the box present the mark stands at 740; here it follows directly from the table rows.
    EXPECT_EQ(c.ofKind(Op::Image)[1].rect, QRectF(488, 620, 32, 32));
}

TEST_F(ReportBody, PagesPlaceTheMarkBeforeTheTable) {
    FakePage page;
    page.labels = {{"DotAreaCapPlate", "Dot Area"},
                   {"PlateDotAreaRes", "12.5%"},
                   {"LCMLabelPlate", "L/cm"},
                   {"PlateLCMResult", "48.0"},
                   {"DotDiameterCapPlate", "Dot Diameter"},
                   {"PlateDotDiameterRes", "55.1"},
                   {"DDPlateUnit", "µm"},
                   {"AlphaCapPlate", "Alpha"},
                   {"EdgeFactorCapPlate", "Edge Factor"},
                   {"StdDevCapPlate", "Standard Dev."},
                   {"StdDevPlate", "2.2"},
                   {"StdPlateUnit", "µm"},
                   {"PlateLineWidthLabel", "Line Width"},
                   {"FLineWidthRes", "99"},
                   {"FLineWidthUnit", "µm"},
                   {"DotAreaCapFilm", "Film Area"},
                   {"FilmDotAreaRes", "33%"},
                   {"LCMLabelFilm", "L/cm"},
                   {"AlphaCapFilm", "Alpha"},
                   {"DotDiameterCapFilm", "Dot Diameter"},
                   {"FilmDotDiameterRes", "40.5"},
                   {"DDFilmUnit", "mil"},
                   {"FilmEdgeFaktorTitle", "Edge Factor"},
                   {"SDotAreaRes", "44%"},
                   {"DotCapStruct", "Structure"},
                   {"StructResLabel", "Stripe 240 µm"}};
    // Only the dot area panels of plate and film and the plate structure panel are shown, so each
    // layout draws its own rows and no line width row.
    page.panels = {"PDotAreaPanel", "FilmDotAreaPanel", "PlateStructPanel"};
    const struct {
        int index;
        MType type;
        double markY;
        const char* value;
        QPointF valueAt;
    } cases[] = {
        {RI_PLATE, MT_PLATEDOT, 560, "55.1 µm", {224, 584}},
        {RI_FILM, MT_FILMDOT, 560, "40.5 mil", {224, 596}},
        {RI_STRUCTURE, MT_PLATEWSI, 625, "44%", {224, 625}},
        {RI_STRUCTURE, MT_PLATEWSIAREA, 560, "44%", {224, 560}},
    };
    for (const auto& k : cases) {
        // Tags each failure with a number built from index and type, so the case can be told apart
        // in the output.
        SCOPED_TRACE(k.index * 100 + k.type);
        MeasurementReport r = lamsReport(page);
        r.Index = k.index;
        r.MESSTYPE = k.type;
        // A strip image is given in every case, but test expectations show it drawn only for
        // MT_PLATEWSI.
        r.stripImage = QImage(433, 50, QImage::Format_RGB32);
        r.stripImage.fill(Qt::darkGray);
        const RecordingCanvas c = draw(r);
        const auto images = c.ofKind(Op::Image);
        ASSERT_FALSE(images.empty());
        EXPECT_EQ(images.back().rect, QRectF(488, k.markY, 32, 32));
        EXPECT_EQ(at(c, k.value), k.valueAt);
        const bool strip = k.type == MT_PLATEWSI;
        // Picture and mark, plus the strip for the WSI case.
        EXPECT_EQ(images.size(), strip ? 3u : 2u);
        if (strip) {
            EXPECT_EQ(images[1].rect, QRectF(86, 560, 433, 50));
            EXPECT_EQ(at(c, "Stripe 240 µm"), QPointF(80, 610));
        } else {
            EXPECT_EQ(c.findText(QStringLiteral("Stripe 240 µm")), nullptr);
        }
        EXPECT_EQ(c.findText(QStringLiteral("Line Width")), nullptr); // PLinePanel is hidden
    }
}

TEST_F(ReportBody, NoMeasurementTypeGivesNoMark) {
    const FakePage page = lamsDotPage();
    MeasurementReport r = lamsReport(page);
    r.MESSTYPE = MT_NONE;
    const RecordingCanvas c = draw(r);
    // Only the picture remains when there is no measurement type.
    EXPECT_EQ(c.ofKind(Op::Image).size(), 1u);
    EXPECT_EQ(at(c, "23.45%"), QPointF(224, 560)); // the table all the same
}

TEST_F(ReportBody, LongTextsAreCutBeforeTheRightEdge) {
    const FakePage page = lamsDotPage();
    MeasurementReport r = lamsReport(page);
    // 500 W characters and 120 x characters are far wider than the text column, so both must be
    // cut.
    r.job.Info = QString(500, QLatin1Char('W'));
    r.job.JobID = QString(120, QLatin1Char('x'));
    RecordingCanvas c;
    drawMeasurementReport(c, QStringLiteral("DejaVu Sans"), r);
    RecordingCanvas m;
    m.setFont(QStringLiteral("DejaVu Sans"), false, 9);
    int cut = 0;
    for (const auto& call : c.ofKind(Op::Text)) {
        // Cut texts are recognised by the trailing ellipsis U+2026; uncut texts are skipped.
        if (!call.text.endsWith(QChar(0x2026))) continue;
        ++cut;
        // Width is measured at size 9 in the same family; the end of each cut text may not pass
        // TextRight by more than rounding.
        EXPECT_LE(call.rect.x() + m.textWidth(call.text), TextRight + 0.01);
        // More than 10 characters left shows a cut to the width rather than to a fixed short
        // length.
        EXPECT_GT(call.text.size(), 10);
    }
    // Exactly the info and job ID texts are cut, nothing else on the page.
    EXPECT_EQ(cut, 2);
}

} // namespace
} // namespace taviron

namespace taviron {
namespace {

// The workbench's report in each unit mode: units as the page shows them, captions from the
// built-in texts where the workbench holds none.
TEST(WorkbenchReport, UnitModesAsThePageShowsThem) {
    // The workbench reads fonts and images, so the application must exist first.
    testing_reports::app();
    const struct {
        int mode;
        const char* ruling;
        const char* diameter;
    } cases[] = {{0, "L/cm", "55.0 µm"}, {1, "L/Inch", "55.0 mil"}, {2, "L/Inch", "55.0 µm"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        auto wb = std::make_unique<Workbench>();
        wb->page = PG_PLATE;
        wb->MESSTYPE = MT_PLATEDOT;
        // Sets units and unit labels of the workbench for the mode before the result labels are
        // filled.
        applyUnitMode(k.mode, wb->units, wb->labels);
        wb->labels.set("PlateDotDiameterRes", "55.0");
        wb->labels.set("PlateLCMResult", "48.0");
        wb->panels.show({"PDotAreaPanel"});
        const MeasurementReport r =
            workbenchReport(*wb, nullptr, QStringLiteral("10"), 0, QStringLiteral("0000"));
        EXPECT_EQ(r.Index, RI_PLATE);
        // The report picture has the size ImWidth by ImHeight even when the second argument is
        // null.
        EXPECT_EQ(r.picture.size(), QSize(ImWidth, ImHeight));
        RecordingCanvas c;
        drawMeasurementReport(c, QStringLiteral("DejaVu Sans"), r);
        const auto at = [&](const char* t) {
            const auto* call = c.findText(QString::fromUtf8(t));
            return call ? call->rect.topLeft() : QPointF(-1, -1);
        };
        // Ruling at row 572 and diameter at 584 follow dot area at 560; edge factor at 608 is one
        // row below the diameter row at 596, which stays empty in this table.
        EXPECT_EQ(at(k.ruling), QPointF(24, 572));
        EXPECT_EQ(at("48.0"), QPointF(224, 572));
        EXPECT_EQ(at("Dot Diameter"), QPointF(24, 584));
        EXPECT_EQ(at(k.diameter), QPointF(224, 584));
        EXPECT_EQ(at("Edge Factor"), QPointF(24, 608));
    }
}

} // namespace
} // namespace taviron
