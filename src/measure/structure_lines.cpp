#include "measure/structure_lines.h"
#include "measure/line_pattern.h"

#include <QString>

#include <algorithm>

#include "analysis/line_fit.h"
#include "analysis/segmentation.h"
#include "app/max_freq.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "imaging/threshold.h"

namespace taviron {

int lineStructureTolerance(int k) {
    return std::min(std::max(k + 10000, 0), 10000);
}

LinePatternResult StructAutoLineClick(Workbench& wb, AnalysisContext& ctx, const Language* lang,
                                      ProgressSink& sink) {
    BusyScope busy(sink);
    LinePatternResult res;
    const Units& u = wb.units;
    const int dg = u.Digits;
    ResultLabels& L = wb.labels;
    TMessung& M = wb.MyMess;

    // 1. Fresh result, record and labels: without a frequency nothing of an older measurement
    // may pass as new.
    sink.progress(0);
    ClearResult(ctx);
    ShowEmpty(wb, lang);
    M.clear();
    if (lang && lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
        L.set("DotAreaCapStruct",
              lang->text(QString::fromLatin1(lang::MEASRESULT), lang::measresult::PatternArea)
                  .toStdString());

    // 2. Dark share (the complement of the weighted light share), weighted towards the centre.
    const DarkLineShare dl = darkLineShare(wb);
    const double p = dl.share;
    res.darkShare = p;
    L.set("SStructAreaREs", SetVal(dg, 100 * p) + "%");
    M.DotArea = 100 * p;

    // 3. Dominant frequencies; the picture of the rings unless the image is all dark.
    FillLocalTh(ctx, wb.aHist.TH);
    double dx = 0, dy = 0;
    res.rc = GetMaxFreq(wb, ctx, dx, dy, p < 1, &res.composite);
    const int T = lineStructureTolerance(res.rc);
    res.maxfcm = wb.maxf * u.PixelperInch / 2600.96;

    // 4. + 5. Periods (mm), line width (µm) and the texts of the unit mode.
    if (wb.maxf > 0) {
        const double ppi = u.PixelperInch;
        const double P1 = 1024 / wb.maxf * 25.4 / ppi;
        // Without a secondary ring there is no second period (rather than a division by 0).
        const double P2 = wb.maxf2 > 0 ? 1024 / wb.maxf2 * 25.4 / ppi : 0;
        const double wpx = darkLineWidthPx(dl, wb.maxf);
        M.LineWidth = wpx > 0 ? wpx * 25400 / ppi : P1 * 1000 * p;
        M.LineTol = T / 100.0;
        M.Periode1 = P1 * 1000;
        M.Periode2 = P2 * 1000;
        M.Freq1 = res.maxfcm;
        M.Freq2 = wb.maxf2 * ppi / 2600.96;
        L.set("PLineStructRes", SetVal(dg, T / 100.0) + "%");
        const LinePatternTexts t = linePatternTexts(u, P1, P2, res.maxfcm, wb.maxf2);
        L.set("PeriodePlate", t.period);
        L.set("FreqPlate", t.freq);
    }

    // 6. Type of the record and the panels it fills.
    wb.panels.show({"PlateLineStructPanel", "PlateStructAreaPanel"});
    wb.MESSTYPE = MT_PLATEMG;
    M.aType = MT_PLATEMG;
    sink.progress(100);
    return res;
}

} // namespace taviron
