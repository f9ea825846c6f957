/*
 * Draws the statistics report body and stores its record once the PDF is written.
 * drawStatisticsReport lays out, top to bottom, the head lines, the picture, the page's value
 * table, the 3 x 6 grid, then wrapped column titles and one line of converted values per record,
 * stopping early when there are no records or the first record's type belongs to another page.
 * recordColumns picks the fields per measurement type and convert turns them into the chosen
 * units. CreatePDF writes the document first and only then, for a record that belongs to the
 * report's page, adds it to the store.
 */
#include "reports/statistics_report.h"

#include <QStringList>

#include <algorithm>

#include "app/progress.h"
#include "app/value_text.h"
#include "reports/report_canvas.h"

namespace taviron {

namespace {

// Columns of a record line at x = 300, 350, ...: the field and its conversion.
enum class Conv { None, Ruling, Length };
// A pointer to a double member of TMessung, read from each record as m.*field.
struct Column {
    double TMessung::*field;
    Conv conv;
};

std::vector<Column> recordColumns(MType t) {
    using M = TMessung;
    switch (t) {
    case MT_LAMSWSI:
        return {{&M::DotArea, Conv::None}, {&M::LCM, Conv::Ruling}, {&M::Alpha, Conv::None}};
    case MT_LAMSMG:
    case MT_PLATEMG:
        return {{&M::DotArea, Conv::None},
                {&M::LineWidth, Conv::Length},
                {&M::LineTol, Conv::Length},
                {&M::Freq1, Conv::Ruling},
                {&M::Freq2, Conv::Ruling}};
    case MT_LAMSDOT:
        return {{&M::DotArea, Conv::None},
                {&M::LCM, Conv::Ruling},
                {&M::Alpha, Conv::None},
                {&M::EdgeFaktor, Conv::None}};
    case MT_LAMSLINE:
    case MT_PLATELINE:
        return {{&M::LineWidth, Conv::Length}};
    case MT_PLATEDOT:
    case MT_PLATESDOT:
    case MT_NXPixel:
    case MT_NXBURL:
        return {{&M::DotArea, Conv::None},
                {&M::LCM, Conv::Ruling},
                {&M::DiamAvg, Conv::Length},
                {&M::Alpha, Conv::None},
                {&M::EdgeFaktor, Conv::None}};
    case MT_PLATEWSI:
        return {{&M::DotArea, Conv::None}};
    case MT_PLATEWSIAREA:
        return {{&M::DotArea, Conv::None},
                {&M::LCM, Conv::Ruling},
                {&M::DiamAvg, Conv::Length},
                {&M::Alpha, Conv::None}};
    // Other types give no columns, so their record lines print no values.
    default:
        return {};
    }
}

// Picture of the image view and the value table below it, the first baseline a line clear of
// the picture's bottom edge (so that no caption stands under the picture).
const QRectF PictureRect(80, 180, 160, 128);
// The picture ends at 308; one 14-point step below gives the first table baseline at 322.
constexpr int TableTop = 180 + 128 + 14;
// Column titles of the record lines: readable on paper, dark, wrapped onto a second line above
// when wider than their column.
constexpr double TitleSize = 8;
constexpr double TitleLeading = 9;
constexpr double ColumnPitch = 50;
// Columns are 50 points apart from x = 300, so titles and record values share their x;
// TypeNameBaseline works out to 162, two leadings above this.
constexpr double TitleBaseline = 180;
// The type name of the LAMS report stands above the titles.
constexpr double TypeNameBaseline = TitleBaseline - 2 * TitleLeading;

// The words of a title in at most two lines that fit the column where the words allow.
QStringList wrapTitle(const ReportCanvas& c, const QString& title, double width) {
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A single word, or a title that fits, stays one line even when it is wider than the column.
    if (words.size() < 2 || c.textWidth(title) <= width) return {title};
    // The break that leaves the wider line narrowest.
    QStringList best{title};
    double bestWidth = c.textWidth(title);
    for (qsizetype k = 1; k < words.size(); ++k) {
        const QString a = words.mid(0, k).join(QLatin1Char(' '));
        const QString b = words.mid(k).join(QLatin1Char(' '));
        const double w = std::max(c.textWidth(a), c.textWidth(b));
        // Only a strictly narrower break replaces the current best, so the whole title is kept
        // when no break helps, and among equal breaks the earliest wins.
        if (w < bestWidth) {
            bestWidth = w;
            best = {a, b};
        }
    }
    return best;
}

double convert(double v, Conv conv, const Units& u) {
    // Ruling values are multiplied by 2.54 for both inch units (150 gives 381); Length values are
    // divided by 25.4 only for UM_INCH_MIL (25.4 gives 1).
    if (conv == Conv::Ruling && (u.SUnits == UM_INCH_MIL || u.SUnits == UM_INCH_MICRON))
        return v * 2.54;
    if (conv == Conv::Length && u.SUnits == UM_INCH_MIL) return v / 25.4;
    return v;
}

} // namespace

int statReportPage(int index) {
    switch (index) {
    case RI_STAT_LAMS:
        return PG_LAMS;
    case RI_STAT_PLATE:
        return PG_PLATE;
    case RI_STAT_STRUCTURE:
        return PG_STRUCTURE;
    default:
        return PG_NONE;
    }
}

bool statRecordBelongs(const Statistics& s, int index) {
    // False for an empty list, for an index outside 5..7, and when the type of av maps to another
    // page.
    return s.StatCount >= 1 && statReportPage(index) != PG_NONE &&
           statPageOf(s.av.aType) == statReportPage(index);
}

void drawStatisticsReport(ReportCanvas& c, const QString& font, const StatReportInput& in,
                          const Statistics& stats) {
    const MeasurementReport& r = in.page;
    ShowHeadLines(c, font, 120, 12, r.productName + u' ' + r.reportTitle, QString(), r);
    if (!r.picture.isNull()) c.drawImage(PictureRect, r.picture);
    c.setFont(font, false, 6);
    // The grid below starts from the returned y0, three 8-point lines lower.
    int y0 = CopyPageData(c, r, TableTop, 8, 24, 50);
    if (in.MESSTYPE != MT_NONE) {
        c.drawImage(QRectF(24, 180, 32, 32), typeMarkBitmap(in.MESSTYPE));
        // Above the row titles, so that it never stands on a record line.
        if (in.Index == RI_STAT_LAMS) {
            const QString name = typeDisplayName(in.MESSTYPE);
            // Right-aligned so that the name ends at x = 520.
            c.textOut(520 - c.textWidth(name), TypeNameBaseline, name);
        }
    }
    // Without records the report ends after the value table and the type mark.
    if (stats.StatCount < 1) return;
    y0 += 3 * 8;
    c.setFont(font, false, 6);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 6; ++row)
            c.textOut(24 + 70 * col, y0 + 8 * row, in.grid.at(col, row));
    // The columns follow the first record's type, not MESSTYPE, and the page check uses that same
    // type.
    const MType listType = stats.StatMess[0].aType;
    if (statPageOf(listType) != statReportPage(in.Index)) return;
    c.setFont(font, false, TitleSize);
    c.setTextColor(Qt::black);
    for (int row = 1; row <= 5; ++row) {
        const QStringList lines = wrapTitle(c, in.grid.at(0, row), ColumnPitch - 4);
        // The last line of a title always sits on TitleBaseline and extra lines go up: two lines
        // stand at 171 and 180.
        double y = TitleBaseline - TitleLeading * double(lines.size() - 1);
        for (const QString& line : lines) {
            // Rows 1..5 of the grid's first column title the columns at x = 300 to 500, matching
            // the record columns at 300 + 50 k.
            c.textOut(250 + ColumnPitch * row, y, line);
            y += TitleLeading;
        }
    }
    c.setFont(font, false, 6);
    const std::vector<Column> cols = recordColumns(listType);
    // The count is capped at StatCapacity even when StatCount is larger.
    const int count = std::min(stats.StatCount, StatCapacity);
    for (int i = 0; i < count; ++i) {
        const TMessung& m = stats.StatMess[size_t(i)];
        // Record lines are 6 points apart from 188, just below the title baseline at 180.
        const double y = 188 + 6 * i;
        for (size_t k = 0; k < cols.size(); ++k) {
            const double v = convert(m.*cols[k].field, cols[k].conv, in.units);
            c.textOut(300 + 50 * double(k), y, QString::fromStdString(SetVal(in.units.Digits, v)));
        }
    }
}

} // namespace taviron

namespace taviron {

TCalRepFrm::Outcome TCalRepFrm::CreatePDF(const StatReportInput& in, const Statistics& stats,
                                          const QDateTime& now, const Plane& ibmp,
                                          ProgressSink* sink) {
    Outcome out = writeDocument(
        now, QStringLiteral("Reports"), QString(), LogoBmp,
        [&](ReportCanvas& c, const QString& font) { drawStatisticsReport(c, font, in, stats); },
        sink);
    // The report stays written when the record is not stored; storing is skipped after a write
    // error and for records of another page.
    if (!out.error.isEmpty() || !statRecordBelongs(stats, in.Index)) return out;
    // Index - 4 turns 5, 6 and 7 into 1, 2 and 3.
    const QString table = reportTable(in.Index - 4);
    // Without a store the failure goes into storeError, not error, so the caller still gets the
    // report's path.
    out.storeError = store ? store->add(table, now, ibmp, stats.av, out.path, in.page.job)
                           : QStringLiteral("No measurement database is open; the record of "
                                            "\"%1\" was not stored.")
                                 .arg(out.path);
    return out;
}

} // namespace taviron
