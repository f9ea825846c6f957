// The Report button of the main window: asks for the job data, writes the measurement report of
// the active page and stores the record, or stores the record alone; shows the written report.

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/view_startup.h"
#include "config/language_ids.h"
#include "reports/workbench_report.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui/ui_builders.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

// The dialog keeps a pointer to the window's language table. A null dialog just clears PDFParam.
void TFrmMain::setReportDialog(TPDFParam* w) {
    PDFParam = w;
    if (w) w->setLanguage(&lang); // its labels follow the language at each activation
}

// Made on first use with the window as its parent, then reused, so what was typed into it stays
// for the next report.
TPDFParam* TFrmMain::reportDialog() {
    if (!PDFParam) setReportDialog(new TPDFParam(this));
    return PDFParam;
}

// Describes the active page for a report. The label and panelShown lambdas capture this window and
// read it when the report is written, so the report must not outlive the window.
MeasurementReport TFrmMain::pageReport() const {
    MeasurementReport r;
    r.Index = reportIndexOfPage(activePage());
    r.picture = reportPicture(wb);
    r.MESSTYPE = wb.MESSTYPE;
    // Captions and values exactly as the page's labels show them.
    r.label = [this](std::string_view name) {
        const auto* l = findChild<QLabel*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
        return l ? l->text() : QString();
    };
    // The workbench decides the shown panels; the window mirrors them.
    r.panelShown = [this](std::string_view name) { return wb.panels.isShown(name); };
    r.maskValues = wb.panels.MaskValues;
    r.tolerance = lams->TolEdit->text();
    r.productName = productName(Brand);
    r.serialNo = SerialNo;
    if (const auto* strip = findChild<PictureBox*>(QStringLiteral("StripImage")))
        r.stripImage = strip->image();
    // The job captions and data are filled in only once a dialog exists. Before the first dialog
    // they stay default.
    if (PDFParam) {
        r.jobIdCaption = PDFParam->JobIDLabel->text();
        r.plateCaption = PDFParam->PlateLabel->text();
        r.operatorCaption = PDFParam->OperatorLabel->text();
        r.job = PDFParam->job();
    }
    return r;
}

void TFrmMain::ReportbtnClick() {
    if (!ImgCaptured) {
        message("TAVIRON", windowText(&lang, WindowText::NoImageToReport).toStdString());
        return;
    }
    TPDFParam* dlg = reportDialog();
    dlg->setLanguage(lang.count() > 0 ? &lang : nullptr);
    dlg->ShowPDFbx->setChecked(configInt("SHOWPDF", 1) == 1);
    // Accepted writes the PDF, SaveToDB stores the record alone, and any other answer does
    // nothing.
    const int answer = reportQuery ? reportQuery(*dlg) : dlg->exec();
    const int Index = reportIndexOfPage(activePage());
    const QDateTime now = QDateTime::currentDateTime();

    if (answer == QDialog::Accepted) {
        const bool show = dlg->ShowPDFbx->isChecked();
        writeConfigInt("SHOWPDF", show ? 1 : 0);
        // For an Index of 0, the ShowPDF choice is still saved, but nothing is written.
        if (Index == 0) return;
        CalRepFrm.HomeDir = HomeDir;
        CalRepFrm.Sprache = Sprache;
        if (!reportLogoLoaded_) {
            QString warning;
            CalRepFrm.LogoBmp = taviron::loadReportLogo(HomeDir, &warning);
            reportLogoLoaded_ = true;
            if (!warning.isEmpty()) message("TAVIRON", warning.toStdString());
        }
        CalRepFrm.Address = readAddressText(HomeDir);
        BusyScope busyCursor(*this);
        const TCalRepFrm::Outcome o =
            CalRepFrm.CreatePDF(Index, now, pageReport(), wb.ibmp, wb.MyMess, this);
        if (!o.error.isEmpty()) {
            message("TAVIRON",
                    windowText(&lang, WindowText::ReportNotWritten).arg(o.error).toStdString());
            return;
        }
        if (!o.storeError.isEmpty()) message("TAVIRON", o.storeError.toStdString());
        if (show) {
            if (showReport) {
                showReport(o.path);
            } else {
                if (!ReportViewer) {
                    ReportViewer = new TReportViewer(this);
                    applyWindowTexts(ReportViewer, lang);
                }
                if (ReportViewer->openReport(o.path)) {
                    ReportViewer->show();
                    ReportViewer->raise();
                }
            }
        }
    } else if (answer == TPDFParam::SaveToDB) {
        if (Index == 0) return;
        // Stores the record with the job data and the picture without writing a PDF; an error text
        // is shown.
        const QString e = CalRepFrm.storeOnly(Index, now, wb.ibmp, wb.MyMess, dlg->job());
        if (!e.isEmpty()) message("TAVIRON", e.toStdString());
    }
}

void TFrmMain::connectReport() {
    connect(Reportbtn, &QToolButton::clicked, this, [this] { ReportbtnClick(); });
}

} // namespace taviron
