// The LAMS page of the main window and the line modes of the pages: gathers the page's inputs
// and modes, runs the mask, line and line pattern procedures and shows their outcome.

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/value_text.h"
#include "app/view_empty.h"
#include "app/view_pipeline.h"
#include "imaging/fft.h"
#include "imaging/geometry.h"
#include "measure/line_measure.h"
#include "measure/line_pattern.h"
#include "measure/mask_edit.h"
#include "measure/mask_measure.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/window_messages.h"

namespace taviron {

// Collects the LAMS page's inputs and the fixed ruling GLScreen into the parameter set that every
// mask procedure here takes. The tolerance and ruling go as raw text, and the procedure parses
// them.
MaskParams TFrmMain::maskParams() const {
    MaskParams p;
    p.GLScreen = GLScreen;
    p.TolEdit = lams->TolEdit->text().toStdString();
    p.WSILcm = lams->WSILcm->text().toStdString();
    // DSF is 0 when the diameter button is checked, 1 for the size button, and 2 when neither is.
    // If both were checked, the diameter button would win.
    p.DSF = lams->DiameterRB->isChecked() ? 0 : lams->SizeRB->isChecked() ? 1 : 2;
    // An empty language table is passed as null rather than as an empty table. The same test
    // recurs throughout these handlers.
    p.lang = lang.count() > 0 ? &lang : nullptr;
    // The display pipeline with the bars as they stand (the keys are written by UpdateImage).
    p.UpdateImage = displayRefresh(displaySettings());
    return p;
}

// Clears both mode flags. Pops up the manual and line buttons of the LAMS and Plate pages and the
// film's manual button, so no earlier mode stays marked when a new procedure starts.
void TFrmMain::releaseAnalysisModes() {
    ManOn = false;
    LineOn = false;
    for (QPushButton* b : {plate->ManPlatebtn, lams->ManMaskbtn, lams->LineBtn, plate->FLinebtn})
        b->setChecked(false);
    film->ManFilmbtn->setChecked(false);
}

// The tab is looked up by its widget, so the right tab is hidden or shown wherever it sits in the
// tab control.
void TFrmMain::setMaskValuesTabVisible(bool visible) {
    lams->MaskPageControl->setTabVisible(lams->MaskPageControl->indexOf(lams->MaskValues), visible);
}

// Makes each named page panel that exists among the window's children match the workbench's shown
// state. Names without a widget are skipped. The mask values tab is not a panel, so it is set
// separately.
void TFrmMain::mirrorPanels() {
    for (const char* n : pagePanelNames())
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(n)))
            w->setVisible(wb.panels.isShown(n));
    setMaskValuesTabVisible(wb.panels.MaskValues);
}

// Common ending after a mask procedure. Refreshes the labels and panels, shows the mask histogram
// plane from maskView, and draws the result picture rbmp at the current zoom.
void TFrmMain::showMaskResult() {
    ShowLabels();
    mirrorPanels();
    lams->MaskHistImg->setImage(planeToImage(maskView.MaskHistImg));
    DrawZoomed(wb.rbmp);
}

// Ends any manual or line mode first. Setting wb.page to PG_LAMS makes the procedure and the
// labels it fills belong to the LAMS page.
void TFrmMain::AnalyzeMaskbtnClick() {
    if (!imageReady()) return;
    releaseAnalysisModes();
    wb.page = PG_LAMS;
    taviron::AnalyzeMaskbtnClick(wb, *actx, maskParams(), maskView, *this);
    showMaskResult();
    // With no active alternative after the run, nothing was found. The result is still shown
    // before the message appears.
    if (!actx->ActAlternative)
        message("TAVIRON", windowText(&lang, WindowText::NothingFound).toStdString());
    // While statistics are being collected, each analysis adds its record to the shared list.
    if (stats.StatActive) AddStatistic();
}

void TFrmMain::AnalyzeMaskStructClick() {
    if (!imageReady()) return;
    releaseAnalysisModes();
    wb.page = PG_LAMS;
    // The FFT workspace is made on the first structure run and kept for later ones.
    if (!fftWs_) fftWs_ = std::make_unique<FftWorkspace>();
    taviron::AnalyzeMaskStructClick(wb, *actx, *fftWs_, maskParams(), maskView, *this);
    // An empty ruling text from the procedure leaves the edit as the user typed it.
    if (!maskView.WSILcm.empty()) lams->WSILcm->setText(QString::fromStdString(maskView.WSILcm));
    showMaskResult();
    if (stats.StatActive) AddStatistic();
}

