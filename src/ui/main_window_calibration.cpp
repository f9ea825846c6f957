// The CALIBRATION page of the main window: opening it with the service password, measuring the
// target, calibrating the scale and the edge weight, writing the device configuration file.

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <utility>

#include "app/view_model.h"
#include "config/language_ids.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

// Wires the Calibration menu command and the page's buttons to the window's handlers. Most
// handlers read the edits, call the free function of the same name in namespace taviron on wb and
// calState, refresh the page, and report a refusal from the returned CalOutcome.
void TFrmMain::connectCalibrationPage() {
    connect(Calibrate1, &QAction::triggered, this, [this] { Calibrate1Click(); });
    CalibrationPage* c = calibration;
    connect(c->Cancelbtn, &QPushButton::clicked, this, [this] { CancelbtnClick(); });
    connect(c->CalTargetbtn, &QPushButton::clicked, this, [this] { CalTargetbtnClick(); });
    connect(c->Calibbtn, &QPushButton::clicked, this, [this] { CalibbtnClick(); });
    connect(c->CalEdgebtn, &QPushButton::clicked, this, [this] { CalEdgebtnClick(); });
    connect(c->CreateINI, &QPushButton::clicked, this, [this] { CreateINIClick(); });
    connect(c->CALPDFbtn, &QPushButton::clicked, this, [this] { CALPDFbtnClick(); });
    // Index 1 selects Subpixel and any other index selects Weight, the same mapping
    // showCalibration uses. Refreshing afterwards sets the combo back to the model actually in
    // wb.values.edgeModel, so a refused change does not stay shown.
    connect(c->CalEdgeModel, &QComboBox::activated, this, [this](int index) {
        calibrationRefused(taviron::CalEdgeModelChange(
            wb, calState, index == 1 ? EdgeModel::Subpixel : EdgeModel::Weight));
        showCalibration();
    });
}

// Copies what the operator typed into calState. Each action handler calls this first, so the free
// functions see the current edits and not the values from the last showCalibration.
void TFrmMain::readCalibrationEdits() {
    calState.ScreenEdit = calibration->ScreenEdit->text().toStdString();
    calState.CalDotAreaEdit = calibration->CalDotAreaEdit->text().toStdString();
    calState.SerialEdit = calibration->SerialEdit->text().toStdString();
    calState.BrandGrp = calibration->brandIndex();
}

// Does the reverse of readCalibrationEdits: it writes calState, the lock state, the edge model and
// the residual text back to the page. It runs after each operation so that computed values appear.
void TFrmMain::showCalibration() {
    calibration->ScreenEdit->setText(QString::fromStdString(calState.ScreenEdit));
    calibration->CalDotAreaEdit->setText(QString::fromStdString(calState.CalDotAreaEdit));
    calibration->SerialEdit->setText(QString::fromStdString(calState.SerialEdit));
    calibration->setUnlocked(calState.unlocked);
    calibration->CalEdgeModel->setCurrentIndex(wb.values.edgeModel == EdgeModel::Subpixel ? 1 : 0);
    ShowLabels();
    calibration->CalModelRes->setText(QString::fromStdString(edgeModelResiduals(calState)));
}

// Returns at once on success, so callers may pass every outcome here without checking it first.
void TFrmMain::calibrationRefused(const CalOutcome& o) {
    if (o.ok) return;
    // The refusals without a value or file speak the language; the others keep their reason.
    static constexpr std::pair<CalRefusal, WindowText> Said[] = {
        {CalRefusal::NoImage, WindowText::NoImage},
        {CalRefusal::Locked, WindowText::CalLocked},
        {CalRefusal::StaleTarget, WindowText::CalStaleTarget},
        {CalRefusal::NoGrid, WindowText::CalNoGrid},
        {CalRefusal::NoPeriod, WindowText::CalNoPeriod},
        {CalRefusal::NoEdges, WindowText::CalNoEdges},
        {CalRefusal::NoConfig, WindowText::CalNoConfiguration},
    };
    // The outcome's own reason is the default. A kind listed in Said replaces it with the text in
    // the current language, and each kind appears only once in the table.
    std::string why = o.reason;
    for (const auto& [kind, text] : Said)
        if (kind == o.kind) why = windowText(&lang, text).toStdString();
    message(windowText(&lang, WindowText::CalibrationCaption).toStdString(), why);
}

