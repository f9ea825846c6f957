// The statistics report body on a recording canvas and written as a PDF: head, picture, table,
// grid, row titles and one line per collected record, and which mean record is stored.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPdfDocument>
#include <QTemporaryDir>

#include "report_fixture.h"
#include "reports/report_canvas.h"
#include "reports/statistics_report.h"

namespace taviron {
namespace {

using namespace testing_reports;
using Op = RecordingCanvas::Op;

// Tests that drive drawStatisticsReport on a RecordingCanvas and check where the picture, icon,
// row titles, grid cells and per-record lines land, and which columns and unit conversions each
// measurement type gets. TCalRepFrm::CreatePDF is also run, writing a PDF and passing the list's
// mean record to a RecordStore. The helpers build the inputs the tests share: a 3×6 grid whose
// cells name their own position ("G<col><row>"), records whose DotArea counts up from a base while
// every other field stays fixed, and a StatReportInput whose page index sits 4 below the report
// index. textsAtX then picks the text calls of one column so positions can be compared exactly.
StatGrid testGrid() {
    StatGrid g;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 6; ++row)
            g.cells[size_t(col)][size_t(row)] = QStringLiteral("G%1%2").arg(col).arg(row);
    return g;
}

// Only DotArea varies between records, so the first column tells the lines apart; the fixed values
// are chosen so conversions come out round, e.g. 25.4 / 25.4 = 1.00 and 100 × 2.54 = 254.00.
TMessung record(MType t, double base) {
    TMessung m;
    m.aType = t;
    m.DotArea = base;
    m.LCM = 60;
    m.Alpha = 45;
    m.EdgeFaktor = 110;
    m.LineWidth = 25.4;
    m.LineTol = 2.54;
    m.Freq1 = 100;
    m.Freq2 = 50;
    m.DiamAvg = 50.8;
    return m;
}

// Record i gets DotArea 10 + i, so n records print 10.00 up to (9 + n).00; for n = 100 the last
// one is 109.00.
Statistics listOf(MType t, int n) {
    Statistics s;
    for (int i = 0; i < n; ++i)
        s.AddStatistic(record(t, 10 + i));
    return s;
}

// Label, panelShown and maskValues are cleared so the page head adds no captions of its own; only
// the grid and the record lines remain to be checked.
StatReportInput input(int index, MType current, int mode = UM_METRIC) {
    StatReportInput in;
    in.Index = index;
    in.page = lamsReport(FakePage{});
    in.page.Index = index - 4;
    in.page.label = {};
    in.page.panelShown = {};
    in.page.maskValues = false;
    in.grid = testGrid();
    in.MESSTYPE = current;
    in.units.applyMode(mode);
    in.units.Digits = 2;
    return in;
}

// The match on x is exact, so a column is only found at its exact drawn x; yFrom lets a caller
// skip the titles at y 180 (yFrom 181) or take everything (yFrom 0).
std::vector<RecordingCanvas::Call> textsAtX(const RecordingCanvas& c, double x, double yFrom) {
    std::vector<RecordingCanvas::Call> out;
    for (const auto& call : c.ofKind(Op::Text))
        if (call.rect.x() == x && call.rect.y() >= yFrom) out.push_back(call);
    return out;
}

class StatReport : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    // A new canvas per call, so no test sees the operations of another draw.
    static RecordingCanvas draw(const StatReportInput& in, const Statistics& s) {
        RecordingCanvas c;
        drawStatisticsReport(c, QStringLiteral("DejaVu Sans"), in, s);
        return c;
    }
};

