// The database report: filter rows and chart, list pages with "PAGE:" and headings, columns and
// conversions per type, rows of other types left out, and the written file.

#include <gtest/gtest.h>

#include <QPdfDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "report_fixture.h"
#include "reports/database_report.h"
#include "reports/report_canvas.h"

namespace taviron {
namespace {

using namespace testing_reports;
using Op = RecordingCanvas::Op;

// DOTAREA is 10 + i, so each row's value column can be told apart. The date is fixed, so the count
// below can find rows by the start of their date text.
DbReportRow plateRow(int i) {
    DbReportRow r;
    r.text = {{"Algorithm", "PLATE DOT AREA"},
              {"DOTAREA", QString::number(10 + i)},
              {"LCM", "60"},
              {"ANGLE", "45.0"},
              {"EdgeFaktor", "110"},
              {"Diameter", "50.8"},
              {"StdDevDiam", "2.5"}};
    r.dateTime = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
    return r;
}

// Six filter rows with captions and the values v0..v5, heading texts "MR<k>" for the measResult
// keys used, and a 400 × 200 chart.
DbReportInput plateInput(int rows) {
    DbReportInput in;
    const char* caps[] = {"From:", "To:", "Job ID:", "Plate:", "Operator:", "Algorithm:"};
    for (int i = 0; i < 6; ++i)
        in.filters[size_t(i)] = {caps[i], QStringLiteral("v%1").arg(i)};
    in.page = DBP_PLATE;
    in.atype = dbReportType(DBP_PLATE, 0);
    for (int i = 0; i < rows; ++i)
        in.rows.push_back(plateRow(i));
    for (int k : {1, 3, 6, 7, 8, 13, 20, 30, 31})
        in.measResult[k] = QStringLiteral("MR%1").arg(k);
    in.chart = testPicture().scaled(400, 200);
    return in;
}

// Matches on the exact top-left corner, so a text drawn even slightly elsewhere is not found.
std::vector<RecordingCanvas::Call> textsAt(const RecordingCanvas& c, double x, double y) {
    std::vector<RecordingCanvas::Call> out;
    for (const auto& t : c.ofKind(Op::Text))
        if (t.rect.x() == x && t.rect.y() == y) out.push_back(t);
    return out;
}

class DbReport : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

// A list page holds 127 rows. 0 rows still give one list page, 128 rows give two, and 254 fill two
// exactly. Rows are 6 apart: the first at 42, the 127th at 42 + 126 × 6 = 798, and the 128th
// starts page 2 again at 42.
TEST_F(DbReport, PagesFilterRowsAndChart) {
    struct Case {
        int rows;
        int listPages;
    };
    for (const Case k : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{200, 2}, Case{254, 2}}) {
        RecordingCanvas c;
        EXPECT_EQ(drawDatabaseReport(c, "DejaVu Sans", plateInput(k.rows)), k.listPages) << k.rows;
        EXPECT_EQ(int(c.ofKind(Op::NewPage).size()), k.listPages);
        for (int p = 1; p <= k.listPages; ++p) {
            ASSERT_NE(c.findText(QStringLiteral("PAGE: %1").arg(p)), nullptr) << p;
            EXPECT_EQ(c.findText(QStringLiteral("PAGE: %1").arg(p))->rect.topLeft(),
                      QPointF(24, 24));
        }
        // Heading rows in grey on every list page, at y 30.
        const auto headings = textsAt(c, 84, 30);
        // One heading row per list page. Its first column at x 84 is "MR1", in 5-point grey.
        ASSERT_EQ(int(headings.size()), k.listPages);
        EXPECT_EQ(headings[0].text, "MR1");
        EXPECT_EQ(headings[0].textColor, QColor(128, 128, 128));
        EXPECT_EQ(headings[0].size, 5);
        // Every row once, the first at 42, the 127th at 798.
        int values = 0;
        // Counting date texts in the first column shows that every row is drawn exactly once
        // across the pages.
        for (const auto& t : c.ofKind(Op::Text))
            if (t.rect.x() == 24 && t.text.startsWith("06.05.2026")) ++values;
        EXPECT_EQ(values, k.rows);
    }
    RecordingCanvas c;
    drawDatabaseReport(c, "DejaVu Sans", plateInput(200));
    // Filter rows run from y 120 ("v0") to y 180 ("v5"), 12 apart, with captions at x 24 and
    // values at x 200.
    EXPECT_EQ(c.findText("Algorithm:")->rect.topLeft(), QPointF(24, 180));
    EXPECT_EQ(c.findText("v5")->rect.topLeft(), QPointF(200, 180));
    EXPECT_EQ(c.findText("v0")->rect.topLeft(), QPointF(200, 120));
    const auto images = c.ofKind(Op::Image);
    ASSERT_EQ(images.size(), 1u);
    // The chart is drawn at its own 400 × 200 size, with a black frame on the same rectangle.
    EXPECT_EQ(images[0].rect, QRectF(100, 204, 400, 200));
    const auto rects = c.ofKind(Op::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, QRectF(100, 204, 400, 200));
    EXPECT_EQ(rects[0].color, QColor(Qt::black));
    EXPECT_EQ(textsAt(c, 24, 798).size(), 1u);
    EXPECT_EQ(textsAt(c, 24, 42).size(), 2u); // row 1 and row 128

