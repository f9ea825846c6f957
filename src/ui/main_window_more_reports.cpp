// The report buttons of the statistics tabs and of the calibration page: the statistics reports
// (with the job dialog; the mean record is stored with the file) and the calibration
// certificate.

#include <QCheckBox>
#include <QDateTime>
#include <QPushButton>

#include "config/language_ids.h"
#include "reports/calibration_report.h"
#include "reports/statistics_report.h"
#include "reports/workbench_report.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui/stat_tab.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

// Readies the shared report frame before any PDF is written. The home directory, language and
// address text are set on every call. The logo is loaded only once per window, even when that load
// produced a warning.
void TFrmMain::prepareReportFrame() {
    CalRepFrm.HomeDir = HomeDir;
    CalRepFrm.Sprache = Sprache;
    if (!reportLogoLoaded_) {
        QString warning;
        CalRepFrm.LogoBmp = taviron::loadReportLogo(HomeDir, &warning);
        reportLogoLoaded_ = true;
        if (!warning.isEmpty()) message("TAVIRON", warning.toStdString());
    }
    CalRepFrm.Address = readAddressText(HomeDir);
}

// When showReport is set, it takes over display. Otherwise one viewer is made on first use and
// reused, and it appears only when the file opens.
void TFrmMain::showWrittenReport(const QString& path) {
    if (showReport) {
        showReport(path);
        return;
    }
    if (!ReportViewer) {
        ReportViewer = new TReportViewer(this);
        applyWindowTexts(ReportViewer, lang);
    }
    if (ReportViewer->openReport(path)) {
        ReportViewer->show();
        ReportViewer->raise();
    }
}

void TFrmMain::StatPDFbtnClick() {
    statReportClick(PG_LAMS);
}
void TFrmMain::StatPPDFbtnClick() {
    statReportClick(PG_PLATE);
}
void TFrmMain::StatSPDFbtnClick() {
    statReportClick(PG_STRUCTURE);
}

// Writes the statistics report of the given page's tab. A page without a statistics tab does
// nothing.
void TFrmMain::statReportClick(int page) {
    StatTab* tab = statTab(page);
    if (!tab) return;
    // The report ends collecting; the current record becomes the mean, also on Cancel.
    stopCollecting();
    stats.CalcStat();
    // The current record becomes the mean, so a Report button pressed afterwards reports that
    // mean.
    wb.MyMess = stats.av;

    TPDFParam* dlg = reportDialog();
    dlg->setLanguage(lang.count() > 0 ? &lang : nullptr);
    // The check box starts from the SHOWPDF setting, where 1 (the default) means shown. The choice
    // is saved only when the dialog is accepted.
    dlg->ShowPDFbx->setChecked(configInt("SHOWPDF", 1) == 1);
    const int answer = reportQuery ? reportQuery(*dlg) : dlg->exec();
    if (answer != QDialog::Accepted) return;
    const bool show = dlg->ShowPDFbx->isChecked();
    writeConfigInt("SHOWPDF", show ? 1 : 0);
    prepareReportFrame();

    StatReportInput in;
    // Any page other than LAMS or Plate gets the structure index.
    in.Index =
        page == PG_LAMS ? RI_STAT_LAMS : (page == PG_PLATE ? RI_STAT_PLATE : RI_STAT_STRUCTURE);
    in.page = pageReport();
    in.page.Index = in.Index - 4;
    // Copies the tab's 3 columns by 6 rows of cells as they are shown.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 6; ++row)
            in.grid.cells[size_t(col)][size_t(row)] = tab->cell(col, row);
    in.MESSTYPE = wb.MESSTYPE;
    in.units = wb.units;

    BusyScope busyCursor(*this);
    const TCalRepFrm::Outcome o =
        CalRepFrm.CreatePDF(in, stats, QDateTime::currentDateTime(), wb.ibmp, this);
    // A write error stops here. A store error is only reported, and the written file is still
    // shown.
    if (!o.error.isEmpty()) {
        message("TAVIRON",
                windowText(&lang, WindowText::ReportNotWritten).arg(o.error).toStdString());
        return;
    }
    if (!o.storeError.isEmpty()) message("TAVIRON", o.storeError.toStdString());
    if (show) showWrittenReport(o.path);
}

// Reads the page's calibration edits into calState first, so the sheet is built from what the page
// shows.
void TFrmMain::CALPDFbtnClick() {
    readCalibrationEdits();
    const CalibrationSheet sheet = calibrationSheet(wb, calState);
    CalCertificateInput in = calCertificateInput(sheet, reportPicture(wb));
    // Captions and readouts exactly as the page shows them.
    const CalibrationPage* p = calibration;
    in.SharpnesLabel = p->SharpnesLabel->text();
    in.Sharplabel = p->Sharplabel->text();
    in.PPILabel = p->PPILabel->text();
    in.PPIValLabel = p->PPIValLabel->text();
    in.ScrLabel = p->ScrLabel->text();
    in.CalLCMREs = p->CalLCMREs->text();
    in.BrTitleLabel = p->BrTitleLabel->text();
    in.BRLabel = p->BRLabel->text();
    in.ScreenEdit = p->ScreenEdit->text();
    in.title = windowText(&lang, WindowText::CertificateTitle);
    in.serialCaption = uiText(lang, lang::FRMOTHER, lang::frmother::SerialNumber, in.serialCaption);
    // An invalid serial stops the certificate before any file is written, and the message quotes
    // the serial.
    if (!in.serialValid) {
        message(windowText(&lang, WindowText::CalibrationCaption).toStdString(),
                windowText(&lang, WindowText::SerialInvalid).arg(in.SerialEdit).toStdString());
        return;
    }
    // The page shows the serial the certificate carries.
    calState.SerialEdit = in.SerialEdit.toStdString();
    calibration->SerialEdit->setText(in.SerialEdit);
    prepareReportFrame();
    BusyScope busyCursor(*this);
    const TCalRepFrm::Outcome o = CalRepFrm.CreatePDF(in, QDateTime::currentDateTime(), this);
    if (!o.error.isEmpty()) {
        message(windowText(&lang, WindowText::CalibrationCaption).toStdString(),
                windowText(&lang, WindowText::CertificateNotWritten).arg(o.error).toStdString());
        return;
    }
    // The certificate is always shown; statistics reports follow the ShowPDF box instead.
    showWrittenReport(o.path);
}

} // namespace taviron
