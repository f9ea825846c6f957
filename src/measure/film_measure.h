#pragma once
// The FILM page's dot measurements without the window: the standard film analysis (Analyze), the
// mini-dot analysis, the cluster analysis, the manual dot selection, the stepping through the
// dot classes, the fixed film ruling and the mouse edits of the shown class. Each fills MyMess,
// the page's result labels, the overlay in rbmp (ShowFilmAlternative) and the shown panels
// (FilmDotAreaPanel, after an analysis also FilmDotDetailsPanel) and tells the window what else
// to do.
//
// The window keeps its modes and buttons (ImgCaptured, ManOn, LineOn, GFScreen, the button
// states) and hands them in; these functions change the modes they are given and report the
// rest in FilmOutcome. Adding the record to the statistics is the window's: the outcome says
// when.

#include <optional>
#include <string>

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "measure/plate_measure.h"

namespace taviron {

// The inputs the film procedures read, as texts the operator typed. The film page shares the
// tolerance of the Plate page's "Parameter" tab.
struct FilmInputs {
    std::string PlateDotTol = "10"; // dot size tolerance in percent
};

// Main-window state the film procedures read and change.
struct FilmModes {
    bool ImgCaptured = false; // an image is present
    bool ManOn = false;       // manual dot selection active (shared by the pages)
    bool LineOn = false;      // manual line measurement active
    double GFScreen = 0;      // fixed film screen period in pixels; 0 = the class period is used
    double maxf = 0;          // frequency hint of the class formation
    double maxfcm = 0;
};

// How the film display refreshes the view and names the emptied labels.
using FilmView = PlateView;

// What the window does after a film procedure.
struct FilmOutcome {
    bool ran = false;                  // the procedure ran (an image was present)
    bool addStatistic = false;         // add MyMess to the statistics when collecting
    bool releaseManualButtons = false; // release ManPlatebtn, ManMaskbtn, ManFilmbtn
    bool releaseLineButtons = false;   // release LineBtn, FLinebtn (and FilmLinebtn)
    bool hideFilmParameterPages = false;
    bool manFilmDown = false; // ManFilmbtn is down afterwards
};

// The dot area shown for a class of mean size area in a cell of period d: area / d² × 100, or
// 100 minus that when (isDens and a light class and not inv) or (not isDens and a dark class
// and inv). 0 when d is not positive.
double filmDotArea(double area, double d, bool isBlack, bool inv, bool isDens);

// Shows a film class (ShowFilmAlternative): view refreshed and labels emptied; with a class the
// period (GFScreen when above 0, else the class's), dot area (filmDotArea with isDens), ruling,
// diameter, angle (the grid direction itself) and edge factor go into MyMess and the labels of
// the FILM page, and the class's dots of its colour that do not touch the border are painted
// into rbmp with their cells. MESSTYPE ends as MyMess.aType.
void ShowFilmAlternative(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* tList,
                         bool inv, bool mask, double GFScreen, bool isDens, const FilmView& view);

// Film preparation: the film's grey plane and histogram from ibmp (the Film pair, gamma 1; a
// plain picture keeps its byte), the threshold over bins 0 .. 257, the 3 × 3 smoothing of dbmp,
// rbmp := dbmp and MyMess zeroed. Returns the bright reference position r of the threshold.
int PrepareFilm(Workbench& wb);

// The standard film analysis after the preparation (AnalyzeStandardFilm): threshold plane
// (3 TH + l) div 4, classes by AnalyzeTRANSImage with the fixed screen Round(GFScreen), the
// tolerance of PlateDotTol (fuzzy from 50), no frequency hint; the first class shown as the share
// of the printing (dark) dots, also when the class holds the clear holes above 50 %.
void AnalyzeStandardFilm(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                         const FilmInputs& in, const FilmView& view, ProgressSink& progress);

// The mini-dot analysis after the preparation (AnalyzeFilm(false, true)): dots of 3 to 120
// pixels of either colour, sized without their edge, the dominant colour forms the only class.
void AnalyzeFilm(Workbench& wb, AnalysisContext& ctx, FilmModes& modes, const FilmView& view,
                 ProgressSink& progress);

// The cluster analysis after the preparation (AnalyzeKFilm): two neighbourhood counts with the
// threshold FilterTh join the parts of a textured element into one cluster, the clusters are
// segmented from (10, 10) on, sized with the edge weight ADDEDGE, and the alternatives formed
// (size tolerance 10, edge-factor tolerance 20, no fixed screen).
void AnalyzeKFilm(Workbench& wb, AnalysisContext& ctx, FilmModes& modes, const FilmView& view,
                  ProgressSink& progress, int FilterTh);

// The handlers of the page. Without an image they do nothing (ran false).
// Analyze (MT_FILMDOT): the standard analysis with the density flag set while it runs.
FilmOutcome AnalyzeFilmbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                const FilmInputs& in, const FilmView& view, ProgressSink& progress);
// Mini Dots (MT_FILMSDOT).
FilmOutcome AnalyseKFilmbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                 const FilmView& view, ProgressSink& progress);
// Cluster (MT_FILMCLUSTER), with the bright reference position as the filter threshold.
FilmOutcome KFilmClusterbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                 const FilmView& view, ProgressSink& progress);
// Manual (MT_FILMDOT; a toggle): switches the mode off when it is on; otherwise segments dbmp
// at (3 TH + l) div 4, sizes the dots with twice their edge and shows one empty light class to
// which clicks add dots (FilmDotClick).
FilmOutcome ManFilmbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                            const FilmView& view, ProgressSink& progress);
// Alternative: manual mode off, the next class (cyclic) shown with the record's type.
FilmOutcome FilmAlternativeClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                 const FilmView& view);
// Fix (works without an image): releases a fixed ruling, or asks for one (prompt LCMLabelFilm,
// default FilmLCMResult): v > 0 fixes GFScreen := PixelperInch / (v × LUnits), v <= 0 releases,
// cancel keeps the button down and nothing fixed. The shown class is shown again. fixDown is
// the button state.
FilmOutcome FixFScreenbtnClick(Workbench& wb, const AnalysisContext& ctx, FilmModes& modes,
                               bool& fixDown, const RulingQuery& query, const FilmView& view);
// A click at image pixel (x, y) on the FILM page while a class is shown (Ctrl adds, Shift
// removes, manual mode toggles); the class is shown again. True when a dot was added or removed.
bool FilmDotClick(Workbench& wb, AnalysisContext& ctx, const FilmModes& modes, int x, int y,
                  bool ctrl, bool shift, const FilmView& view);

// Shows the n-th class of the list (1 = the first) as n − 1 clicks of the Alternative button
// after an analysis would. False when there is no image, n < 1 or no class.
bool ShowFilmAlternativeNo(Workbench& wb, AnalysisContext& ctx, FilmModes& modes, int n,
                           const FilmView& view);

} // namespace taviron
