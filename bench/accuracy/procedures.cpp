#include "procedures.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/value_text.h"
#include "measure/film_burl.h"
#include "measure/film_measure.h"
#include "measure/line_measure.h"
#include "measure/line_pattern.h"
#include "measure/mask_measure.h"
#include "measure/plate_measure.h"
#include "measure/stripes.h"
#include "measure/structure_cells.h"
#include "measure/structure_lines.h"
#include "app/workbench_io.h"
#include "measure/calibration.h"
#include "measure/line_pattern.h"
#include "measure/mask_measure.h"
#include "measure/plate_measure.h"
#include "synth/synth_files.h"

namespace taviron::accuracy {

namespace {

bool anyImage(const synth::Truth&, int) {
    return true;
}

bool lamsScreen(const synth::Truth& t, int page) {
    return page == PG_LAMS && t.kind == "screen";
}
bool lamsLines(const synth::Truth& t, int page) {
    return page == PG_LAMS && t.kind == "lines";
}

bool lamsCells(const synth::Truth& t, int page) {
    return page == PG_LAMS && t.kind == "cells";
}

bool structureCells(const synth::Truth& t, int page) {
    return page == PG_STRUCTURE && t.kind == "cells";
}
bool structureLines(const synth::Truth& t, int page) {
    return page == PG_STRUCTURE && t.kind == "lines";
}
bool structureStripes(const synth::Truth& t, int page) {
    return page == PG_STRUCTURE && t.kind == "multibeam";
}

bool plateScreen(const synth::Truth& t, int page) {
    return page == PG_PLATE && t.kind == "screen";
}

// The values a dot procedure leaves in the measurement record; without a screen period the
// procedure found nothing to report.
Measured fromRecord(const TMessung& r) {
    Measured m;
    if (!(r.LCM > 0)) {
        m.none = "no screen found";
        return m;
    }
    m.dotArea = r.DotArea;
    m.rulingLcm = r.LCM;
    m.angleDeg = r.Alpha;
    m.diameterUm = r.DiamAvg;
    return m;
}

// The threshold the load command selects: its bright share pc (hundredths of a percent) splits
// the image into the two grey populations.
Measured thresholdShare(Workbench& wb, const synth::Truth& t) {
    Measured m;
    const double bright = wb.aHist.pc / 100.0;
    m.dotArea = t.inkDark ? 100 - bright : bright;
    return m;
}

// The plate dot analysis (Analyze on the Plate page); the first class is the one shown.
Measured plateDots(Workbench& wb, const synth::Truth&) {
    auto ctx = std::make_unique<AnalysisContext>();
    PlateModes modes;
    modes.ImgCaptured = true;
    NullProgress sink;
    AnalyzePlateBtnClick(wb, *ctx, modes, PlateInputs{}, PlateView{}, sink);
    return fromRecord(wb.MyMess);
}

// The automatic dot measurement of the LAMS page (Analyze).
Measured lamsDots(Workbench& wb, const synth::Truth&) {
    auto ctx = std::make_unique<AnalysisContext>();
    MaskView view;
    NullProgress sink;
    AnalyzeMaskbtnClick(wb, *ctx, MaskParams{}, view, sink);
    Measured m = fromRecord(wb.MyMess);
    // The mask page reports the grid direction itself, counted towards +y (clockwise as the
    // image is shown); the plate page and the truth count the screen angle the other way.
    if (m.angleDeg) m.angleDeg = 90 - *m.angleDeg;
    return m;
}

// The line pattern of the LAMS page (AutoLine). It reports the dark share and the width of the
// dark lines; the truth describes the printing lines, which are light on a mask.
Measured linePattern(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    AutoLine(wb, *ctx, nullptr, sink);
    const TMessung& r = wb.MyMess;
    Measured m;
    m.dotArea = t.inkDark ? r.DotArea : 100 - r.DotArea;
    if (!(r.Freq1 > 0)) {
        m.none = "no line frequency found";
        return m;
    }
    m.rulingLcm = r.Freq1;
    m.lineWidthUm = t.inkDark ? r.LineWidth : r.Periode1 - r.LineWidth;
    return m;
}

// The pixel pattern of the LAMS page (AnalyzeMaskStruct), told the nominal ruling of the
// pattern as the operator types it into WSILcm.
Measured pixelPattern(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    MaskView view;
    NullProgress sink;
    MaskParams p;
    p.WSILcm = std::to_string(std::lround(t.rulingLcm * 2.54 / wb.units.LUnits));
    AnalyzeMaskStructClick(wb, *ctx, wb.fft, p, view, sink);
    Measured m = fromRecord(wb.MyMess);
    if (m.angleDeg) m.angleDeg = 90 - *m.angleDeg; // as for the mask dots
    return m;
}

// The pattern analysis of the Structure page, told the nominal ruling. It reports the dark share
// of the cells; the truth's dot area is the share of the openings, dark or light.
Measured structureCellsRun(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    StructureView view;
    NullProgress sink;
    StructureParams p;
    p.WSILcmPlate = std::to_string(std::lround(t.rulingLcm * 2.54 / wb.units.LUnits));
    AnalyzeStructurebtnClick(wb, *ctx, wb.fft, p, view, sink);
    Measured m = fromRecord(wb.MyMess);
    if (m.dotArea && !t.elementsDark) m.dotArea = 100 - *m.dotArea;
    if (m.angleDeg) m.angleDeg = 90 - *m.angleDeg; // as for the mask dots
    return m;
}

// The line structure of the Structure page: dark share, frequency and width of the dark lines.
Measured structureLinesRun(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    StructAutoLineClick(wb, *ctx, nullptr, sink);
    const TMessung& r = wb.MyMess;
    Measured m;
    m.dotArea = t.inkDark ? r.DotArea : 100 - r.DotArea;
    if (!(r.Freq1 > 0)) {
        m.none = "no line frequency found";
        return m;
    }
    m.rulingLcm = r.Freq1;
    m.lineWidthUm = t.inkDark ? r.LineWidth : r.Periode1 - r.LineWidth;
    return m;
}

// The multibeam stripes with the nominal half width of the rendered stripe; the dark share
// inside the stripe is compared (dA column).
Measured stripesRun(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    const StripeResult r =
        LocalDensbtnClick(wb, *ctx, int(std::lround(t.stripeWidthUm / 2)),
                          std::filesystem::temp_directory_path(), nullptr, sink);
    Measured m;
    if (!r.hasR) {
        m.none = "no sample in the stripe";
        return m;
    }
    m.stripeDark = r.R;
    return m;
}

bool singleLine(const synth::Truth& t, int) {
    return t.kind == "line";
}

// The manual line width of the page (line mode, then a click on the line at the image centre,
// where the rendered line passes): the line under the drag is fitted (DrawLine).
Measured lineWidthRun(Workbench& wb, const synth::Truth&) {
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    const MType type = wb.page == PG_PLATE  ? MT_PLATELINE
                       : wb.page == PG_FILM ? MT_FILMLINE
                                            : MT_LAMSLINE;
    StartLineMode(wb, *ctx, type, nullptr, sink);
    const TPoint c{ImWidth / 2, ImHeight / 2};
    const LineDragResult r = CalcLine(wb, *ctx, c, c, 1, 500);
    Measured m;
    if (!r.dotsFound || r.fit.code == LO_NONE) {
        m.none = "no line found";
        return m;
    }
    m.lineWidthUm = wb.MyMess.LineWidth;
    return m;
}

bool filmScreen(const synth::Truth& t, int page) {
    return page == PG_FILM && t.kind == "screen";
}

// Mini dots: dark film dots of 3 to 120 pixels.
bool filmMiniDots(const synth::Truth& t, int page) {
    return filmScreen(t, page) && t.elementsDark && t.elementAreaPx >= 3 && t.elementAreaPx <= 120;
}

// Burls: light plate dots below the default size limit of 20 µm.
bool plateBurls(const synth::Truth& t, int page) {
    return plateScreen(t, page) && !t.elementsDark && t.elements == "dots" &&
           t.elementDiameterUm <= 20;
}

// The mini-dot and cluster classes show the share of their own colour, the standard film
// analysis the share of the dark (printing) dots; both show the grid direction: back to the
// printing share and the screen angle of the truth; the diameter is the label's (µm).
Measured fromFilmClass(const Workbench& wb, const AnalysisContext& ctx, const synth::Truth& t,
                       bool darkShare = false) {
    Measured m = fromRecord(wb.MyMess);
    if (!m.dotArea) return m;
    const bool dark = darkShare || (ctx.ActAlternative && ctx.ActAlternative->isBlack);
    if (dark != t.inkDark) m.dotArea = 100 - *m.dotArea;
    m.angleDeg = 90 - *m.angleDeg;
    m.diameterUm.reset();
    double d = 0;
    if (GetValue(wb.labels.text("FilmDotDiameterRes"), d)) m.diameterUm = d;
    return m;
}

Measured filmDots(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    FilmModes modes;
    modes.ImgCaptured = true;
    NullProgress sink;
    AnalyzeFilmbtnClick(wb, *ctx, modes, FilmInputs{}, PlateView{}, sink);
    return fromFilmClass(wb, *ctx, t, true);
}

Measured filmMini(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    FilmModes modes;
    modes.ImgCaptured = true;
    NullProgress sink;
    AnalyseKFilmbtnClick(wb, *ctx, modes, PlateView{}, sink);
    return fromFilmClass(wb, *ctx, t);
}

Measured filmCluster(Workbench& wb, const synth::Truth& t) {
    auto ctx = std::make_unique<AnalysisContext>();
    FilmModes modes;
    modes.ImgCaptured = true;
    NullProgress sink;
    KFilmClusterbtnClick(wb, *ctx, modes, PlateView{}, sink);
    return fromFilmClass(wb, *ctx, t);
}

// The burl measurement with the Plate page's defaults (size limit 20 µm, contrast 0).
Measured burls(Workbench& wb, const synth::Truth&) {
    auto ctx = std::make_unique<AnalysisContext>();
    PlateModes modes;
    modes.ImgCaptured = true;
    NullProgress sink;
    KodakDotbtnClick(wb, *ctx, modes, BurlInputs{}, PlateView{}, sink);
    return fromRecord(wb.MyMess);
}

// The calibration targets of the table: 50 L/cm, 9.5 % round dark dots on film.
bool calibrationTarget(const synth::Truth& t, int page) {
    return page == PG_FILM && t.kind == "screen" && t.rulingLcm == 50 && t.dotArea == 9.5 &&
           t.shape == "round";
}

// The calibration page on a target, starting from the program's 43000 pixels per inch: the
// ruling column shows the error of the calibrated scale in percent of the true scale, the dot
// area column the dark share the page shows.
Measured calibration(Workbench& wb, const synth::Truth& t) {
    wb.units.PixelperInch = 43000;
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    CalibrationState st;
    st.unlocked = true;
    st.ScreenEdit = std::to_string(t.rulingLcm);
    CalTargetbtnClick(wb, *ctx, st, true, nullptr, sink);
    const CalOutcome o = CalibbtnClick(wb, *ctx, st);
    Measured m;
    if (!o.ok) {
        m.none = o.reason;
        return m;
    }
    m.dotArea = wb.MyMess.DotArea;
    m.rulingLcm = t.rulingLcm * wb.units.PixelperInch / t.PixelperInch;
    return m;
}

// The edge weight the calibration page derives from a target seen through the same optics
// (blur), measured once per blur level.
double calibratedEdgeWeight(double blur) {
    static std::mutex m;
    static std::map<double, double> weights;
    const std::lock_guard lock(m);
    if (auto it = weights.find(blur); it != weights.end()) return it->second;
    synth::Scene sc = synth::calibrationTarget(50, 9.5);
    sc.blurSigma = blur;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_FILM);
    const auto dir = std::filesystem::temp_directory_path() / "taviron-accuracy-edge";
    std::filesystem::create_directories(dir);
    const auto fn = dir / ("target-" + std::to_string(blur) + ".TVN");
    double w = 1.9; // the default weight when the target cannot be measured
    auto wb = std::make_unique<Workbench>();
    ImageFileOptions opt;
    opt.homeDir = dir;
    opt.serialNo = "0";
    if (synth::writeTvn(img, fn).ok && loadImageFile(*wb, fn, opt).ok) {
        auto ctx = std::make_unique<AnalysisContext>();
        NullProgress sink;
        CalibrationState st;
        st.unlocked = true;
        st.CalDotAreaEdit = "9.5";
        CalTargetbtnClick(*wb, *ctx, st, true, nullptr, sink);
        if (CalEdgebtnClick(*wb, *ctx, st).ok) w = *st.EdgeWeight;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    weights[blur] = w;
    return w;
}

// The LAMS dot measurement with the edge weight derived from a target of the same optics.
Measured lamsDotsEdgeCalibrated(Workbench& wb, const synth::Truth& t) {
    wb.values.ADDEDGE = calibratedEdgeWeight(t.blurSigma);
    return lamsDots(wb, t);
}

} // namespace

const std::vector<Procedure>& procedures() {
    static const std::vector<Procedure> table{
        {"threshold", AreaReference::Window, false, anyImage, thresholdShare},
        {"lams-dots", AreaReference::Cell, true, lamsScreen, lamsDots},
        {"plate-dots", AreaReference::Cell, true, plateScreen, plateDots},
        {"line-pattern", AreaReference::Window, true, lamsLines, linePattern},
        {"pixel-pattern", AreaReference::Cell, false, lamsCells, pixelPattern},
        {"structure-cells", AreaReference::Cell, false, structureCells, structureCellsRun},
        {"line-structure", AreaReference::Window, true, structureLines, structureLinesRun},
        {"multibeam", AreaReference::Window, true, structureStripes, stripesRun},
        {"line-width", AreaReference::Window, true, singleLine, lineWidthRun},
        {"film-dots", AreaReference::Cell, true, filmScreen, filmDots},
        {"film-mini", AreaReference::Cell, true, filmMiniDots, filmMini},
        {"film-cluster", AreaReference::Cell, false, filmScreen, filmCluster},
        {"burl", AreaReference::Cell, false, plateBurls, burls},
        // The film analyses join here the same way.
        {"calibration", AreaReference::Cell, false, calibrationTarget, calibration},
        {"lams-dots after edge calibration", AreaReference::Cell, false, lamsScreen,
         lamsDotsEdgeCalibrated},
    };
    return table;
}

} // namespace taviron::accuracy
