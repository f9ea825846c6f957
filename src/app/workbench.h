#pragma once
// The workbench holds the planes and the current result of the main window, so that loading,
// capturing, measuring and showing can be done and tested without a window. Topics add their
// fields in their own block below; operations on the workbench are free functions in app/.

#include <cstdint>
#include <utility>
#include <vector>

#include "config/config.h"
#include "imaging/hist.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

// --- measurement record, units and result labels
#include "app/measurement.h"
#include "app/page_panels.h"
#include "app/view_overlay.h"
#include "app/result_labels.h"
#include "app/units.h"

// --- focus measure, sharpness reference and dominant frequencies
#include "imaging/fft.h"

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

    // The large buffers of a workbench, handed from a used one to its successor so that a batch
    // allocates them once (see RecycleWorkbench).
    struct Storage;
    explicit Workbench(Storage&& s);

    // --- planes and brightness range
    Plane ibmp;  // working plane (raw or corrected working values, see the content marker)
    Plane dbmp;  // 8-bit grey plane derived from ibmp
    Plane rbmp;  // copy of dbmp with results and overlays drawn in
    Plane bgimg; // background (zero) image of the active page, raw working values
    TIntImg GIntImg;
    // Storage of the working and grey planes the last load replaced: the next load reads into it
    // instead of allocating and clearing new planes. Its content means nothing.
    Plane loadSpareI, loadSpareD;
    uint32_t maxbr = 0, minbr = 0, avgbr = 0;
    THist aHist;
    bool isDens = false;
    bool isZeroImg = false;

    // --- page
    int page = PG_LAMS; // active measuring page

    // --- measurement record, units and result labels
    Units units;              // image scale, unit mode and decimal places
    TMessung MyMess;          // the current measurement record
    MType MESSTYPE = MT_NONE; // type of the measurement currently shown
    ResultLabels labels;      // captions of the pages' result and unit labels
    PagePanels panels;        // result panels shown on the pages and the MaskValues tab
    std::vector<OverlayLine> overlayLines; // lines drawn over rbmp (cleared by ShowEmpty)
    std::vector<DistanceRuler> rulers; // measured distances over the shown picture (ShowEmpty
                                       // and every redraw of the view clear them)

    // --- program-wide values set from the configuration (edge weights, capture table, ...)
    ProgramValues values;

    // --- focus measure and sharpness reference (live view, Save/Clear Sharpness)
    double ActSharp = 0; // focus measure of the last live frame
    double Maxsharp = 0; // largest ActSharp since the last reset
    double SharpRef = 0; // stored reference of the active page; 0 = none

    // --- dominant frequencies of the grey plane (GetMaxFreq) and the FFT work planes, which
    // are allocated on first use and then reused
    double maxa = 0;  // amplitude of the strongest coefficient
    double maxf = 0;  // radius of the dominant frequency, refined
    double maxf2 = 0; // radius of the secondary frequency
    double maxf3 = 0; // radius of the third frequency
    double maxb = 0;  // ring amplitude at the secondary frequency
    FftWorkspace fft;
};

struct Workbench::Storage {
    Plane ibmp, dbmp, rbmp, bgimg;
    TIntImg GIntImg;
    FftWorkspace fft;
    Plane loadSpareI, loadSpareD;
};

inline Workbench::Workbench(Storage&& s)
    : ibmp(std::move(s.ibmp)), dbmp(std::move(s.dbmp)), rbmp(std::move(s.rbmp)),
      bgimg(std::move(s.bgimg)), GIntImg(std::move(s.GIntImg)),
      loadSpareI(std::move(s.loadSpareI)), loadSpareD(std::move(s.loadSpareD)),
      fft(std::move(s.fft)) {}

} // namespace taviron
