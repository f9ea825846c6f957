#pragma once
// The workbench holds the planes and the current result of the main window, so that loading,
// capturing, measuring and showing can be done and tested without a window. Topics add their
// fields in their own block below; operations on the workbench are free functions in app/.

#include <cstdint>

#include "app/config.h"
#include "imaging/hist.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

// --- measurement record, units and result labels
#include "app/measurement.h"
#include "app/result_labels.h"
#include "app/units.h"

namespace taviron {

// Index of the measuring page; also the index into BRConv.
enum PageIndex : int {
    PG_LAMS = 0,
    PG_PLATE = 1,
    PG_STRUCTURE = 2,
    PG_FILM = 3,
    PG_CALIBRATION = 4,
    PG_NONE = 5,
};

struct Workbench {
    Workbench() {
        ibmp.resize(ImWidth, ImHeight);
        dbmp.resize(ImWidth, ImHeight);
        rbmp.resize(ImWidth, ImHeight);
        bgimg.resize(ImWidth, ImHeight);
    }

    // --- planes and brightness range
    Plane ibmp;  // working plane (raw or corrected working values, see the content marker)
    Plane dbmp;  // 8-bit grey plane derived from ibmp
    Plane rbmp;  // copy of dbmp with results and overlays drawn in
    Plane bgimg; // background (zero) image of the active page, raw working values
    TIntImg GIntImg;
    uint32_t maxbr = 0, minbr = 0, avgbr = 0;
    THist aHist;
    bool isDens = false;
    bool isZeroImg = false;

    // --- page
    int page = PG_LAMS; // active measuring page

    // --- measurement record, units and result labels
    Units units;             // image scale, unit mode and decimal places
    TMessung MyMess;         // the current measurement record
    MType MESSTYPE = MT_NONE; // type of the measurement currently shown
    ResultLabels labels;     // captions of the pages' result and unit labels

    // --- program-wide values set from the configuration (edge weights, capture table, ...)
    ProgramValues values;
};

} // namespace taviron
