/*
 * Flips the grey plane between brightness and density. The conversion is chosen by whether ibmp
 * carries the raw content marker, and each branch fills dbmp and aHist before the shared
 * threshold, smoothing and copy to rbmp.
 */
#include "app/density.h"

#include "files/tvn.h"
#include "imaging/grey_planes.h"
#include "imaging/sharpness.h"
#include "imaging/threshold.h"

namespace taviron {

bool toggleDensity(Workbench& wb) {
    wb.MESSTYPE = MT_NONE;
    wb.MyMess.clear();
    const bool raw = contentMarker(wb.ibmp) == CM_RAW;
    if (wb.isDens) {
        if (raw) {
            GetGraybmpAndHistZero(wb.aHist, wb.ibmp, wb.dbmp, wb.bgimg, 255, 0, wb.maxbr, wb.minbr,
                                  1);
        } else {
            TavironHeader h;
            const bool header = GetTaviron(wb.ibmp, h);
            // Without a readable header, the 16-bit values are scaled with 255 and an offset of 0.
            GetGrayBmp16Hist(0, 10000, 255, wb.aHist, wb.ibmp, wb.dbmp,
                             header ? double(h.m) : 255.0, header ? double(h.c) : 0.0, 1, wb.maxbr,
                             wb.minbr);
        }
        wb.isDens = false;
    } else {
        if (raw)
            GetDensbmpAndHistZero(wb.aHist, wb.ibmp, wb.dbmp, wb.bgimg, wb.maxbr, wb.minbr);
        else
            GetDens16bmpAndHist(wb.aHist, wb.ibmp, wb.dbmp, 150, 50);
        wb.isDens = true;
    }
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    GetThreshold(wb.aHist, 0, 257, prozent, th, l, r);
    DrawSharp(wb.dbmp);
    // This copy comes after DrawSharp, so rbmp shows the smoothed plane.
    wb.rbmp = wb.dbmp;
    return wb.isDens;
}

} // namespace taviron