TEST_F(StatReport, HundredPlateDotRecordsFitOnePage) {
    const Statistics s = listOf(MT_PLATEDOT, 100);
    const RecordingCanvas c = draw(input(RI_STAT_PLATE, MT_PLATEDOT), s);
    // No NewPage operation: 100 lines at a 6-point pitch, from 188 to 782, stay on one page.
    EXPECT_TRUE(c.ofKind(Op::NewPage).empty());
    const auto images = c.ofKind(Op::Image);
    // The first image is the page picture, the second the type icon at the left margin.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].rect, QRectF(80, 180, 160, 128));
    EXPECT_EQ(images[1].rect, QRectF(24, 180, 32, 32));
    // Record lines: the first at 188, the last at 188 + 99 * 6.
    const auto area = textsAtX(c, 300, 181);
    ASSERT_EQ(area.size(), 100u);
    EXPECT_EQ(area.front().rect.y(), 188);
    EXPECT_EQ(area.front().text.trimmed(), "10.00");
    EXPECT_EQ(area.back().rect.y(), 782);
    EXPECT_EQ(area.back().text.trimmed(), "109.00");
    EXPECT_EQ(area.back().size, 6);
    // Row titles in black, font 8, on y 180.
    for (int row = 1; row <= 5; ++row) {
        // Column titles are the grid's column 0, rows 1..5, placed at x 300, 350, … 500, the same
        // x as the value columns below them.
        const auto titles = textsAtX(c, 250 + 50 * row, 180);
        ASSERT_FALSE(titles.empty()) << row;
        const auto& t = titles.front();
        EXPECT_EQ(t.text, QStringLiteral("G0%1").arg(row));
        EXPECT_EQ(t.rect.y(), 180);
        EXPECT_EQ(t.size, 8);
        EXPECT_EQ(t.textColor, QColor(Qt::black));
    }
    // Plate table empty: y0 = 322 + 24 (a line below the picture), grid from y0 + 24.
    const auto* g = c.findText(QStringLiteral("G23"));
    ASSERT_NE(g, nullptr);
    // G23 is column 2, row 3 of the grid; its expected top left is composed as written, 24 + 140
    // across and 346 + 24 + 24 down.
    EXPECT_EQ(g->rect.topLeft(), QPointF(24 + 140, 346 + 24 + 24));
    EXPECT_EQ(c.findText(QStringLiteral("G00"))->textColor, QColor(Qt::black));
    // The type name is written on the LAMS report only.
    EXPECT_EQ(c.findText(QStringLiteral("PLATE DOT AREA")), nullptr);
}

// Columns by the list's type and the unit mode: (a) rulings x 2.54 in modes 1 and 2,
// (b) lengths / 25.4 in mode 1.
TEST_F(StatReport, ColumnsAndConversionsByTypeAndUnitMode) {
    // Each case gives the texts expected on the first record line, read left to right across x 300
    // to 500.
    struct Case {
        MType type;
        int index;
        int mode;
        std::vector<QString> line; // x = 300, 350, ...
    };
    // Worked numbers: LCM 60 × 2.54 = 152.40 for the inch modes; Freq1 100 × 2.54 = 254.00; in
    // UM_INCH_MIL, LineWidth 25.4 / 25.4 = 1.00 and LineTol 2.54 / 25.4 = 0.10, while metric keeps
    // 25.40 and 2.54.
    const Case cases[] = {
        {MT_LAMSMG, RI_STAT_LAMS, UM_METRIC, {"10.00", "25.40", "2.54", "100.00", "50.00"}},
        {MT_LAMSMG, RI_STAT_LAMS, UM_INCH_MICRON, {"10.00", "25.40", "2.54", "254.00", "127.00"}},
        {MT_LAMSMG, RI_STAT_LAMS, UM_INCH_MIL, {"10.00", "1.00", "0.10", "254.00", "127.00"}},
        {MT_LAMSWSI, RI_STAT_LAMS, UM_INCH_MICRON, {"10.00", "152.40", "45.00"}},
        {MT_LAMSDOT, RI_STAT_LAMS, UM_METRIC, {"10.00", "60.00", "45.00", "110.00"}},
        {MT_LAMSLINE, RI_STAT_LAMS, UM_INCH_MIL, {"1.00"}},
        {MT_NXBURL, RI_STAT_PLATE, UM_INCH_MIL, {"10.00", "152.40", "2.00", "45.00", "110.00"}},
        {MT_PLATELINE, RI_STAT_PLATE, UM_METRIC, {"25.40"}},
        {MT_PLATEWSI, RI_STAT_STRUCTURE, UM_INCH_MIL, {"10.00"}},
        {MT_PLATEWSIAREA, RI_STAT_STRUCTURE, UM_METRIC, {"10.00", "60.00", "50.80", "45.00"}},
        {MT_PLATEMG, RI_STAT_STRUCTURE, UM_INCH_MIL, {"10.00", "1.00", "0.10", "254.00", "127.00"}},
    };
    for (const Case& k : cases) {
        const RecordingCanvas c = draw(input(k.index, k.type, k.mode), listOf(k.type, 1));
        std::vector<QString> line;
        // Only texts exactly at y 188, the first and only record line, are kept, so the column
        // titles at y 180 do not mix in.
        for (int x = 300; x <= 500; x += 50)
            for (const auto& t : textsAtX(c, x, 188))
                if (t.rect.y() == 188) line.push_back(t.text.trimmed());
        EXPECT_EQ(line, k.line) << int(k.type) << " mode " << k.mode;
    }
}