// The configuration is loaded before OpenCalibration, so the page starts from the file's current
// contents.
void TFrmMain::Calibrate1Click() {
    // 1. Edits from the device and the active configuration, the scale in force.
    cfg.load(cf);
    OpenCalibration(wb, calState, cfg, SerialNo);
    // With no language loaded, or an empty entry, the edge buttons keep their existing caption.
    const QString edge = lang.count() > 0 ? lang.text(QString::fromLatin1(lang::MEASRESULT),
                                                      lang::measresult::EdgeWeight)
                                          : QString();
    if (!edge.isEmpty()) {
        calibration->CalEdgebtn->setText(edge);
        calibration->CalEdgeCap->setText(edge);
    }
    // 2. The service password, typed masked; it is compared as a digest and never kept.
    const QString caption = QStringLiteral("Password: ");
    const QString prompt = QStringLiteral("Insert Password: ");
    // Stays empty when the dialog is cancelled. When passwordQuery is set, it supplies the answer
    // instead of the dialog.
    std::optional<QString> typed;
    if (passwordQuery) {
        typed = passwordQuery(caption, prompt);
    } else {
        bool ok = false;
        const QString t =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Password, QString(), &ok);
        if (ok) typed = t;
    }
    // Called even on cancel, with an empty optional. showCalibration then applies whatever lock
    // state calState.unlocked holds.
    UnlockCalibration(calState, typed, cfg);
    showCalibration();
    // 3. The page shown and active.
    Analyzepages->setTabVisible(TAB_CALIBRATION, true);
    Analyzepages->setCurrentIndex(TAB_CALIBRATION);
}

// Only hides the tab and returns to TAB_LAMS; calState and the configuration are left as they are.
void TFrmMain::CancelbtnClick() {
    Analyzepages->setTabVisible(TAB_CALIBRATION, false);
    Analyzepages->setCurrentIndex(TAB_LAMS);
}

// Live analysis modes are released before measuring. The language is passed as null when none is
// loaded. A refusal returns before any redraw, so the current picture stays on screen.
void TFrmMain::CalTargetbtnClick() {
    readCalibrationEdits();
    releaseAnalysisModes();
    const CalOutcome o = taviron::CalTargetbtnClick(wb, *actx, calState, ImgCaptured,
                                                    lang.count() > 0 ? &lang : nullptr, *this);
    if (!o.ok) {
        calibrationRefused(o);
        return;
    }
    showCalibration();
    mirrorPanels();
    DrawZoomed(wb.rbmp);
    progress(100);
}

void TFrmMain::CalibbtnClick() {
    readCalibrationEdits();
    BusyScope busy(*this);
    progress(0);
    const CalOutcome o = taviron::CalibbtnClick(wb, *actx, calState);
    progress(100);
    // The page is refreshed before the refusal message, so whatever state the call left is visible
    // even when it failed.
    showCalibration();
    calibrationRefused(o);
}

void TFrmMain::CalEdgebtnClick() {
    readCalibrationEdits();
    BusyScope busy(*this);
    progress(0);
    const CalOutcome o = taviron::CalEdgebtnClick(wb, *actx, calState);
    progress(100);
    showCalibration();
    calibrationRefused(o);
}

// Writes the configuration file under HomeDir for SerialNo. The page is not refreshed afterwards,
// because nothing in calState is shown to change.
void TFrmMain::CreateINIClick() {
    readCalibrationEdits();
    BusyScope busy(*this);
    progress(0);
    const CalOutcome o = taviron::CreateINIClick(HomeDir, cf, wb, calState, SerialNo);
    progress(100);
    calibrationRefused(o);
}

} // namespace taviron
