#include "procedures.h"

namespace taviron::accuracy {

namespace {

bool anyImage(const synth::Truth&, int) {
    return true;
}

// The threshold the load command selects: its bright share pc (hundredths of a percent) splits
// the image into the two grey populations.
Measured thresholdShare(Workbench& wb, const synth::Truth& t) {
    Measured m;
    const double bright = wb.aHist.pc / 100.0;
    m.dotArea = t.inkDark ? 100 - bright : bright;
    return m;
}

} // namespace

const std::vector<Procedure>& procedures() {
    static const std::vector<Procedure> table{
        {"threshold", AreaReference::Window, anyImage, thresholdShare},
        // The mask, plate and film analyses and the line pattern join here, e.g.
        //   {"lams-analyze", AreaReference::Cell, onPage(PG_LAMS), runAnalyzeMask},
    };
    return table;
}

} // namespace taviron::accuracy