// Plate records drawn on the LAMS report: statRecordBelongs refuses the list, so the grid is still
// drawn but no value column gets a line.
TEST_F(StatReport, ListOfAnotherPagePrintsGridButNoLines) {
    const Statistics s = listOf(MT_PLATEDOT, 3);
    const RecordingCanvas c = draw(input(RI_STAT_LAMS, MT_LAMSDOT), s);
    EXPECT_NE(c.findText(QStringLiteral("G11")), nullptr);
    EXPECT_TRUE(textsAtX(c, 300, 0).empty());
    EXPECT_TRUE(textsAtX(c, 350, 0).empty());
    EXPECT_FALSE(statRecordBelongs(s, RI_STAT_LAMS));
    EXPECT_TRUE(statRecordBelongs(s, RI_STAT_PLATE));
    // The LAMS report names the current type above the row titles, right-aligned to 520.
    const auto* name = c.findText(QStringLiteral("MASK DOT AREA"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->rect.y(), 162);
    // Right alignment is checked through the canvas's own text width, so the left x plus the width
    // must meet 520.
    EXPECT_NEAR(name->rect.x() + c.textWidth(QStringLiteral("MASK DOT AREA")), 520, 1e-6);
}

// With the captions a page really shows, no text stands under the picture or on another text,
// and the column titles are readable (8 points, black).
TEST_F(StatReport, RealCaptionsNeitherOverlapNorHideUnderThePicture) {
    // Real captions take the place of the short G cells, so the test sees whether longer titles
    // overlap each other or run into the picture.
    const FakePage page = lamsDotPage(); // the LAMS page's panels and labels, dot area shown
    for (const MType t : {MT_LAMSDOT, MT_LAMSMG, MT_PLATEDOT}) {
        StatReportInput in = input(t == MT_PLATEDOT ? RI_STAT_PLATE : RI_STAT_LAMS, t);
        in.page = lamsReport(page);
        in.page.Index = in.Index - 4;
        // A 64×64 picture is set so the image rectangle exists and text boxes can be tested
        // against it.
        in.page.picture = QImage(64, 64, QImage::Format_RGB32);
        in.page.picture.fill(Qt::gray);
        const char* titles[] = {"Dot Area", "Screen Ruling L/cm", "Screen Angle", "Edge Factor",
                                "Dot Diameter µm"};
        for (int row = 1; row <= 5; ++row)
            in.grid.cells[0][size_t(row)] = QString::fromUtf8(titles[row - 1]);
        const RecordingCanvas c = draw(in, listOf(t, 3));
        const QRectF picture = c.ofKind(Op::Image).front().rect;
        std::vector<std::pair<QRectF, QString>> boxes;
        for (const auto& call : c.ofKind(Op::Text)) {
            if (call.text.trimmed().isEmpty()) continue;
            // Ascent about 0.75 and descent 0.25 of the size.
            const QFontMetricsF fm(reportFont(QStringLiteral("DejaVu Sans"), call.bold, call.size));
            // The text rect's y is taken as the baseline; the box runs from 0.75 × size above it
            // for a height of size, with the width measured in the report font.
            const QRectF box(call.rect.x(), call.rect.y() - 0.75 * call.size,
                             fm.horizontalAdvance(call.text), call.size);
            EXPECT_FALSE(box.intersects(picture)) << call.text.toStdString();
            boxes.emplace_back(box, call.text);
        }
        ASSERT_FALSE(boxes.empty());
        for (int row = 1; row <= 5; ++row) {
            // From y 150 on, everything in a title column up to y 180 counts as a title and must
            // be at least 8 points and dark (lightness below 64).
            const auto col = textsAtX(c, 250 + 50 * row, 150);
            ASSERT_FALSE(col.empty()) << row;
            for (const auto& call : col)
                if (call.rect.y() <= 180) {
                    EXPECT_GE(call.size, 8) << call.text.toStdString();
                    EXPECT_LT(call.textColor.lightness(), 64) << call.text.toStdString();
                }
        }
        // Each pair of boxes is shrunk by half a point on every side, so boxes that only touch do
        // not count as overlapping.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i]
                                 .first.adjusted(0.5, 0.5, -0.5, -0.5)
                                 .intersects(boxes[j].first.adjusted(0.5, 0.5, -0.5, -0.5)))
                    << boxes[i].second.toStdString() << " / " << boxes[j].second.toStdString()
                    << " type " << int(t);
    }
}