void TFrmMain::ManMaskbtnClick() {
    // Without a captured image, the click's own toggle is undone, so the button keeps matching
    // ManOn.
    if (!ImgCaptured) {
        lams->ManMaskbtn->setChecked(ManOn);
        return;
    }
    // ManOn set means this click ends the manual mode.
    if (ManOn) {
        endManualAndLineModes();
        // The class stays as it was edited; the common end shows it.
        ShowLabels();
    } else {
        // The buttons form one group: the manual mode ends the line mode.
        releaseAnalysisModes();
        lams->ManMaskbtn->setChecked(true);
        wb.page = PG_LAMS;
        ManMaskStart(wb, *actx, maskParams(), maskView, *this);
        ManOn = true;
        lams->ManMaskbtn->setChecked(true);
        showMaskResult();
        if (stats.StatActive) AddStatistic();
    }
    // Both branches end here. The mask panels are shown, and the measure type MT_LAMSDOT is set in
    // both the workbench and its current record.
    showMaskPanels(wb, true);
    mirrorPanels();
    wb.MESSTYPE = MT_LAMSDOT;
    wb.MyMess.aType = MT_LAMSDOT;
}

void TFrmMain::ShowMaskAlternative() {
    wb.page = PG_LAMS;
    ShowActiveMaskAlternative(wb, *actx, maskParams(), maskView, *this);
    showMaskResult();
}

// A nonzero GLScreen means a fixed ruling is in force, and the click clears it. Otherwise the user
// is asked for a ruling, with the current result text as the default.
void TFrmMain::FixLAMSScreenbtnClick() {
    if (!ImgCaptured) {
        lams->FixLAMSScreenbtn->setChecked(GLScreen != 0);
        return;
    }
    if (GLScreen != 0) {
        GLScreen = 0;
        lams->FixLAMSScreenbtn->setChecked(false);
    } else {
        // Cancel leaves the button down without a fixed ruling; the next press asks again.
        lams->FixLAMSScreenbtn->setChecked(true);
        const QString caption = QStringLiteral("TAVIRON");
        const QString prompt = lams->LCMlabelMask->text();
        const QString def = lams->LCMResult->text();
        std::optional<QString> answer;
        // When rulingQuery is set, it replaces the input dialog. An empty optional stands for
        // Cancel.
        if (rulingQuery) {
            answer = rulingQuery(caption, prompt, def);
        } else {
            bool ok = false;
            const QString t =
                QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, def, &ok);
            if (ok) answer = t;
        }
        if (answer) {
            // The typed value is parsed and converted with the workbench units. A result of 0
            // means no usable ruling, so the button pops up again.
            GLScreen = fixedScreenPeriod(GetVal(answer->toStdString()), wb.units);
            if (GLScreen == 0) lams->FixLAMSScreenbtn->setChecked(false);
        }
    }
    // Runs in every case once an image is captured. The active alternative is shown again, because
    // maskParams now carries the new GLScreen.
    ShowMaskAlternative();
    wb.panels.show({"LAMSDotDetailspanel", "PDotAreaPanel"});
    mirrorPanels();
}

// Routes a dot click, given in image coordinates, to the handler of the active page. Pages other
// than LAMS, Plate and Film ignore it. ManOn tells MaskDotClick whether manual editing is on.
void TFrmMain::editDotAt(QPoint image, bool ctrl, bool shift) {
    switch (activePage()) {
    case PG_LAMS:
        wb.page = PG_LAMS;
        MaskDotClick(wb, *actx, maskParams(), maskView, *this, image.x(), image.y(), ctrl, shift,
                     ManOn);
        showMaskResult();
        break;
    case PG_PLATE:
        editPlateDotAt(image, ctrl, shift);
        break;
    case PG_FILM:
        editFilmDotAt(image, ctrl, shift);
        break;
    default:
        break;
    }
}

// Ends only the manual mode and its three buttons; LineOn and the line buttons are left as they
// are. The procedure runs for whichever page is active.
void TFrmMain::AutoLineClick() {
    if (!imageReady()) return;
    ManOn = false;
    plate->ManPlatebtn->setChecked(false);
    lams->ManMaskbtn->setChecked(false);
    film->ManFilmbtn->setChecked(false);
    wb.page = activePage();
    const LinePatternResult r = AutoLine(wb, *actx, lang.count() > 0 ? &lang : nullptr, *this);
    ShowLabels();
    mirrorPanels();
    // A negative rc together with a non-empty composite plane puts that composite in the view
    // instead of the usual result.
    if (r.rc < 0 && !r.composite.empty()) AnalyseImage->showImage(planeToImage(r.composite));
    if (stats.StatActive) AddStatistic();
}

// --- line modes
// -------------------------------------------------------------------------------------

