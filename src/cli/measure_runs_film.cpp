/*
 * Holds the Film page's dot runs and the Plate page's burl run. The three film runs share runFilm
 * and differ only in the handler passed to it. Small adapters give the three click functions one
 * signature, dropping FilmInputs where a button takes none. runFilm sets the modes, inputs and
 * view from RunInputs, runs the handler, and can then show one dot class chosen by --alternative.
 * alternativeProblem checks that choice against the classes the run left in ctx and is also used
 * by the plate runs.
 */
#include "cli/measure_runs_film.h"

#include <cmath>

#include "measure/film_burl.h"
#include "measure/film_measure.h"
#include "measure/mask_measure.h"

namespace taviron::cli {

namespace {

using FilmHandler = FilmOutcome (*)(Workbench&, AnalysisContext&, FilmModes&, const FilmInputs&,
                                    const FilmView&, ProgressSink&);

// The adapters exist so that runFilm can take one function-pointer type for all three buttons.
FilmOutcome standard(Workbench& wb, AnalysisContext& ctx, FilmModes& m, const FilmInputs& in,
                     const FilmView& v, ProgressSink& s) {
    return AnalyzeFilmbtnClick(wb, ctx, m, in, v, s);
}
FilmOutcome mini(Workbench& wb, AnalysisContext& ctx, FilmModes& m, const FilmInputs&,
                 const FilmView& v, ProgressSink& s) {
    return AnalyseKFilmbtnClick(wb, ctx, m, v, s);
}
FilmOutcome clusters(Workbench& wb, AnalysisContext& ctx, FilmModes& m, const FilmInputs&,
                     const FilmView& v, ProgressSink& s) {
    return KFilmClusterbtnClick(wb, ctx, m, v, s);
}

std::string runFilm(FilmHandler h, Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                    ProgressSink& sink) {
    FilmModes modes;
    // Marks the image as captured, since the file was already loaded into the workbench.
    modes.ImgCaptured = true;
    // GFScreen is fixed only with --screen; otherwise the run finds the ruling itself.
    if (in.screen) modes.GFScreen = fixedScreenPeriod(*in.screen, wb.units);
    FilmInputs fin;
    fin.PlateDotTol = in.tolerance;
    FilmView view;
    view.lang = in.lang;
    view.UpdateImage = in.updateImage;
    // The outcome is not inspected; results are read from wb and ctx afterwards.
    h(wb, ctx, modes, fin, view, sink);
    // Checked only after the handler, because the dot classes are produced by this run. An
    // out-of-range n returns the message without showing any class.
    if (in.alternative) {
        if (std::string problem = alternativeProblem(ctx, *in.alternative); !problem.empty())
            return problem;
        ShowFilmAlternativeNo(wb, ctx, modes, *in.alternative, view);
    }
    return {};
}

} // namespace

std::string alternativeProblem(const AnalysisContext& ctx, int n) {
    int count = 0;
    // Counts the nodes of the GAlternative list. n is 1-based: with 3 classes, n = 1..3 passes and
    // n = 0 or 4 fails. With an empty list every n fails, and the message says 0 classes.
    for (PSortedDotList a = ctx.GAlternative; a; a = a->next)
        ++count;
    if (n < 1 || n > count)
        return "--alternative " + std::to_string(n) + ": the image has " + std::to_string(count) +
               " dot classes";
    return {};
}

std::string runFilmDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                        ProgressSink& sink) {
    return runFilm(standard, wb, ctx, in, sink);
}

std::string runFilmMiniDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                            ProgressSink& sink) {
    return runFilm(mini, wb, ctx, in, sink);
}

std::string runFilmClusters(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                            ProgressSink& sink) {
    return runFilm(clusters, wb, ctx, in, sink);
}

// Burls use the Plate page's modes and view. The size limit is passed as its text, and the
// contrast as the slider value. --alternative is not applied here.
std::string runBurls(Workbench& wb, AnalysisContext& ctx, const RunInputs& in, ProgressSink& sink) {
    PlateModes modes;
    modes.ImgCaptured = true;
    if (in.screen) modes.GScreen = fixedScreenPeriod(*in.screen, wb.units);
    BurlInputs bin;
    bin.SizeLimit = in.sizeLimit;
    bin.PlateTHBar = in.contrast;
    PlateView view;
    view.lang = in.lang;
    view.UpdateImage = in.updateImage;
    KodakDotbtnClick(wb, ctx, modes, bin, view, sink);
    return {};
}

bool formsFilmClasses(const MeasureRun& r) {
    // Compares function pointers, so it recognises a table entry by its run function rather than
    // by its name.
    return r.run == runFilmDots || r.run == runFilmClusters;
}

} // namespace taviron::cli
