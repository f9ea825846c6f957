#pragma once
// The Plate page's dot measurements without the window: the plate dot analysis (Analyze button
// and F4), the local-threshold analyses for solid dots (with dilatation) and for pixel screens
// (without), the manual selection of plate dots, the fixed screen ruling and the stepping
// through the dot classes. Each fills MyMess, the page's result labels and the overlay in rbmp
// (through ShowAlternative) and tells the window what else to show.
//
// The window keeps its modes and buttons (ImgCaptured, ManOn, LineOn, GScreen, StatActive, the
// button states) and hands them in; these functions change the modes they are given and report
// the rest in PlateOutcome.

#include <functional>
#include <optional>
#include <string>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"

namespace taviron {

struct DisplaySettings;
class Language;

// The controls of the Plate page's "Parameter" tab, as texts the operator typed.
struct PlateInputs {
    std::string PlateDotTol = "10";    // dot size tolerance in percent
    std::string PlateDensEdit = "0.0"; // fixed density threshold in density mode; 0 = automatic
    bool ZOLKStructureFlag = false; // dot sizes of the local-threshold analysis without edge term
};

// Main-window state the Plate procedures read and change.
struct PlateModes {
    bool ImgCaptured = false; // an image is present
    bool ManOn = false;       // manual dot selection active
    bool LineOn = false;      // manual line measurement active
    double GScreen = 0;       // fixed screen period in pixels; 0 = not fixed
    double maxf = 0;          // frequency hint of the class formation
    double maxfcm = 0;
};

// How ShowAlternative refreshes the view: display settings of the pipeline, or else the
// caller's own refresh UpdateImage (neither: rbmp is not refreshed first), and the language for
// the emptied labels (may be null).
struct PlateView {
    const DisplaySettings* display = nullptr;
    const Language* lang = nullptr;
    std::function<void(Workbench&)> UpdateImage = {};
};

// What the window does after a Plate procedure.
struct PlateOutcome {
    bool ran = false;                  // the procedure ran (an image was present)
    bool showDotAreaPanel = false;     // make PDotAreaPanel visible
    bool addStatistic = false;         // add MyMess to the statistics when collecting (StatActive)
    bool drawHist = false;             // redraw the histogram view from aHist
    std::optional<int> histMarkX;      // red vertical line in HistImg at this x (y 103 up to 3)
    bool releaseManualButtons = false; // release ManPlatebtn, ManMaskbtn (and LineBtn, FLinebtn)
    bool manPlateDown = false;         // ManPlatebtn is down afterwards
};

// Dot size tolerance of PlateDotTol, rounded (a text that is no number gives 0).
int plateTolerance(const PlateInputs& in);

// Plate dot analysis (AnalyzePlateBtnClick; also the Analyze command while the Plate page is
// active), type MT_PLATEDOT. Threshold of the plate's grey plane (or the density threshold),
// classes by AnalyzeTRANSImage with the fixed screen round(GScreen), the first class shown.
PlateOutcome AnalyzePlateBtnClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                                  const PlateInputs& in, const PlateView& view,
                                  ProgressSink& progress);

// The local-threshold plate analysis shared by the two handlers below. P > 0 selects the
// dilatation; aTol the tolerance in percent; Screening the fixed period in pixels (0 none).
// FilterTh is accepted and not used. Shows the first class with the mask flag of MT_PLATESDOT.
void AnalyzeKPlate(Workbench& wb, AnalysisContext& ctx, PlateModes& modes, const PlateInputs& in,
                   const PlateView& view, ProgressSink& progress, int FilterTh, int P, int aTol,
                   int Screening);

// Local thresholds with dilatation (DotAnalyze2THClick), type MT_PLATESDOT: solid dots and
// low-contrast plates.
PlateOutcome DotAnalyze2THClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                                const PlateInputs& in, const PlateView& view,
                                ProgressSink& progress);

// Local thresholds without dilatation (DotNXPixelClick), type MT_NXPixel.
PlateOutcome DotNXPixelClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                             const PlateInputs& in, const PlateView& view, ProgressSink& progress);

// Manual plate dot selection (ManPlatebtnClick), type MT_PLATEDOT: switches the mode off when it
// is on; otherwise segments dbmp with the global threshold and shows one empty light class to
// which clicks add dots (PlateDotClick).
PlateOutcome ManPlatebtnClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                              const PlateView& view, ProgressSink& progress);

// A click at image pixel (x, y) while a class is shown (Ctrl adds, Shift removes, manual mode
// toggles): edits the shown class and shows it again. False when nothing changed.
bool PlateDotClick(Workbench& wb, AnalysisContext& ctx, const PlateModes& modes, int x, int y,
                   bool ctrl, bool shift, const PlateView& view);

// Asks for the ruling: caption, prompt and default text; nothing when cancelled.
using RulingQuery = std::function<std::optional<std::string>(
    const std::string& caption, const std::string& prompt, const std::string& defaultText)>;

// Fixing the screen ruling (FixScreenbtnClick). With a fixed screen it is released
// (GScreen := 0). Otherwise the ruling r is asked (prompt LCMLabelPlate, default PlateLCMResult):
// r > 0 fixes GScreen := PixelperInch / (r × LUnits); r <= 0 releases; cancel leaves GScreen 0
// with the button down. The shown class is shown again. fixDown is the button state.
PlateOutcome FixScreenbtnClick(Workbench& wb, const AnalysisContext& ctx, PlateModes& modes,
                               bool& fixDown, const RulingQuery& query, const PlateView& view);

// The Alternative button on the Plate page (AlternativebtnClick): manual mode off, the next
// class (cyclic) shown with the record's type. The window replaces the last statistics entry
// when collecting.
PlateOutcome PlateAlternativeClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                                   const PlateView& view);

// Shows the n-th class of the list (1 = the first) as n − 1 clicks of the Alternative button
// after an analysis would (past the last class the stepping starts again at the first).
// False when there is no image, n < 1 or no class.
bool ShowPlateAlternativeNo(Workbench& wb, AnalysisContext& ctx, PlateModes& modes, int n,
                            const PlateView& view);

// Caption of StructContrast for a position of PlateTHBar.
std::string plateStructContrastText(int position);

} // namespace taviron