    // A null chart gives the frame alone.
    DbReportInput none = plateInput(1);
    none.chart = QImage();
    RecordingCanvas f;
    drawDatabaseReport(f, "DejaVu Sans", none);
    EXPECT_TRUE(f.ofKind(Op::Image).empty());
    EXPECT_EQ(f.ofKind(Op::Rect).size(), 1u);
}

TEST_F(DbReport, ColumnsAndConversionsPerType) {
    struct Case {
        int page, alg, mode;
        std::map<QString, QString> stored;
        std::vector<QString> heads; // k = 0 ...
        std::vector<QString> cells; // k = 1 ...
    };
    const Case cases[] = {
        {DBP_MASK,
         0,
         UM_INCH_MIL,
         {{"DOTAREA", "12.5"},
          {"LCM", "60"},
          {"ANGLE", "45"},
          {"AVGDiameter", "25.4"},
          {"StdDevDiam", "2.54"}},
         {"TOL \u00B115%", "MR1", "L/Inch", "MR8", "\u00D8mil", "\u03C3 \u00D8mil"},
         {"12.5", "152.40", "45", "1.00", "0.10"}},
        {DBP_MASK,
         1,
         UM_INCH_MIL,
         {{"DOTAREA", "12.5"},
          {"LineWidth", "25.4"},
          {"LineTol", "2.54"},
          {"Freq1", "100"},
          {"Cycle1", "254"},
          {"Freq2", "50"},
          {"Cycle2", "508"}},
         {"", "MR20", "MR7", "\u00B1MR7", "MR30 1", "MR31 1mil", "MR30 2", "MR31 2mil"},
         {"12.5", "1.00", "0.10", "100", "10.00", "50", "20.00"}},
        {DBP_MASK,
         1,
         UM_METRIC,
         {{"LineWidth", "25.4"}, {"Cycle1", "254"}},
         {"", "MR20", "MR7", "\u00B1MR7", "MR30 1", "MR31 1\u00B5m", "MR30 2", "MR31 2\u00B5m"},
         {"", "25.40", "", "", "254.00", "", ""}},
        {DBP_MASK,
         2,
         UM_INCH_MICRON,
         {{"DOTAREA", "3"}, {"LCM", "n/a"}, {"ANGLE", "15"}, {"EdgeFaktor", "120"}},
         {"", "MR1", "L/Inch", "MR8", "MR6"},
         {"3", "n/a", "15", "120"}},
        {DBP_MASK, 3, UM_METRIC, {{"LineWidth", "31.2"}}, {"", "MR7"}, {"31.2"}},
        {DBP_PLATE, 4, UM_METRIC, {{"LineWidth", "31.2"}}, {"", "MR7"}, {"31.2"}},
        {DBP_FILM, 3, UM_METRIC, {{"LineWidth", "18.5"}}, {"", "MR7"}, {"18.5"}},
        {DBP_STRUCTURE, 1, UM_METRIC, {{"Structure", "44"}}, {"", "MR1"}, {"44"}},
        {DBP_STRUCTURE,
         2,
         UM_METRIC,
         {{"Structure", "44"}, {"Line Structure", "12"}, {"Freq1", "80"}, {"Cycle1", "125"}},
         {"", "MR20", "MR7", "MR30 1", "MR31 1", "MR30 2", "MR31 2"},
         {"44", "12", "80", "125", "", ""}},
        {DBP_FILM,
         2,
         UM_INCH_MICRON,
         {{"DOTAREA", "50"}, {"LCM", "60"}, {"ANGLE", "45"}},
         {"", "MR1", "L/Inch", "MR8"},
         {"50", "152.40", "45"}},
    };
    for (const Case& k : cases) {
        DbReportInput in = plateInput(0);
        in.page = k.page;
        in.atype = dbReportType(k.page, k.alg);
        in.units.applyMode(k.mode);
        // The size tolerance appears in the first heading of the mask dot area type, as "TOL
        // ±15%".
        in.sizeTol = "15";
        DbReportRow row;
        row.text = k.stored;
        row.dateTime = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
        in.rows = {row};
        RecordingCanvas c;
        drawDatabaseReport(c, "DejaVu Sans", in);
        const std::string what = std::to_string(in.atype) + " mode " + std::to_string(k.mode);
        for (size_t i = 0; i < k.heads.size(); ++i) {
            const auto h = textsAt(c, 24 + 60 * double(i), 30);
            EXPECT_EQ(h.empty() ? QString() : h[0].text, k.heads[i]) << what << " heading " << i;
        }
        // No heading is drawn past the last expected column.
        EXPECT_TRUE(textsAt(c, 24 + 60 * double(k.heads.size()), 30).empty()) << what;
        const auto date = textsAt(c, 24, 42);
        ASSERT_EQ(date.size(), 1u) << what;
        EXPECT_EQ(date[0].text, "06.05.2026 07:08:09");
        for (size_t i = 0; i < k.cells.size(); ++i) {
            // Cell texts are trimmed first, so right-aligned padding does not affect the
            // comparison.
            const auto v = textsAt(c, 24 + 60 * double(i + 1), 42);
            EXPECT_EQ(v.empty() ? QString() : v[0].text.trimmed(), k.cells[i])
                << what << " column " << i + 1;
        }
    }
}

// A row of another algorithm is skipped without leaving a gap: the second plate row follows 6
// below, at y 48. The row without columns still takes the next place at y 54, but it draws
// nothing.
TEST_F(DbReport, RowsOfOtherTypesAndMissingColumns) {
    DbReportInput in = plateInput(2);
    DbReportRow line;
    line.text = {{"Algorithm", "PLATE LINE WIDTH"}, {"LineWidth", "30"}};
    in.rows.insert(in.rows.begin() + 1, line);
    DbReportRow bare; // no columns at all: only the (empty) row
    in.rows.push_back(bare);
    RecordingCanvas c;
    drawDatabaseReport(c, "DejaVu Sans", in);
    // Two plate dot rows and the bare row; the line width row is left out.
    EXPECT_EQ(textsAt(c, 84, 42)[0].text.trimmed(), "10");
    EXPECT_EQ(textsAt(c, 84, 48)[0].text.trimmed(), "11");
    EXPECT_TRUE(textsAt(c, 24, 54).empty());
    EXPECT_TRUE(textsAt(c, 84, 54).empty());
    EXPECT_EQ(c.findText("30"), nullptr);
}

// 200 rows give three pages: the filter and chart page, then two list pages. Whitespace is removed
// before searching, because text extraction breaks up the small print.
TEST_F(DbReport, WrittenFile) {
    QTemporaryDir home;
    TCalRepFrm frm;
    frm.HomeDir = home.path();
    const auto o =
        frm.CreatePDF(plateInput(200), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), nullptr);
    ASSERT_TRUE(o.ok()) << o.error.toStdString();
    // Database reports go under PLOTReports, and the name has no serial in front, unlike the
    // certificate.
    EXPECT_TRUE(o.path.endsWith("PLOTReports/TAVIRON_20260102_030405.pdf"));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(o.path), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 3);
    // Text of a page without the line breaks the extraction puts into small print.
    const auto flat = [&](int page) {
        return doc.getAllText(page).text().remove(QRegularExpression(QStringLiteral("\\s")));
    };
    EXPECT_TRUE(flat(0).contains("Report"));
    EXPECT_TRUE(flat(1).contains("PAGE:1"));
    EXPECT_TRUE(flat(2).contains("PAGE:2"));
    EXPECT_TRUE(flat(2).contains("MR13"));
    // The stored LCM of 60 is shown with two decimals on the first list page.
    EXPECT_TRUE(flat(1).contains("60.00"));
    EXPECT_FALSE(flat(1).contains("PAGE:2"));
}

} // namespace
} // namespace taviron
