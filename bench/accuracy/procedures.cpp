#include "procedures.h"

#include <memory>

#include "analysis/analysis_context.h"
#include "app/plate_measure.h"
#include "app/progress.h"

namespace taviron::accuracy {

namespace {

bool anyImage(const synth::Truth&, int) {
    return true;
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

} // namespace

const std::vector<Procedure>& procedures() {
    static const std::vector<Procedure> table{
        {"threshold", AreaReference::Window, anyImage, thresholdShare},
        {"plate-dots", AreaReference::Cell, plateScreen, plateDots},
        // The mask and film analyses and the line pattern join here the same way.
    };
    return table;
}

} // namespace taviron::accuracy
