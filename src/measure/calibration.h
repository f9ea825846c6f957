#pragma once
// The calibration page: measuring a calibration target (a halftone screen of known ruling and dot
// area), rescaling the image scale PixelperInch so that the measured ruling equals the known one,
// deriving the edge weight of the dot sizes from the target's nominal dot area, and writing the
// device configuration file. The window keeps the edits and the unlocked state in a
// CalibrationState and shows the labels the procedures put into wb.labels ("PPIValLabel",
// "CalLCMREs", "CalDotArea", "CalEdgeLabel").
//
// Safety rules of the page: the scale and the files change only while the service password has
// been entered (state.unlocked); Calibbtn and CalEdgebtn act only on the class the last
// CalTargetbtn made, measured with the current scale; every refusal says why.

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "config/config.h"
#include "config/profile.h"

namespace taviron {

class Language;

// At most this many characters in the page's edits ("SERIAL" reads back 24 characters).
constexpr int CalibrationEditMaxLength = 24;

struct CalibrationState {
    // --- edits and choices of the page
    std::string ScreenEdit = "50.00";   // ruling of the target, L/cm
    std::string CalDotAreaEdit = "9.5"; // nominal dot area of the target, %
    std::string SerialEdit = "0000";    // serial number of the device
    int BrandGrp = 0;                   // brand index 0..3
    bool unlocked = false;              // the service password was entered

