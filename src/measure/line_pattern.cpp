#include "measure/line_pattern.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "analysis/line_fit.h"
#include "analysis/segmentation.h"
#include "analysis/subpixel_edge.h"
#include "app/max_freq.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

// The weight of GetWProc: full within 512 pixels of the centre, then falling off.
double centreWeight(int x, int y, int w, int h) {
    const double dx = x - w / 2, dy = y - h / 2;
    const double r = std::sqrt(dx * dx + dy * dy);
    return r <= 512 ? 1.0 : 1.0 / std::sqrt(r - 450);
}

} // namespace

DarkLineShare darkLineShare(const Workbench& wb) {
    DarkLineShare r;
    r.share = 1 - GetWProc(wb.dbmp, wb.aHist.TH, 0);
    if (wb.values.edgeModel != EdgeModel::Subpixel) return r;
    LevelMap levels;
    levels.build(wb.dbmp, 0, int(wb.aHist.TH));
    const double share = CoverageShare(wb.dbmp, 0, levels, centreWeight);
    if (share >= 0) r.share = std::clamp(share, 0.0, 1.0);
    r.profile = MeasureLineProfile(wb.dbmp, 0, levels, true);
    return r;
}

double darkLineWidthPx(const DarkLineShare& d, double maxf) {
    // The profile's width only where its line period agrees with the pattern's frequency: a
    // profile taken across the wrong direction mixes the lines.
    const LineProfile& lp = d.profile;
    const double period = maxf > 0 ? 1024 / maxf : 0;
    if (lp.width > 0 && lp.period > 0 && period > 0 && std::fabs(lp.period / period - 1) < 0.03)
        return lp.width;
    return -1;
}

LinePatternTexts linePatternTexts(const Units& u, double P1, double P2, double maxfcm,
                                  double maxf2) {
    const int dg = u.Digits;
    const double ppi = u.PixelperInch;
    LinePatternTexts t;
    if (u.SUnits == UM_INCH_MIL)
        t.period = SetVal(dg, 1000 * P1 / 25.4) + " - " + SetVal(dg, 1000 * P2 / 25.4) + " mil";
    else
        t.period = SetVal(dg, 1000 * P1) + " - " + SetVal(dg, 1000 * P2) + " µm";
    if (u.SUnits == UM_METRIC)
        t.freq = SetVal(dg, maxfcm) + " - " + SetVal(dg, maxf2 * ppi / 2600.96) + " L/cm";
    else
        t.freq = SetVal(dg, 2.54 * maxfcm) + " - " + SetVal(dg, maxf2 * ppi / 1024) + " LPI";
    return t;
}

LinePatternResult AutoLine(Workbench& wb, AnalysisContext& ctx, const Language* lang,
                           ProgressSink& sink) {
    BusyScope busy(sink);
    LinePatternResult res;
    const Units& u = wb.units;
    const int dg = u.Digits;
    ResultLabels& L = wb.labels;
    TMessung& M = wb.MyMess;

    // 1. Fresh result and labels; the dot area caption names the pattern area.
    sink.progress(0);
    ClearResult(ctx);
    ShowEmpty(wb, lang);
    if (lang && lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
        L.set("DotAreaCapMask",
              lang->text(QString::fromLatin1(lang::MEASRESULT), lang::measresult::PatternArea)
                  .toStdString());

    // 2. Dark share, weighted towards the centre (and the lines' width under the sub-pixel edge
    // model).
    const DarkLineShare dl = darkLineShare(wb);
    const double p = dl.share;
    res.darkShare = p;
    L.set("MaskDotAreaRes", SetVal(dg, 100 * p) + "%");
    M.DotArea = 100 * p;

    // 3. Dominant frequencies of the pattern.
    FillLocalTh(ctx, wb.aHist.TH);
    double dx = 0, dy = 0;
    res.rc = GetMaxFreq(wb, ctx, dx, dy, true, &res.composite);
    res.maxfcm = wb.maxf * u.PixelperInch / 2600.96;

    // 4. Periods (mm), line width and spread (µm).
    if (wb.maxf > 0 && wb.page == PG_LAMS) {
        const double ppi = u.PixelperInch;
        const double P1 = 1024 / wb.maxf * 25.4 / ppi;
        // Without a secondary ring there is no second period (rather than an infinite one).
        const double P2 = wb.maxf2 > 0 ? 1024 / wb.maxf2 * 25.4 / ppi : 0;
        const double wpx = darkLineWidthPx(dl, wb.maxf);
        const double W = wpx > 0 ? wpx * 25400 / ppi : 1000 * P1 * p;
        const double S = wb.maxb / 2 * 1000 * 25.4 / ppi;
        const double freq2 = wb.maxf2 * ppi / 2600.96;
        const LinePatternTexts t = linePatternTexts(u, P1, P2, res.maxfcm, wb.maxf2);
        L.set("PeriodeLabel", t.period);
        L.set("FreqLabel", t.freq);
        if (u.SUnits == UM_INCH_MIL)
            L.set("LineWidthRes", SetVal(dg, W / 25.4) + " ± " + SetVal(dg, S / 25.4));
        else
            L.set("LineWidthRes", SetVal(dg, W) + " ± " + SetVal(dg, S));
        M.LineWidth = W;
        M.LineTol = S;
        M.Periode1 = 1000 * P1;
        M.Periode2 = 1000 * P2;
        M.Freq1 = res.maxfcm;
        M.Freq2 = freq2;
    }

    // 5. Type of the record and the panels it fills.
    showLinePatternPanels(wb);
    wb.MESSTYPE = MT_LAMSMG;
    M.aType = MT_LAMSMG;
    sink.progress(100);
    return res;
}

} // namespace taviron
