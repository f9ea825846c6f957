/*
 * Holds the Calibration page's three runs and the result line they print. Each run builds its own
 * CalibrationState from the options and measures the target first. Calibrate and edge then hand
 * that same state to their button's operation. Because the state is a local, nothing one run sets
 * carries into the next file. calibrationLine reads the labels, scale and edge weight that the
 * runs left in the workbench.
 */
#include "cli/measure_runs_calibration.h"

#include <charconv>

#include "app/value_text.h"
#include "measure/calibration.h"

namespace taviron::cli {

namespace {

// The page as the runs see it: the edits from the options (or the configuration), unlocked
// because nothing a run changes outlives the process.
CalibrationState runState(const RunInputs& in) {
    // A new state per call; the edits come only from RunInputs, which defaults them to "50.0" and
    // "9.5".
    CalibrationState st;
    st.ScreenEdit = in.calScreen;
    st.CalDotAreaEdit = in.calDotArea;
    st.unlocked = true;
    return st;
}

std::string measureTarget(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                          CalibrationState& st, ProgressSink& sink) {
    const CalOutcome o = CalTargetbtnClick(wb, ctx, st, true, in.lang, sink);
    // A failed outcome yields its reason as the error text; success yields an empty text.
    return o.ok ? std::string() : o.reason;
}

} // namespace

std::string runCalTarget(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink) {
    CalibrationState st = runState(in);
    return measureTarget(wb, ctx, in, st, sink);
}

std::string runCalibrate(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink) {
    CalibrationState st = runState(in);
    // Both the scale and the edge step depend on the target measured into st. A failed target
    // measurement stops the run and returns its reason before the second step is tried.
    if (std::string e = measureTarget(wb, ctx, in, st, sink); !e.empty()) return e;
    const CalOutcome o = CalibbtnClick(wb, ctx, st);
    return o.ok ? std::string() : o.reason;
}

std::string runCalEdge(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                       ProgressSink& sink) {
    CalibrationState st = runState(in);
    if (std::string e = measureTarget(wb, ctx, in, st, sink); !e.empty()) return e;
    const CalOutcome o = CalEdgebtnClick(wb, ctx, st);
    return o.ok ? std::string() : o.reason;
}

namespace {

// Shortest text that reads back the same number.
std::string number(double v) {
    char buf[64];
    // Without a format argument, to_chars writes the shortest text that parses back to the same
    // double, e.g. 2540.0 gives "2540" and 0.1 gives "0.1". 64 bytes is enough for any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

std::string calibrationLine(const Workbench& wb) {
    // Strips leading spaces only; a label made only of spaces becomes empty.
    auto trimmed = [](std::string s) {
        const size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b);
    };
    return "ruling=" + trimmed(wb.labels.text("CalLCMREs")) +
           "\tdotarea=" + trimmed(wb.labels.text("CalDotArea")) +
           "\tPixelperInch=" + number(wb.units.PixelperInch) +
           "\tEdgeWeight=" + number(wb.values.ADDEDGE);
}

} // namespace taviron::cli
