#pragma once
// The measurement report of the LAMS, Plate, Structure and FILM pages: head lines with the job
// data, the picture of the image view, the type mark and the value table of the page, exactly as
// the page shows it. TCalRepFrm names the file, writes it and stores the record.

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <string_view>

#include "app/measurement.h"
#include "app/record_store.h"
#include "imaging/plane.h"
#include "reports/report_frame.h"

namespace taviron {

class ProgressSink;
class ReportCanvas;
struct StatReportInput;
struct CalCertificateInput;
struct DbReportInput;
struct Statistics;

// Index of the kind of measurement report.
enum ReportIndex : int { RI_LAMS = 1, RI_PLATE = 2, RI_STRUCTURE = 3, RI_FILM = 4 };

// Database table of a measurement report kind ("MASK", "PLATE", "SPLATE", "FILM"); "" else.
QString reportTable(int index);

// What the body prints, gathered from the page (the window) or the workbench (the tool).
struct MeasurementReport {
    int Index = RI_LAMS;
    QImage picture; // the image view's picture at 1:1 with every overlay
    MType MESSTYPE = MT_NONE;
    // Text of a page label by object name (captions and values as the page shows them).
    std::function<QString(std::string_view)> label;
    // Whether a result panel of the page is shown.
    std::function<bool(std::string_view)> panelShown;
    bool maskValues = false; // LAMS: the dot class tab is shown
    QString tolerance;       // text of TolEdit (percent)
    QString productName;     // product display name of the brand
    QString serialNo;
    // Captions of the report dialog's labels and the job data typed into it.
    QString jobIdCaption = QStringLiteral("Job ID"), plateCaption = QStringLiteral("Plate"),
            operatorCaption = QStringLiteral("Operator");
    // Title word after the product name and the caption of the serial number line.
    QString reportTitle = QStringLiteral("Report"),
            serialCaption = QStringLiteral("Serial Number:");
    TJobDesc job;
    QImage stripImage; // strip profile of a MT_PLATEWSI measurement (may be null)
};

// Head lines: title, serial line at (24, 102), the job rows from y, n apart, then the comment.
// Returns y + 2 n after the comment row.
int ShowHeadLines(ReportCanvas& c, const QString& font, int y, int n, const QString& s1,
                  const QString& s2, const MeasurementReport& r);

// The value table of the page of r.Index (1..4): caption at x, value at x + 2 dx, rows n apart.
// Returns y + 3 n after its last row.
int CopyPageData(ReportCanvas& c, const MeasurementReport& r, int y, int n, int x, int dx);
// The icon of a type on a white 64 x 64 bitmap (the type mark of the reports).
QImage typeMarkBitmap(MType type);
// Display name of a type.
QString typeDisplayName(MType type);

// Writes a document of any kind: the frame, then the body. An empty text on success, else the
// reason; on failure nothing is left at the path.
QString writeReportDocument(const QString& path, const ReportFrame& frame,
                            const std::function<void(ReportCanvas&)>& body);

// The body of the report (below the frame).
void drawMeasurementReport(ReportCanvas& c, const QString& font, const MeasurementReport& r);

// Writes the document: frame and body, committed at the end. An empty text on success, else the
// reason; on failure nothing is left at the path.
QString CreateJPPDF(const QString& path, const ReportFrame& frame, const MeasurementReport& r);

// The report generator. It is never shown; it keeps the logo and address text of the frame.
class TCalRepFrm {
public:
    QString HomeDir;
    QString Sprache = QStringLiteral("English"); // language name (chooses the report font)
    QImage LogoBmp = builtInLogo();
    QStringList Address;          // address text of the header
    QString JPFontName;           // font of the last report
    QString sdr;                  // date line of the last report
    RecordStore* store = nullptr; // where records are stored (none yet: a message)

    struct Outcome {
        QString path;       // the written report (empty when none was written)
        QString error;      // why no report was written
        QString storeError; // why the record was not stored
        bool ok() const { return error.isEmpty() && storeError.isEmpty(); }
    };

    // Writes the measurement report of the kind Index (1..4) at the moment `now` into the
    // "Reports" folder and stores the record with the file name and the same moment. The record
    // is stored only after the file is committed.
    Outcome CreatePDF(int Index, const QDateTime& now, const MeasurementReport& r,
                      const Plane& ibmp, const TMessung& mess, ProgressSink* sink);
    // Names and writes the report of the kind Index at the moment `now` without storing it.
    Outcome writeReport(int Index, const QDateTime& now, const MeasurementReport& r,
                        ProgressSink* sink);
    // Names a file prefix + "TAVIRON_" + stamp + ".pdf" (first free name) in the folder
    // `folderName` of the program folder, created when missing, and writes the frame with `logo`
    // and the body into it.
    Outcome writeDocument(const QDateTime& now, const QString& folderName, const QString& prefix,
                          const QImage& logo,
                          const std::function<void(ReportCanvas&, const QString&)>& body,
                          ProgressSink* sink);
    // The statistics report (Index 5, 6, 7) into "Reports"; after it is written the mean record
    // is stored, but only when the list is not empty and its type belongs to the page.
    Outcome CreatePDF(const StatReportInput& in, const Statistics& stats, const QDateTime& now,
                      const Plane& ibmp, ProgressSink* sink);
    // The calibration certificate (Index 0) into "CALReports", named serial + "_TAVIRON_" +
    // stamp + ".pdf", with the brand's logo; nothing is stored. A serial that may not name a
    // file is refused before anything is written.
    Outcome CreatePDF(const CalCertificateInput& in, const QDateTime& now, ProgressSink* sink);
    // The database report (Index 10) into "PLOTReports"; nothing is stored.
    Outcome CreatePDF(const DbReportInput& in, const QDateTime& now, ProgressSink* sink);
    // Stores the record without a report (empty file name).
    QString storeOnly(int Index, const QDateTime& now, const Plane& ibmp, const TMessung& mess,
                      const TJobDesc& job);
};

} // namespace taviron
