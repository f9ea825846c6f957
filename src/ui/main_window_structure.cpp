// The Structure page of the main window: gathers the page's inputs, runs the pattern analysis,
// the line structure and the multibeam stripes, keeps the structure reference image and shows
// the outcome.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/view_pipeline.h"
#include "app/view_spectrum.h"
#include "imaging/fft.h"
#include "measure/stripes.h"
#include "measure/structure_cells.h"
#include "measure/structure_lines.h"
#include "measure/structure_reference.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"

namespace taviron {

// The Structure page handlers gather the page's tolerance, measuring-field text and size-measure
// choice into StructureParams. They pass these with the workbench to the structure, line-pattern
// and stripe procedures, then refresh the labels, mirrored panels and pictures from the results.
// The three analysis handlers return at once while no image is ready, set the workbench page to
// the structure page, and all but the line pattern redraw the result plane rbmp. The FFT workspace
// is made on first use and shared with the spectrum display. The structure reference is a member
// plane, filled by saving or opening and shown scaled into its widget.
StructureParams TFrmMain::structureParams() const {
    StructureParams p;
    p.TolEditPlate = structure->TolEditPlate->text().toStdString();
    p.WSILcmPlate = structure->WSILcmPlate->text().toStdString();
    // DSF encodes the size measure: 0 for diameter, 1 for size, and 2 whenever neither of those
    // two radio buttons is checked.
    p.DSF = structure->DiameterRBPlate->isChecked() ? 0
            : structure->SizeRBPlate->isChecked()   ? 1
                                                    : 2;
    // A language table without entries is passed as null, here and in the other handlers.
    p.lang = lang.count() > 0 ? &lang : nullptr;
    p.UpdateImage = displayRefresh(displaySettings());
    return p;
}

void TFrmMain::AnalyzeStructurebtnClick() {
    if (!imageReady()) return;
    releaseAnalysisModes();
    wb.page = PG_STRUCTURE;
    // The workspace is created once and kept, so later analyses and FFTAmplitudeChange reuse the
    // same one.
    if (!fftWs_) fftWs_ = std::make_unique<FftWorkspace>();
    taviron::AnalyzeStructurebtnClick(wb, *actx, *fftWs_, structureParams(), structureView, *this);
    // Only a non-empty field value returned by the analysis replaces the edit's text; an empty one
    // leaves the user's entry standing.
    if (!structureView.WSILcmPlate.empty())
        structure->WSILcmPlate->setText(QString::fromStdString(structureView.WSILcmPlate));
    ShowLabels();
    mirrorPanels();
    // The cell analysis has no stripe histogram: the tab keeps the picture's own histogram.
    structure->PlateStructHist->setImage(darknessHistogramPicture(wb.dbmp));
    // The size histogram of the structure cells is drawn into the LAMS page's picture.
    lams->MaskHistImg->setImage(planeToImage(structureView.mask.MaskHistImg));
    DrawZoomed(wb.rbmp);
}

void TFrmMain::StructAutoLineClick() {
    if (!imageReady()) return;
    ManOn = false;
    plate->ManPlatebtn->setChecked(false);
    lams->ManMaskbtn->setChecked(false);
    wb.page = PG_STRUCTURE;
    const LinePatternResult r =
        taviron::StructAutoLineClick(wb, *actx, lang.count() > 0 ? &lang : nullptr, *this);
    ShowLabels();
    mirrorPanels();
    // Only a negative result code that comes with a composite plane shows that composite;
    // otherwise the view keeps its current picture.
    if (r.rc < 0 && !r.composite.empty()) AnalyseImage->showImage(planeToImage(r.composite));
}

void TFrmMain::LocalDensbtnClick() {
    if (!imageReady()) return;
    wb.page = PG_STRUCTURE;
    const StripeResult r =
        taviron::LocalDensbtnClick(wb, *actx, wb.values.Gravurewidth, HomeDir.toStdString(),
                                   lang.count() > 0 ? &lang : nullptr, *this);
    ShowLabels();
    mirrorPanels();
    // The strip widget's width is fixed to the strip plane's width, so the strip is shown
    // unscaled.
    structure->StripImage->setFixedWidth(r.StripImage.width());
    structure->StripImage->setImage(planeToImage(r.StripImage));
    structure->PlateStructHist->setImage(planeToImage(r.PlateStructHist));
    DrawZoomed(wb.rbmp);
    // The spectrum detail is recomputed from wb.dbmp after the stripe run.
    FFTAmplitudeChange();
    // A file error is reported only after all pictures have been updated.
    if (!r.fileError.empty()) message("TAVIRON", r.fileError);
}

void TFrmMain::showStructureReference() {
    const QSize box = structure->StructRefImg->size();
    structure->StructRefImg->setImage(
        planeToImage(structureReference)
            .scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFrmMain::SaveRefImgClick() {
    // Without a captured image nothing is saved and the shown reference stays as it was.
    if (!ImgCaptured) return;
    const IoResult r = SaveStructureReference(wb.dbmp, HomeDir.toStdString(), structureReference);
    if (!r.ok) {
        message("TAVIRON", r.message);
        return;
    }
    // The reference widget is refreshed only after a successful save.
    showStructureReference();
}

void TFrmMain::OpenStructureREfbtnClick() {
    const ReferenceLoad r = OpenStructureReference(HomeDir.toStdString(), structureReference);
    // The message and the display are decided separately, so a failure message and a loaded
    // reference can both occur.
    if (!r.io.ok) message("TAVIRON", r.io.message);
    if (r.loaded) showStructureReference();
}

void TFrmMain::connectStructurePage() {
    connect(structure->AnalyzeStructurebtn, &QPushButton::clicked, this,
            [this] { AnalyzeStructurebtnClick(); });
    connect(structure->StructAutoLine, &QPushButton::clicked, this,
            [this] { StructAutoLineClick(); });
    connect(structure->StructureStreifen, &QPushButton::clicked, this,
            [this] { LocalDensbtnClick(); });
    connect(structure->SaveRefImg, &QPushButton::clicked, this, [this] { SaveRefImgClick(); });
    connect(structure->OpenStructureREfbtn, &QPushButton::clicked, this,
            [this] { OpenStructureREfbtnClick(); });
}

} // namespace taviron