void TFrmMain::lineModeClick(int page) {
    // Any page other than LAMS or Plate maps to the film's line button and MT_FILMLINE.
    QPushButton* own = page == PG_LAMS    ? lams->LineBtn
                       : page == PG_PLATE ? plate->FLinebtn
                                          : film->FilmLinebtn;
    const MType type = page == PG_LAMS    ? MT_LAMSLINE
                       : page == PG_PLATE ? MT_PLATELINE
                                          : MT_FILMLINE;
    if (!ImgCaptured) {
        // Toggling back keeps the button as it was before the click.
        own->setChecked(!own->isChecked()); // the click toggled it; nothing happens
        return;
    }
    // Records whether this click switches the line mode off. The film parameter pages use this
    // below.
    const bool ended = LineOn;
    if (LineOn) {
        // Called in both branches. When starting, it ends a running manual mode before LineOn is
        // set.
        endManualAndLineModes();
    } else {
        // One button group: the line mode ends the manual mode.
        endManualAndLineModes();
        LineOn = true;
        own->setChecked(true);
        wb.page = page;
        StartLineMode(wb, *actx, type, lang.count() > 0 ? &lang : nullptr, *this);
        // After StartLineMode, the display plane dbmp is drawn rather than the result plane.
        DrawZoomed(wb.dbmp);
        ShowLabels();
        if (page == PG_FILM) film->FilmParameterPages->show();
    }
    showLineModePanels(wb, page);
    mirrorPanels();
    // The film parameter pages open when the film's line mode starts and close when it ends.
    if (page == PG_FILM && ended) film->FilmParameterPages->hide();
    wb.MESSTYPE = type;
    wb.MyMess.aType = type;
}

void TFrmMain::LineBtnClick() {
    lineModeClick(PG_LAMS);
}
void TFrmMain::FLinebtnClick() {
    lineModeClick(PG_PLATE);
}
void TFrmMain::FilmLinebtnClick() {
    lineModeClick(PG_FILM);
}

// Measures a line dragged between two points on the active page. The length comes from that page's
// line length edit; a page without one uses 500. Returns false, leaving the view untouched, when
// the fit code is 0.
bool TFrmMain::CalcLine(QPoint p1, QPoint p2) {
    const int page = activePage();
    const QLineEdit* edit = page == PG_LAMS        ? lams->LineLenEdit
                            : page == PG_PLATE     ? plate->FLineLenEdit
                            : page == PG_STRUCTURE ? structure->LineLenEditPlate
                            : page == PG_FILM      ? film->FilmLineLenEdit
                                                   : nullptr;
    const double length = edit ? lineLengthFromText(edit->text().toStdString()) : 500;
    wb.page = page;
    const LineDragResult r = taviron::CalcLine(wb, *actx, TPoint{p1.x(), p1.y()},
                                               TPoint{p2.x(), p2.y()}, ZoomOn, length);
    if (r.fit.code == 0) return false;
    DrawZoomed(wb.rbmp);
    // Overlay lines are in image coordinates and are scaled by ZoomOn into view pixels. For
    // example, x0 = 10.25 at ZoomOn 2 gives 20.5 before roundEven.
    const auto view = [this](double v) { return int(roundEven(v * ZoomOn)); };
    // The lines are drawn after DrawZoomed, so they sit on top of the fresh picture.
    for (const OverlayLine& s : wb.overlayLines)
        AnalyseImage->drawLine(QLine(view(s.x0), view(s.y0), view(s.x1), view(s.y1)),
                               QColor::fromRgb(s.rgb), s.width);
    ShowLabels();
    if (stats.StatActive) AddStatistic(); // every measured drag, on every page
    return true;
}

// Also wires the Plate and Film line buttons, because all three line modes share lineModeClick.
void TFrmMain::connectLamsPage() {
    connect(lams->AnalyzeMaskbtn, &QPushButton::clicked, this, [this] { AnalyzeMaskbtnClick(); });
    connect(lams->ManMaskbtn, &QPushButton::clicked, this, [this] { ManMaskbtnClick(); });
    connect(lams->AnalyzeMaskStruct, &QPushButton::clicked, this,
            [this] { AnalyzeMaskStructClick(); });
    connect(lams->FixLAMSScreenbtn, &QPushButton::clicked, this,
            [this] { FixLAMSScreenbtnClick(); });
    connect(lams->AutoLine, &QPushButton::clicked, this, [this] { AutoLineClick(); });
    connect(lams->LineBtn, &QPushButton::clicked, this, [this] { LineBtnClick(); });
    connect(plate->FLinebtn, &QPushButton::clicked, this, [this] { FLinebtnClick(); });
    connect(film->FilmLinebtn, &QPushButton::clicked, this, [this] { FilmLinebtnClick(); });
}

} // namespace taviron