    // --- the measurement of the last CalTargetbtn
    PSortedDotList targetClass = nullptr; // valid only while the result generation is unchanged
    uint64_t targetGeneration = 0;        // ctx.ResultGeneration after the measurement
    double targetScale = 0;           // PixelperInch the class was measured (or calibrated) with
    std::optional<double> EdgeWeight; // edge weight derived by CalEdgebtn
    // Residuals of the target's dot area against its nominal area (points) that CalEdgebtn
    // measured: with whole pixels and the edge weight in force before it, and with sub-pixel
    // edges (which need no weight).
    std::optional<double> WeightResidual, SubpixelResidual;
    std::optional<EdgeModel> EdgeModelChoice; // the model the operator chose on the page
};

// Outcome of a button: ok, or the reason of the refusal for the operator.
// Which refusal it was, so that a window can say it in the operator's language; Other: only the
// reason's text says it (it carries a value or a file).
enum class CalRefusal { Other, NoImage, Locked, StaleTarget, NoGrid, NoPeriod, NoEdges, NoConfig };

struct CalOutcome {
    bool ok = false;
    std::string reason;
    CalRefusal kind = CalRefusal::Other;
    static CalOutcome success() { return {true, {}}; }
    static CalOutcome refused(std::string why, CalRefusal k = CalRefusal::Other) {
        return {false, std::move(why), k};
    }
};

// Calibrate1Click, step 1: SerialEdit := SerialNo; ScreenEdit := "REFLCM" and CalDotAreaEdit :=
// "REFDOT" of the active configuration; PPIValLabel := the scale. The state locks again.
void OpenCalibration(Workbench& wb, CalibrationState& state, const Config& cfg,
                     const QString& SerialNo);

// Calibrate1Click, step 2: unlocks the protected operations when the typed text (nullopt:
// cancelled) is the calibration password of cfg ("CALPASSWORD"); otherwise locks them.
bool UnlockCalibration(CalibrationState& state, const std::optional<QString>& typed,
                       const Config& cfg);

// AnalyzeCalTarget: segments dbmp at local thresholds, prunes by the mean dark and light areas,
// measures the dots with edge weight 0 and makes the dominant colour with its grid the only
// alternative. Returns the class.
PSortedDotList AnalyzeCalTarget(Workbench& wb, AnalysisContext& ctx, ProgressSink& sink);

// ShowCalAlternative: rbmp := dbmp with the class's dots and cells, MyMess.DotArea (dark share)
// and MyMess.LCM, labels "CalDotArea" and "CalLCMREs". Without a class period both labels show
// no value.
void ShowCalAlternative(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* cls,
                        const Language* lang);

// CalTargetbtnClick: refused without an image; otherwise measures, shows (type MT_CALDOT) and
// remembers the class and the scale for Calibbtn and CalEdgebtn. Adds no statistics record.
CalOutcome CalTargetbtnClick(Workbench& wb, AnalysisContext& ctx, CalibrationState& state,
                             bool ImgCaptured, const Language* lang, ProgressSink& sink);

// CalibbtnClick: PixelperInch := r × PixelperInch / a with r from ScreenEdit and a the ruling
// shown in "CalLCMREs". Refused (nothing changes) while locked, without a fresh target class,
// with a class period of 100 pixels or less, a shown ruling of 30 L/cm or less, an r that is no
// positive number, or a result that is no positive finite number.
CalOutcome CalibbtnClick(Workbench& wb, const AnalysisContext& ctx, CalibrationState& state);

// The edge weight w for which (area + w × edgelen) / d² equals the share (0..1) of the class's
// colour; nullopt without edge pixels, without a period, or for w outside 0 ... 4.
std::optional<double> edgeWeightFor(double area, double edgelen, double distance, double share);

// CalEdgebtnClick: derives the edge weight from the fresh target class and the nominal dot area
// of CalDotAreaEdit; ADDEDGE takes it at once and "CalEdgeLabel" shows it. Before that it
// measures the residual of both edge models on the target ("CalModelRes", see
// edgeModelResiduals), so that the operator can choose the model. Refused while locked,
// without a fresh target, for a nominal area outside (0, 100) or when edgeWeightFor refuses (the
// residuals are shown all the same).
CalOutcome CalEdgebtnClick(Workbench& wb, const AnalysisContext& ctx, CalibrationState& state);

// The edge model chosen on the page (CalEdgeModel): in force at once, written by CreateINIClick
// as "EDGEMODEL". Refused while locked.
CalOutcome CalEdgeModelChange(Workbench& wb, CalibrationState& state, EdgeModel model);

// The text of "CalModelRes": the two residuals of the last CalEdgebtn, e.g.
// "WEIGHT +0.43 / SUBPIXEL -0.05"; "---" for a model without a residual.
std::string edgeModelResiduals(const CalibrationState& state);

// CreateINIClick: writes the device file CALReports/<serial>_TAVIRON.INI (template
// "DEFAULT_TAVIRON.INI" when present + "BRAND", "SERIAL", "PIXELPERINCH" and, once derived or
// chosen, "SEDGE" and "EDGEMODEL") in one atomic write, then "PIXELPERINCH", "REFLCM", "REFDOT"
// (and "SEDGE", "EDGEMODEL") into the
// active configuration file in one atomic rewrite; SerialNo := the padded serial. Refused while
// locked or for a serial that is not isValidSerial after padding. On any failure the reason
// names the file and both files keep their previous bytes. beforeCommit (tests) runs before each
// file is committed; returning false abandons that write.
CalOutcome CreateINIClick(const QString& homeDir, Profile& cf, const Workbench& wb,
                          const CalibrationState& state, QString& SerialNo,
                          const std::function<bool(const QString& path)>& beforeCommit = {});

// Fixed captions of the page that the certificate prints.
struct CalibrationCaptions {
    std::string PPILabel = "Image scale (pixel/inch):";
    std::string ScrLabel = "Target ruling:";
    std::string SharpnesLabel = "Sharpness:";
    std::string BrTitleLabel = "Brightness:";
};

// Everything the calibration certificate reads from the page.
struct CalibrationSheet {
    std::string ScreenEdit, CalDotAreaEdit, SerialEdit;
    std::string paddedSerial; // SerialEdit after padSerial; the certificate's file name part
    bool serialValid = false; // paddedSerial passes isValidSerial
    int BrandGrp = 0;
    bool BrandPanelVisible = false; // the page is unlocked
    CalibrationCaptions captions;
    // results and readouts as the page shows them
    std::string PPIValLabel, CalLCMREs, CalDotArea, Sharplabel, BRLabel;
    double PixelperInch = 0;
    double Maxsharp = 0, ActSharp = 0;
};

CalibrationSheet calibrationSheet(const Workbench& wb, const CalibrationState& state,
                                  const CalibrationCaptions& captions = {});

} // namespace taviron