TEST_F(StatReport, EmptyListGivesHeaderPictureTableAndIconOnly) {
    const Statistics s;
    EXPECT_FALSE(statRecordBelongs(s, RI_STAT_LAMS));
    // MT_NONE as the current type: only the page picture is drawn, and no type icon.
    StatReportInput in = input(RI_STAT_LAMS, MT_NONE);
    const RecordingCanvas none = draw(in, s);
    EXPECT_EQ(none.ofKind(Op::Image).size(), 1u); // no icon without a type
    in.MESSTYPE = MT_LAMSDOT;
    const RecordingCanvas c = draw(in, s);
    EXPECT_EQ(c.ofKind(Op::Image).size(), 2u);
    EXPECT_NE(c.findText(QStringLiteral("TAVIRON Report")), nullptr);
    // With an empty list, no text starts with 'G', so none of the grid cells is drawn.
    for (const auto& t : c.ofKind(Op::Text))
        EXPECT_FALSE(t.text.startsWith(QLatin1Char('G'))) << t.text.toStdString();
}

// Keeps each call's table and measurement so the test can count what CreatePDF stored; the empty
// return means no error text.
struct CountingStore : RecordStore {
    std::vector<std::pair<QString, TMessung>> rows;
    QString add(const QString& table, const QDateTime&, const Plane&, const TMessung& m,
                const QString&, const TJobDesc&) override {
        rows.emplace_back(table, m);
        return {};
    }
};

// The plate list in the plate report belongs and is stored once as its mean; the later calls add
// files but no rows.
TEST_F(StatReport, WrittenFileAndStoredMeanOnlyWhenTheListBelongs) {
    QTemporaryDir home;
    CountingStore store;
    TCalRepFrm frm;
    frm.HomeDir = home.path();
    frm.store = &store;
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const Plane ibmp;

    const Statistics plate = listOf(MT_PLATEDOT, 4);
    const auto own = frm.CreatePDF(input(RI_STAT_PLATE, MT_PLATEDOT), plate, now, ibmp, nullptr);
    ASSERT_TRUE(own.ok()) << own.error.toStdString();
    ASSERT_EQ(store.rows.size(), 1u);
    EXPECT_EQ(store.rows[0].first, "PLATE");
    EXPECT_EQ(store.rows[0].second, plate.av);
    // The file goes into Reports below HomeDir, with a name formed from the now timestamp.
    EXPECT_TRUE(own.path.endsWith("Reports/TAVIRON_20260304_050607.pdf"));

    QPdfDocument doc;
    ASSERT_EQ(doc.load(own.path), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    const QString text = doc.getAllText(0).text();
    EXPECT_TRUE(text.contains("TAVIRON Report"));
    EXPECT_TRUE(text.contains("G05"));
    // 13.00 is the last of four records (10 + 3), read back from the written PDF.
    EXPECT_TRUE(text.contains("13.00"));

    // A plate list in the LAMS report and an empty list: written, nothing stored.
    const auto other = frm.CreatePDF(input(RI_STAT_LAMS, MT_LAMSDOT), plate, now, ibmp, nullptr);
    EXPECT_TRUE(other.ok());
    EXPECT_TRUE(QFileInfo::exists(other.path));
    // Same timestamp and a second file, yet the paths differ, so the first PDF is not overwritten.
    EXPECT_NE(other.path, own.path);
    const auto empty =
        frm.CreatePDF(input(RI_STAT_STRUCTURE, MT_NONE), Statistics{}, now, ibmp, nullptr);
    EXPECT_TRUE(empty.ok());
    // Still one row: neither the LAMS report holding a plate list nor the empty list stores a
    // mean.
    EXPECT_EQ(store.rows.size(), 1u);
}

} // namespace
} // namespace taviron
