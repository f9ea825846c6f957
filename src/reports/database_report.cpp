/*
 * Lays out the database report and hands it to the shared writer. drawDatabaseReport prints the
 * title, the filter rows and the chart on the first page. It then picks a column set from the
 * layout group of the selected type and lists each row whose stored algorithm falls into that
 * group, starting a new page whenever the running y passes the bottom. cellText turns each stored
 * text into the printed cell, converting rulings and lengths to the active unit mode when the text
 * reads as a number. TCalRepFrm::CreatePDF wraps this body in writeDocument.
 */
#include "reports/database_report.h"

#include "app/value_text.h"
#include "app/view_startup.h"
#include "reports/report_canvas.h"

namespace taviron {

namespace {

// Vertical distance between list rows. With the headings at y 30 the first row is at 42, and a
// page holds 127 rows (42 .. 798) before y reaches 804 and passes PageBottom.
constexpr int RowPitch = 6;
// Column k starts at 24 + 60 k, so the eighth column of group 2 starts at 444.
constexpr int ColumnPitch = 60;
constexpr int ListLeft = 24;
// A row is still printed at y 800; the page break comes only once y exceeds it.
constexpr int PageBottom = 800;

// Conversion of a column: (a) ruling to lines per inch in unit modes 1 and 2, (b) length to mil
// in unit mode 1.
enum class Conv { Text, Ruling, Length };

// One list column: its heading, printed on each list page; the key looked up in the row's text
// map; and how a numeric value is converted.
struct Column {
    QString heading;
    QString column; // stored column; "DateTime" for the date and time
    Conv conv = Conv::Text;
};

// Columns that share one layout: the group of a type.
int layoutGroup(MType t) {
    // Types with the same group share one column set. A type outside these cases gives 0, for
    // which listColumns returns no columns.
    switch (t) {
    case MT_LAMSWSI:
        return 1;
    case MT_LAMSMG:
        return 2;
    case MT_LAMSDOT:
        return 3;
    case MT_LAMSLINE:
        return 4;
    case MT_PLATEDOT:
    case MT_PLATESDOT:
    case MT_NXPixel:
    case MT_NXBURL:
        return 5;
    case MT_PLATELINE:
    case MT_FILMLINE: // the film page's line width, listed like the plate's
        return 6;
    case MT_PLATEWSI:
    case MT_PLATEWSIAREA:
        return 7;
    case MT_PLATEMG:
        return 8;
    case MT_FILMDOT:
    case MT_FILMCLUSTER:
    case MT_FILMSDOT:
        return 9;
    default:
        return 0;
    }
}

// Compares the name's UTF-8 bytes exactly, case included, with each MTYPENAMES entry in turn. An
// unknown name gives MT_NONE, whose group is 0, so rowFits drops that row under any type that has
// columns.
MType typeOfName(const QString& name) {
    const QByteArray u = name.toUtf8();
    for (int i = 0; i < MT_END; ++i)
        if (std::string_view(u.constData(), size_t(u.size())) == MTYPENAMES[size_t(i)])
            return MType(i);
    return MT_NONE;
}

std::vector<Column> listColumns(const DbReportInput& in) {
    // Heading text of a MEASRESULT entry. A missing entry gives an empty heading, which startPage
    // leaves out while the column keeps its place.
    const auto mr = [&](int k) {
        auto it = in.measResult.find(k);
        return it == in.measResult.end() ? QString() : it->second;
    };
    // Lengths change to mil only in mil mode, while the ruling unit is L/cm only in metric mode;
    // this matches the x 2.54 that cellText applies in every other mode.
    const bool mil = in.units.SUnits == UM_INCH_MIL;
    const QString ruling =
        in.units.SUnits == UM_METRIC ? QStringLiteral("L/cm") : QStringLiteral("L/Inch");
    const QString len = mil ? QStringLiteral("mil") : QStringLiteral("\u00B5m");
    const QString date = QStringLiteral("DateTime");
    switch (layoutGroup(in.atype)) {
    // Only group 1 puts a heading over the date column: the current row's size tolerance, e.g.
    // "TOL ±5%" for a SizeTol of "5".
    case 1:
        return {
            {QStringLiteral("TOL \u00B1") + in.sizeTol + QLatin1Char('%'), date},
            {mr(1), QStringLiteral("DOTAREA")},
            {ruling, QStringLiteral("LCM"), Conv::Ruling},
            {mr(8), QStringLiteral("ANGLE")},
            {QStringLiteral("\u00D8") + len, QStringLiteral("AVGDiameter"), Conv::Length},
            {QStringLiteral("\u03C3 \u00D8") + len, QStringLiteral("StdDevDiam"), Conv::Length}};
    // Group 2 converts its line widths and cycles with the unit mode, while group 8 lists its
    // frequency and cycle columns without conversion.
    case 2:
        return {{QString(), date},
                {mr(20), QStringLiteral("DOTAREA")},
                {mr(7), QStringLiteral("LineWidth"), Conv::Length},
                {QStringLiteral("\u00B1") + mr(7), QStringLiteral("LineTol"), Conv::Length},
                {mr(30) + QStringLiteral(" 1"), QStringLiteral("Freq1")},
                {mr(31) + QStringLiteral(" 1") + len, QStringLiteral("Cycle1"), Conv::Length},
                {mr(30) + QStringLiteral(" 2"), QStringLiteral("Freq2")},
                {mr(31) + QStringLiteral(" 2") + len, QStringLiteral("Cycle2"), Conv::Length}};
    case 3:
        return {{QString(), date},
                {mr(1), QStringLiteral("DOTAREA")},
                {ruling, QStringLiteral("LCM"), Conv::Ruling},
                {mr(8), QStringLiteral("ANGLE")},
                {mr(6), QStringLiteral("EdgeFaktor")}};
    case 4:
    case 6:
        // The date in the first column and the width under its heading.
        return {{QString(), date}, {mr(7), QStringLiteral("LineWidth")}};
    case 5:
        return {{QString(), date},
                {mr(1), QStringLiteral("DOTAREA")},
                {ruling, QStringLiteral("LCM"), Conv::Ruling},
                {mr(8), QStringLiteral("ANGLE")},
                {mr(6), QStringLiteral("EdgeFaktor")},
                {mr(3), QStringLiteral("Diameter")},
                {mr(13), QStringLiteral("StdDevDiam")}};
    case 7:
        return {{QString(), date}, {mr(1), QStringLiteral("Structure")}};
    case 8:
        return {{QString(), date},
                {mr(20), QStringLiteral("Structure")},
                {mr(7), QStringLiteral("Line Structure")},
                {mr(30) + QStringLiteral(" 1"), QStringLiteral("Freq1")},
                {mr(31) + QStringLiteral(" 1"), QStringLiteral("Cycle1")},
                {mr(30) + QStringLiteral(" 2"), QStringLiteral("Freq2")},
                {mr(31) + QStringLiteral(" 2"), QStringLiteral("Cycle2")}};
    case 9:
        return {{QString(), date},
                {mr(1), QStringLiteral("DOTAREA")},
                {ruling, QStringLiteral("LCM"), Conv::Ruling},
                {mr(8), QStringLiteral("ANGLE")}};
    default:
        return {};
    }
}

QString cellText(const DbReportInput& in, const DbReportRow& row, const Column& col) {
    // The date column is read from the row's QDateTime, not from the text map. An invalid date
    // prints nothing; otherwise the window's date format is followed by the time, e.g. "dd.MM.yyyy
    // hh:mm:ss".
    if (col.column == QLatin1String("DateTime"))
        return row.dateTime.isValid()
                   ? row.dateTime.toString(in.dateFormat + QStringLiteral(" hh:mm:ss"))
                   : QString();
    const auto it = row.text.find(col.column);
    // A column the row does not have leaves its cell blank.
    if (it == row.text.end()) return {};
    if (col.conv == Conv::Text) return it->second;
    double v = 0;
    // A stored text that is no number is written as it stands.
    if (!IsVal(it->second.toStdString(), v)) return it->second;
    // Ruling is stored per centimetre: 60 L/cm prints as 152.4 L/inch in any mode that is not
    // metric.
    if (col.conv == Conv::Ruling && in.units.SUnits != UM_METRIC) v *= 2.54;
    // Lengths are stored in micrometres: 25.4 µm prints as 1 mil in mil mode.
    if (col.conv == Conv::Length && in.units.SUnits == UM_INCH_MIL) v /= 25.4;
    return QString::fromStdString(MFTStr(FloatFormat::ffFixed, 5, 2, v));
}

// Whether a row belongs under the selected type's columns (rows without a type are kept).
bool rowFits(const DbReportRow& row, int group) {
    // A row with no "Algorithm" text, or an empty one, is listed under any type.
    const auto it = row.text.find(QStringLiteral("Algorithm"));
    if (it == row.text.end() || it->second.isEmpty()) return true;
    return layoutGroup(typeOfName(it->second)) == group;
}

} // namespace

MType dbReportType(int page, int algIndex) {
    // First measurement type of each database page. Page 1 with algorithm index 2 gives type 7. A
    // page outside 0..3, a negative index or a sum reaching MT_END gives MT_NONE.
    static constexpr int base[] = {1, 5, 10, 13};
    if (page < 0 || page > 3 || algIndex < 0) return MT_NONE;
    const int t = algIndex + base[page];
    return t < MT_END ? MType(t) : MT_NONE;
}

int drawDatabaseReport(ReportCanvas& c, const QString& font, const DbReportInput& in) {
    ShowTitle(c, font, productName(in.brand) + QStringLiteral(" Report"), QString());
    c.setFont(font, false, 9);
    // With six filters the rows sit at 120 .. 180, and the chart's top comes out at 204.
    int y = 120;
    for (const auto& f : in.filters) {
        fitText(c, 24, y, f.caption);
        fitText(c, 200, y, f.value);
        y += 12;
    }
    y += 12; // 2 x 12 below the last row
    // The chart on white in a black frame.
    c.setColor(Qt::black);
    if (!in.chart.isNull()) c.drawImage(QRectF(100, y, 400, 200), in.chart);
    // The frame is drawn after the picture, so it stays visible over the picture's edge.
    c.rectangle(100, y, 400, 200);

    const std::vector<Column> cols = listColumns(in);
    const int group = layoutGroup(in.atype);
    int pages = 0;
    // Each list page gets its number and the non-empty headings in grey, then black again for the
    // rows. y is reset here, so every page starts its rows at 42.
    const auto startPage = [&] {
        const int p = c.newPage() - 1; // the first list page is 1
        ++pages;
        c.setFont(font, false, 5);
        c.textOut(24, 24, QStringLiteral("PAGE: ") + QString::number(p));
        y = 24 + RowPitch;
        c.setTextColor(QColor(128, 128, 128));
        for (size_t k = 0; k < cols.size(); ++k)
            if (!cols[k].heading.isEmpty())
                c.textOut(ListLeft + ColumnPitch * double(k), y, cols[k].heading);
        c.setTextColor(Qt::black);
        y += 2 * RowPitch;
    };
    // The first list page is started even when there are no columns. The return value is therefore
    // at least 1, and a type without a layout still yields a page with its number only.
    startPage();
    if (cols.empty()) return pages;
    for (const DbReportRow& row : in.rows) {
        if (!rowFits(row, group)) continue;
        // A new page only for a row that follows.
        if (y > PageBottom) startPage();
        for (size_t k = 0; k < cols.size(); ++k) {
            const QString t = cellText(in, row, cols[k]);
            if (!t.isEmpty()) c.textOut(ListLeft + ColumnPitch * double(k), y, t);
        }
        y += RowPitch;
    }
    // Only list pages are counted, not the page with the title and chart.
    return pages;
}

} // namespace taviron

namespace taviron {

// Writes into "PLOTReports" with no file prefix and the window's logo; the page count from
// drawDatabaseReport is not used.
TCalRepFrm::Outcome TCalRepFrm::CreatePDF(const DbReportInput& in, const QDateTime& now,
                                          ProgressSink* sink) {
    return writeDocument(
        now, QStringLiteral("PLOTReports"), QString(), LogoBmp,
        [&](ReportCanvas& c, const QString& font) { drawDatabaseReport(c, font, in); }, sink);
}

} // namespace taviron
