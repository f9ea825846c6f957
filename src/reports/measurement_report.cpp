/*
 * Builds the body of the four measurement reports from the page's own label texts and writes it to
 * a PDF. The panel tables map each result panel to rows of caption, value and unit label names.
 * copyPanels prints a panel's rows only while the panelShown callback reports the panel as
 * visible, and it reads every text through the label callback. drawMeasurementReport places the
 * head lines, picture, type mark and table in that order. TCalRepFrm ties together naming, font
 * choice, writing through PdfCanvas and storing the record, and it stores only after the commit
 * has succeeded.
 */
#include "reports/measurement_report.h"

#include <QPainter>

#include "app/progress.h"
#include "app/type_icons.h"
#include "reports/pdf_canvas.h"
#include "reports/report_canvas.h"

namespace taviron {

namespace {

// One row of a value table: caption label, value label and (optional) unit label.
struct Row {
    // Object names of page labels; a null unit means the row has no unit label.
    const char* caption;
    const char* value;
    const char* unit;
};
// A result panel named as on the page; the order of its rows is the printed order.
struct Panel {
    const char* name;
    std::initializer_list<Row> rows;
};

const Panel LamsPanels[] = {
    {"LAMSDotAreaPanel", {{"DotAreaCapMask", "MaskDotAreaRes", nullptr}}},
    {"LAMSSRPanel",
     {{"LCMlabelMask", "LCMResult", nullptr}, {"AlphaCapMask", "AlphaRes", nullptr}}},
    {"LAMSDotDetailspanel", {{"EdgefaktorTitle", "LAMSEdgeFaktorRes", nullptr}}},
    {"LamsLineWidthPanel", {{"LineWidthLabel", "LineWidthRes", "LWMicronsLabel"}}},
    {"LAMSFreqPanel",
     {{"FreqTitleLabel", "FreqLabel", nullptr}, {"CycleLabel", "PeriodeLabel", nullptr}}},
};

const Panel PlatePanels[] = {
    {"PDotAreaPanel",
     {{"DotAreaCapPlate", "PlateDotAreaRes", nullptr},
      {"LCMLabelPlate", "PlateLCMResult", nullptr},
      {"DotDiameterCapPlate", "PlateDotDiameterRes", "DDPlateUnit"},
      {"AlphaCapPlate", "PlateAlphaRes", nullptr},
      {"EdgeFactorCapPlate", "EFRes", nullptr},
      {"StdDevCapPlate", "StdDevPlate", "StdPlateUnit"}}},
    {"PLinePanel", {{"PlateLineWidthLabel", "FLineWidthRes", "FLineWidthUnit"}}},
};

const Panel StructPanels[] = {
    {"PlateStructPanel", {{"DotCapStruct", "SDotAreaRes", nullptr}}},
    {"PlateStructAreaPanel", {{"DotAreaCapStruct", "SStructAreaREs", nullptr}}},
    {"StructLCMPanel",
     {{"StructLCMLabel", "SLCMResult", nullptr}, {"AlphaCapStruct", "SAlphaRes", nullptr}}},
    {"PlateLineStructPanel",
     {{"PlateLineStructLabel", "PLineStructRes", nullptr},
      {"StructureFreqLabel", "FreqPlate", nullptr},
      {"StructureCycleLabel", "PeriodePlate", nullptr}}},
};

// The film table also prints the dot diameter the page shows, after the angle.
const Panel FilmPanels[] = {
    {"FilmDotAreaPanel",
     {{"DotAreaCapFilm", "FilmDotAreaRes", nullptr},
      {"LCMLabelFilm", "FilmLCMResult", nullptr},
      {"AlphaCapFilm", "FilmAlphaREs", nullptr},
      {"DotDiameterCapFilm", "FilmDotDiameterRes", "DDFilmUnit"},
      {"FilmEdgeFaktorTitle", "FilmEdgeFaktorRes", nullptr}}},
    {"FilmLineWidthPanel", {{"FLineWidthLabel", "FilmLineWidthRes", "FilmLWMicronsLabel"}}},
};

// Without a label callback every text is empty, so rows keep their space but print blank.
QString labelText(const MeasurementReport& r, const char* name) {
    return r.label ? r.label(name) : QString();
}

// Rows of the shown panels; returns the y below the last row.
template <size_t N>
int copyPanels(ReportCanvas& c, const Panel (&panels)[N], const MeasurementReport& r, int y, int n,
               int x, int dx) {
    for (const Panel& p : panels) {
        // A report without a panelShown callback prints no panel rows at all.
        if (!r.panelShown || !r.panelShown(p.name)) continue;
        for (const Row& row : p.rows) {
            QString value = labelText(r, row.value);
            // The unit is joined with one space: value "V" and unit "U" print as "V U".
            if (row.unit) value += QLatin1Char(' ') + labelText(r, row.unit);
            fitText(c, x, y, labelText(r, row.caption));
            // With x 24 and dx 100 the caption is at 24 and the value at 224; each row moves y
            // down by n.
            fitText(c, x + 2 * dx, y, value);
            y += n;
        }
    }
    return y;
}

// The dot class box of the LAMS page; returns the y below the box.
int copyMaskValues(ReportCanvas& c, const MeasurementReport& r, int y0, int n, int x, int dx) {
    const auto text = [&](double tx, int ty, const char* name) {
        fitText(c, tx, ty, labelText(r, name));
    };
    // With x 24, dx 100 and n 12 the grey box is (20, y0, 504, 96). It starts 4 points left of the
    // captions and holds the header row, three class rows, the deviation row and the tolerance
    // row.
    c.setColor(QColor(128, 128, 128));
    c.rectangle(x - 4, y0, 5 * dx + 4, 8 * n);
    text(x + 2 * dx, y0 + n, "CountCapMask");
    text(x + 3 * dx, y0 + n, "DotDiameterCapMask");
    text(x + 4 * dx, y0 + n, "DotSizeCapMask");
    // Legend circles standing on the baseline of their row.
    const int d = n - 2;
    const struct {
        int row;
        QColor color;
        const char* caption;
        const char* count;
        const char* diameter;
        const char* size;
    } classes[] = {
        {2, Qt::black, "AvgCapMask", "CountValue", "DotDiameterValue", "DotSizeValue"},
        {3, QColor(0, 255, 0), "DotAreammG", "CountValueG", "DotDiameterValueG", "DotSizeValueG"},
        {4, QColor(0, 0, 255), "DotAreammK", "CountValueK", "DotDiameterValueK", "DotSizeValueK"},
    };
    for (const auto& k : classes) {
        const int ty = y0 + k.row * n;
        c.setColor(k.color);
        // d is n - 2, e.g. 10 for n 12, so the circle spans ty - 10 .. ty. setColor changes only
        // the pen, so the circle takes the class colour while the texts keep the text colour.
        c.ellipse(x, ty - d, d, d);
        text(x + n, ty, k.caption);
        text(x + 2 * dx, ty, k.count);
        text(x + 3 * dx, ty, k.diameter);
        text(x + 4 * dx, ty, k.size);
    }
    text(x, y0 + 5 * n, "StdDevCapMask");
    text(x + 3 * dx, y0 + 5 * n, "StdDevRes");
    text(x + 4 * dx, y0 + 5 * n, "DotSizeStdDev");
    text(x, y0 + 6 * n, "DotTolCapMask");
    // The tolerance is the typed text with a percent sign appended, not a label.
    fitText(c, x + 2 * dx, y0 + 6 * n, r.tolerance + QLatin1Char('%'));
    c.setColor(Qt::black);
    // y0 + 7 n is still inside the 8 n box; CopyLAMSData then adds 3 n.
    return y0 + 7 * n;
}

int CopyLAMSData(ReportCanvas& c, const MeasurementReport& r, int y, int n, int x, int dx) {
    y = copyPanels(c, LamsPanels, r, y, n, x, dx);
    // One empty row separates the panels from the dot class box.
    if (r.maskValues) y = copyMaskValues(c, r, y + n, n, x, dx);
    return y + 3 * n;
}

// Type mark: the icon on white, 32 x 32 at (488, y), and the type name right-aligned to 520.
void typeMark(ReportCanvas& c, MType type, int y) {
    if (type == MT_NONE) return;
    c.drawImage(QRectF(488, y, 32, 32), typeMarkBitmap(type));
    const QString name = typeDisplayName(type);
    // The name's right edge is at 520, the icon's right edge, and its baseline is 8 points below
    // the icon's bottom at y + 32.
    c.textOut(520 - c.textWidth(name), y + 40, name);
}

} // namespace

QImage typeMarkBitmap(MType type) {
    // The icon is painted over white, so transparent parts come out white; a null icon leaves a
    // plain white square.
    QImage bmp(MessIconSize, MessIconSize, QImage::Format_RGB32);
    bmp.fill(Qt::white);
    const QImage icon = messIcon(type);
    if (!icon.isNull()) {
        QPainter p(&bmp);
        p.drawImage(0, 0, icon);
    }
    return bmp;
}

QString typeDisplayName(MType type) {
    // The type's name from mtypeName, read as Latin-1 text.
    return QString::fromLatin1(mtypeName(type).data(), qsizetype(mtypeName(type).size()));
}

int CopyPageData(ReportCanvas& c, const MeasurementReport& r, int y, int n, int x, int dx) {
    // Reports outside 1..4 print no table but still advance y by 3 n.
    switch (r.Index) {
    case RI_LAMS:
        return CopyLAMSData(c, r, y, n, x, dx);
    case RI_PLATE:
        return copyPanels(c, PlatePanels, r, y, n, x, dx) + 3 * n;
    case RI_STRUCTURE:
        return copyPanels(c, StructPanels, r, y, n, x, dx) + 3 * n;
    case RI_FILM:
        return copyPanels(c, FilmPanels, r, y, n, x, dx) + 3 * n;
    default:
        return y + 3 * n;
    }
}

// A begin error is returned before anything is drawn. A null body gives a document with the frame
// alone.
QString writeReportDocument(const QString& path, const ReportFrame& frame,
                            const std::function<void(ReportCanvas&)>& body) {
    PdfCanvas pdf;
    PdfProperties props;
    props.fileName = path;
    if (QString e = pdf.begin(path, props); !e.isEmpty()) return e;
    drawFrame(pdf, frame);
    if (body) body(pdf);
    return pdf.commit();
}

// Table names passed to store->add; an index outside 1..4 gives an empty name.
QString reportTable(int index) {
    switch (index) {
    case RI_LAMS:
        return QStringLiteral("MASK");
    case RI_PLATE:
        return QStringLiteral("PLATE");
    case RI_STRUCTURE:
        return QStringLiteral("SPLATE");
    case RI_FILM:
        return QStringLiteral("FILM");
    default:
        return {};
    }
}

int ShowHeadLines(ReportCanvas& c, const QString& font, int y, int n, const QString& s1,
                  const QString& s2, const MeasurementReport& r) {
    ShowTitle(c, font, s1, s2);
    c.setFont(font, false, 9);
    // The serial line sits at a fixed y of 102, whatever y is passed in.
    fitText(c, 24, 102, r.productName + u' ' + r.serialCaption + u' ' + r.serialNo);
    const std::pair<const QString*, const QString*> rows[] = {
        {&r.jobIdCaption, &r.job.JobID},
        {&r.plateCaption, &r.job.Plate},
        {&r.operatorCaption, &r.job.User},
    };
    // Captions are at x 24 and their texts at 150. With y 120 and n 12 the rows are at 120, 132
    // and 144, the comment is at 156 and the return value is 180.
    for (const auto& [caption, text] : rows) {
        fitText(c, 24, y, *caption);
        fitText(c, 150, y, *text);
        y += n;
    }
    fitText(c, 24, y, r.job.Info);
    return y + 2 * n;
}

void drawMeasurementReport(ReportCanvas& c, const QString& font, const MeasurementReport& r) {
    // Table geometry for every page: rows 12 apart, captions at 24, values at 224.
    const int n = 12, x = 24, dx = 100;
    int y = ShowHeadLines(c, font, 120, n, r.productName + u' ' + r.reportTitle, QString(), r);
    // The picture box is 450 x 360 from y 180. y then moves 380 to 560, whether or not a picture
    // is present.
    if (!r.picture.isNull()) c.drawImage(QRectF(80, y, 450, 360), r.picture);
    y += 380;
    c.setFont(font, false, 9);
    switch (r.Index) {
    case RI_LAMS:
        // LAMS prints its table first and the type mark below it. The other pages put the mark at
        // the table's top, right of the values, and do not use the table's end y.
        y = CopyLAMSData(c, r, y, n, x, dx);
        typeMark(c, r.MESSTYPE, y);
        break;
    case RI_PLATE:
        typeMark(c, r.MESSTYPE, y);
        copyPanels(c, PlatePanels, r, y, n, x, dx);
        break;
    case RI_STRUCTURE:
        // Only a MT_PLATEWSI measurement gets the strip and its caption, which push the mark and
        // the table down by 65.
        if (r.MESSTYPE == MT_PLATEWSI) {
            if (!r.stripImage.isNull()) c.drawImage(QRectF(86, y, 433, 50), r.stripImage);
            y += 50;
            fitText(c, 80, y, labelText(r, "StructResLabel"));
            y += 15;
        }
        typeMark(c, r.MESSTYPE, y);
        copyPanels(c, StructPanels, r, y, n, x, dx);
        break;
    case RI_FILM:
        typeMark(c, r.MESSTYPE, y);
        copyPanels(c, FilmPanels, r, y, n, x, dx);
        break;
    default:
        break;
    }
}

QString CreateJPPDF(const QString& path, const ReportFrame& frame, const MeasurementReport& r) {
    // Same steps as writeReportDocument, with the measurement body; a begin error is returned
    // before drawing.
    PdfCanvas pdf;
    PdfProperties props;
    props.fileName = path;
    if (QString e = pdf.begin(path, props); !e.isEmpty()) return e;
    drawFrame(pdf, frame);
    drawMeasurementReport(pdf, frame.fontName, r);
    return pdf.commit();
}

TCalRepFrm::Outcome TCalRepFrm::writeReport(int Index, const QDateTime& now,
                                            const MeasurementReport& r, ProgressSink* sink) {
    (void)Index; // the four measurement reports share one body, chosen by r.Index
    Outcome out;
    // sdr is updated before the file is written, so it changes even when writing then fails.
    const ReportStamp stamp = reportStamp(now);
    sdr = stamp.sdr;
    QString folder;
    // This makeReportFolder call takes no folder name; writeDocument passes one.
    if (QString e = makeReportFolder(HomeDir, folder); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    const QString path = freeReportPath(folder, stamp.file);
    // The font follows the language and is kept in JPFontName for the frame and the body.
    JPFontName = SetRepFont(Sprache, sink);
    ReportFrame frame{LogoBmp, Address, JPFontName, sdr, path};
    if (QString e = CreateJPPDF(path, frame, r); !e.isEmpty()) {
        // The reason is prefixed with the quoted path and a colon.
        out.error = QStringLiteral("\"%1\": %2").arg(path, e);
        return out;
    }
    out.path = path;
    return out;
}

TCalRepFrm::Outcome TCalRepFrm::CreatePDF(int Index, const QDateTime& now,
                                          const MeasurementReport& r, const Plane& ibmp,
                                          const TMessung& mess, ProgressSink* sink) {
    Outcome out = writeReport(Index, now, r, sink);
    // No record is stored when the file was not written.
    if (!out.error.isEmpty()) return out;
    const QString& path = out.path;
    // Without a store the file stays written and only storeError is set, so ok() is false while
    // path still names the report.
    out.storeError = store ? store->add(reportTable(Index), now, ibmp, mess, path, r.job)
                           : QStringLiteral("No measurement database is open; the record of "
                                            "\"%1\" was not stored.")
                                 .arg(path);
    return out;
}

TCalRepFrm::Outcome TCalRepFrm::writeDocument(
    const QDateTime& now, const QString& folderName, const QString& prefix, const QImage& logo,
    const std::function<void(ReportCanvas&, const QString&)>& body, ProgressSink* sink) {
    Outcome out;
    const ReportStamp stamp = reportStamp(now);
    sdr = stamp.sdr;
    QString folder;
    if (QString e = makeReportFolder(HomeDir, folderName, folder); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    // An empty prefix gives a name of "TAVIRON_" followed by the stamp's file part.
    const QString path = freeReportFile(folder, prefix + QStringLiteral("TAVIRON_") + stamp.file);
    JPFontName = SetRepFont(Sprache, sink);
    const ReportFrame frame{logo, Address, JPFontName, sdr, path};
    // Each body call receives this local copy of the chosen font name.
    const QString font = JPFontName;
    if (QString e = writeReportDocument(path, frame, [&](ReportCanvas& c) { body(c, font); });
        !e.isEmpty()) {
        out.error = QStringLiteral("\"%1\": %2").arg(path, e);
        return out;
    }
    out.path = path;
    return out;
}

QString TCalRepFrm::storeOnly(int Index, const QDateTime& now, const Plane& ibmp,
                              const TMessung& mess, const TJobDesc& job) {
    if (!store)
        return QStringLiteral("No measurement database is open; the record was not stored.");
    // The record is stored with an empty file name; with no store, only the message is returned.
    return store->add(reportTable(Index), now, ibmp, mess, QString(), job);
}

} // namespace taviron
