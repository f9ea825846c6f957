/*
 * Shows one mask class: ShowMaskAlternative refreshes rbmp, empties the labels and writes the
 * period, dot area, ruling, angle, edge factor, size spread, counts and limit sizes into the
 * labels and MyMess. It paints each dot of the class by its size class with its cell and can
 * annotate the grid columns. Step 8 fills view.histBins through maskHistBin, and drawMaskHist in
 * step 12 turns those bins into the histogram picture, so the two steps must stay in that order.
 * sizeClassOf and maskSizeSpread supply the per-dot decisions, and drawPlaneTexts writes text into
 * a Plane's bytes through Qt.
 */
#include "measure/mask_display.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/dot_paint.h"
#include "analysis/grid.h"
#include "analysis/plane_canvas.h"
#include "app/picture_fonts.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "imaging/geometry.h"

namespace taviron {

namespace {

constexpr double Pi = std::numbers::pi;

// Diameter of the circle with the given area, e.g. size 314.16 gives 2·√100 = 20.
double diameterOf(double size) {
    return 2 * std::sqrt(size / Pi);
}

// Length unit text u of the page.
std::string lengthUnit(const Units& u) {
    // Any unit mode other than UM_INCH_MIL is labelled in micrometres.
    return u.SUnits == UM_INCH_MIL ? " mil" : " µm";
}

// Returns the fallback text when there is no language or it lacks the MEASRESULT section.
std::string measResult(const Language* lang, int offset, const char* fallback) {
    if (lang && lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
        return lang->text(QString::fromLatin1(lang::MEASRESULT), offset).toStdString();
    return fallback;
}

// True when p lies at least D pixels from the left and top edges and more than D from the right
// and bottom ones, e.g. D = 10 allows X from 10 to ImWidth − 12.
bool inMargin(TPoint p, int D) {
    return p.X >= D && p.Y >= D && p.X < ImWidth - 1 - D && p.Y < ImHeight - 1 - D;
}

// Sample standard deviation from the running sums with the n/(n − 1) correction, e.g. values 2 and
// 4: sum 6, sum2 20, mean 3, (10 − 9)·2/1 = 2, giving √2. Fewer than two values and variances
// below 1e-11 (including slightly negative ones from rounding) give 0.
double sampleStd(double sum, double sum2, int n) {
    if (n < 2) return 0;
    const double mean = sum / n;
    const double v = (sum2 / n - mean * mean) * n / (n - 1);
    return v < 1e-11 ? 0 : std::sqrt(v);
}

// Writes the channels in b, g, r order and clips the half-open rectangle to the plane.
void fillRect(Plane& p, int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(p.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width(), x1); ++x) {
            p.at(x, y, 0) = c.b;
            p.at(x, y, 1) = c.g;
            p.at(x, y, 2) = c.r;
        }
}

// A rectangle as the window system draws it: filled with the brush, outlined with the pen,
// right and bottom exclusive.
void rectangle(Plane& p, int x0, int y0, int x1, int y1, Rgb brush, Rgb pen) {
    fillRect(p, x0, y0, x1, y1, brush);
    PlaneCanvas c(p);
    c.penColor = pen;
    const TPoint pts[] = {{x0, y0}, {x1 - 1, y0}, {x1 - 1, y1 - 1}, {x0, y1 - 1}, {x0, y0}};
    c.polyline(pts);
    c.plot(x0, y0);
}

void line(PlaneCanvas& c, int x0, int y0, int x1, int y1) {
    c.moveTo({x0, y0});
    c.lineTo({x1, y1});
}

constexpr Rgb Lime{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Grey{0x80, 0x80, 0x80};

// Step 12: the size histogram picture.
void drawMaskHist(MaskView& view, const TSortedDotList& tList, double delta, double sizeStd,
                  const Units& u) {
    Plane& h = view.MaskHistImg;
    h.resize(MaskHistWidth, MaskHistHeight);
    // A white frame with a black band 105 rows high, in which the bars stand.
    rectangle(h, 0, 0, 400, 150, PenWhite, PenBlack);
    rectangle(h, 0, 0, 400, 105, PenBlack, Grey);
    PlaneCanvas c(h);
    c.penColor = Grey;
    line(c, 200, 0, 200, 125);
    // Grey ticks at ± one size standard deviation (displayed area units) around the centre column
    // 200, which stands for the class's mean size.
    const int s = int(roundEven(u.areaDisplayed(sizeStd)));
    line(c, 200 - s, 105, 200 - s, 110);
    line(c, 200 + s, 105, 200 + s, 110);
    // Half-width of the tolerance band in histogram columns: bins left of 200 − t are drawn lime,
    // bins right of 200 + t blue, and bins within it white.
    const int t = int(roundEven(u.areaDisplayed(delta)));
    const uint16_t largest = *std::max_element(view.histBins.begin(), view.histBins.end());
    // With all bins empty no bars are drawn, which also avoids dividing by zero.
    if (largest > 0) {
        for (int i = 0; i <= 400; ++i) {
            c.penColor = i < 200 - t ? Lime : i > 200 + t ? Blue : PenWhite;
            // Each bar is scaled so that the fullest bin is 100 pixels tall, drawn upwards from
            // row 103 and one column right of its bin.
            const int len = int(roundEven(view.histBins[size_t(i)] * 100.0 / largest));
            line(c, i + 1, 103, i + 1, 103 - len);
        }
    }
    const std::string unit = lengthUnit(u) + "²";
    const std::vector<PlaneText> texts{
        {2, 105, unit, false},
        {200, 125, std::to_string(roundEven(u.areaDisplayed(tList.area))), true}};
    drawPlaneTexts(h, texts, "Arial", 8, 0x000000, true);
}

// Step 9: mean value of every grid column, written above the image.
std::vector<PlaneText> gridAnnotation(const AnalysisContext& ctx, int DSF, double S,
                                      const MaskParams& params, const Units& u) {
    std::vector<PlaneText> texts;
    const std::string unit = lengthUnit(u);
    // DSF 0 annotates diameters, 1 sizes, and any other value the dot area as a share of the cell.
    if (DSF == 0)
        texts.push_back(
            {10, 2,
             measResult(params.lang, lang::measresult::DotDiameter, "Dot Diameter") + " " + unit,
             false});
    else if (DSF == 1)
        texts.push_back(
            {10, 2,
             measResult(params.lang, lang::measresult::DotSize, "Dot Size") + " " + unit + "²",
             false});
    else
        texts.push_back(
            {10, 2, measResult(params.lang, lang::measresult::DotArea, "Dot Area") + " %", false});
    for (int i = 0; i < GridCols; ++i) {
        double sum = 0;
        int n = 0, x = 0;
        // Rows are scanned from the bottom up, so x ends as the x of the topmost occupied cell of
        // the column, where the text is placed.
        for (int j = GridRows - 1; j >= 0; --j) {
            const TGridCell& cell = ctx.GGrid.at(i, j);
            if (!cell.p) continue;
            sum += cell.p->fsize;
            ++n;
            x = cell.x;
        }
        // Columns without any dot get no text.
        if (n == 0) continue;
        const double mean = sum / n;
        const double v = DSF == 0   ? u.lengthDisplayed(diameterOf(mean))
                         : DSF == 1 ? u.areaDisplayed(mean)
                                    : 100 * mean / S;
        // Odd and even columns alternate between rows 30 and 50 so that neighbouring texts do not
        // overlap.
        texts.push_back({x, i % 2 == 1 ? 30 : 50, SetVal(1, v), true});
    }
    return texts;
}

} // namespace

// Within is strict on both sides, e.g. area 100 and delta 10: 95 is Within, 110 Large and 90
// Small. With delta 0 no dot is Within.
SizeClass sizeClassOf(double fsize, double area, double delta) {
    if (area - delta < fsize && fsize < area + delta) return SizeClass::Within;
    if (fsize >= area + delta) return SizeClass::Large;
    return SizeClass::Small;
}

// The bin is 200 plus the displayed deviation (class area − dot size), clamped to 0..400. A larger
// dot therefore falls left of the centre, e.g. 100 − 130 = −30 gives bin 170.
int maskHistBin(double classArea, double fsize, const Units& units) {
    const double dev = units.areaDisplayed(classArea - fsize);
    const double b = 200 + dev;
    if (!(b > 0)) return 0; // also NaN
    if (b > 400) return 400;
    return int(roundEven(b));
}

SizeSpread maskSizeSpread(const TSortedDotList& tList, int D) {
    SizeSpread r;
    double s1 = 0, s2 = 0, d1 = 0, d2 = 0;
    for (PDotList n = tList.dots; n; n = n->next) {
        const PDot p = n->dots;
        // Only dots of the class's colour that do not touch the border and whose centre swp lies
        // inside the margin D count.
        if (!p || p->isblack != tList.isBlack || p->border || !inMargin(p->swp, D)) continue;
        const double s = p->fsize;
        const double d = diameterOf(s);
        s1 += s;
        s2 += s * s;
        d1 += d;
        d2 += d * d;
        ++r.n;
    }
    r.size = sampleStd(s1, s2, r.n);
    r.diameter = sampleStd(d1, d2, r.n);
    return r;
}

void ShowMaskAlternative(Workbench& wb, AnalysisContext& ctx, const TSortedDotList* tList, int DSF,
                         bool ShowGrid, const MaskParams& params, MaskView& view,
                         ProgressSink& sink) {
    const Units& u = wb.units;
    ResultLabels& L = wb.labels;
    TMessung& M = wb.MyMess;
    const std::string unit = lengthUnit(u);

    // 1. Fresh view and empty labels.
    if (params.UpdateImage)
        params.UpdateImage(wb);
    else
        wb.rbmp = wb.dbmp;
    ShowEmpty(wb, params.lang);
    view.gridTexts.clear();
    view.histBins.fill(0);
    // Without a class only the counts are reset, and the function returns before any drawing.
    if (!tList) {
        for (const char* n : {"CountValue", "CountValueG", "CountValueK"})
            L.set(n, "0");
        M.CountAvg = M.CountG = M.CountK = 0;
        return;
    }

    // 2. Period, margin and cell size.
    const double d = params.GLScreen > 0 ? params.GLScreen : tList->distance;
    const int D = int(roundEven(d));
    const double S = d * d;

    // 3. Dot area and ruling.
    if (d > 0) {
        double A = tList->area / S * 100;
        // The share is inverted when the density flag differs from the class colour, e.g. area 40
        // in a 10 × 10 cell gives 40 %, or 60 % when inverted.
        if (wb.isDens != tList->isBlack) A = 100 - A;
        L.set("MaskDotAreaRes", SetVal(u.Digits, A) + "%");
        M.DotArea = A;
        if (params.lang && params.lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
            L.set("DotAreaCapMask", measResult(params.lang, lang::measresult::DotArea, ""));
        L.set("LCMResult", SetVal(u.Digits, u.rulingDisplayed(d)));
        M.LCM = u.rulingStored(d);
    }

    // 4. Angle: the grid direction itself.
    L.set("AlphaRes", SetVal(u.Digits, tList->alpha) + "°");
    M.Alpha = tList->alpha;

    // 5. Edge factor against the circumference of a circle of the class size.
    L.set("LAMSEdgeFaktorRes", "-.--");
    if (tList->edgelen > 0) {
        const double c = 2 * Pi * std::sqrt(tList->area / Pi);
        if (c > 5) {
            const double e = tList->edgelen * 100 / c;
            if (e < 1000) {
                L.set("LAMSEdgeFaktorRes", SetVal(u.Digits, e));
                M.EdgeFaktor = e;
            }
        }
    }

    // 6. Spread of the dots inside the margin.
    const SizeSpread spread = maskSizeSpread(*tList, D);
    L.set("StdDevRes", SetVal(u.Digits + 1, u.lengthDisplayed(spread.diameter)) + unit);
    L.set("DotSizeStdDev", SetVal(u.Digits + 2, u.areaDisplayed(spread.size)) + unit + "²");
    M.StdDevDiam = u.lengthStored(spread.diameter);
    M.StdDevSize = u.areaStored(spread.size);
    sink.progress(90);

    // 7. Tolerance.
    double tau = 0;
    // A tolerance text that is not a finite number counts as 0, which leaves every dot Large or
    // Small.
    if (!GetValue(params.TolEdit, tau) || !std::isfinite(tau)) tau = 0;
    M.DSTol = tau;
    const double delta = tList->area * tau / 100;

    // 8. Overlay: every dot of the class's colour in the colour of its size class, with its cell.
    int c0 = 0, c1 = 0, c2 = 0;
    PlaneCanvas canvas(wb.rbmp);
    canvas.penColor = PenRed;
    for (PDotList n = tList->dots; n; n = n->next) {
        const PDot p = n->dots;
        // Unlike the spread, this loop applies no margin: only border dots and dots of the other
        // colour are skipped.
        if (!p || p->isblack != tList->isBlack || p->border) continue;
        switch (sizeClassOf(p->fsize, tList->area, delta)) {
        case SizeClass::Within:
            DrawDot(wb.rbmp, p, ctx.GResult, 255, 255, 255);
            ++c0;
            break;
        case SizeClass::Large:
            DrawDot(wb.rbmp, p, ctx.GResult, 0, 255, 0);
            ++c1;
            break;
        case SizeClass::Small:
            DrawDot(wb.rbmp, p, ctx.GResult, 0, 0, 255);
            ++c2;
            break;
        }
        // The cell is drawn from the class's own period, not from d, with half its diagonal as the
        // size.
        DrawCell(canvas, p->swp, tList->distance * std::sqrt(2.0) / 2, tList->alpha);
        ++view.histBins[size_t(maskHistBin(tList->area, p->fsize, u))];
    }

    // 9. Grid annotation of the pattern measurement.
    if (ShowGrid && tList->alpha > 30 && tList->alpha < 60 && S > 0) {
        view.gridTexts = gridAnnotation(ctx, DSF, S, params, u);
        drawPlaneTexts(wb.rbmp, view.gridTexts, "Arial Narrow", 11, 0x0000FF, true);
    }

    // 10. Counts.
    L.set("CountValue", std::to_string(c0));
    L.set("CountValueG", std::to_string(c1));
    L.set("CountValueK", std::to_string(c2));
    M.CountAvg = c0;
    M.CountG = c1;
    M.CountK = c2;

    // 11. Diameters and sizes of the average, the upper and (when it exists) the lower limit.
    if (tList->area > 0) {
        auto show = [&](double size, const char* diamLabel, const char* sizeLabel, double& diam,
                        double& sizeStored) {
            const double dm = diameterOf(size);
            L.set(diamLabel, SetVal(u.Digits, u.lengthDisplayed(dm)) + unit);
            L.set(sizeLabel, SetVal(u.Digits + 1, u.areaDisplayed(size)) + unit + "²");
            diam = u.lengthStored(dm);
            sizeStored = u.areaStored(size);
        };
        show(tList->area, "DotDiameterValue", "DotSizeValue", M.DiamAvg, M.SizeAvg);
        show(tList->area + delta, "DotDiameterValueG", "DotSizeValueG", M.DiamG, M.SizeG);
        // The lower limit is shown only while it stays a positive size.
        if (delta < tList->area)
            show(tList->area - delta, "DotDiameterValueK", "DotSizeValueK", M.DiamK, M.SizeK);
    }

    // 12. Size histogram.
    drawMaskHist(view, *tList, delta, spread.size, u);
}

bool drawPlaneTexts(Plane& plane, const std::vector<PlaneText>& texts, const char* family,
                    int pointSize, uint32_t rgb, bool opaque) {
    // Returns false without drawing when there is no text, the plane is empty or the picture fonts
    // are not available.
    if (texts.empty() || plane.empty()) return false;
    if (!pictureFontsAvailable("the grid annotation")) return false;
    // The QImage wraps the plane's own memory without copying it, so the painter writes directly
    // into the plane. BGR888 matches the plane's b, g, r byte order.
    QImage img(plane.data(), plane.width(), plane.height(), int(plane.stride()),
               QImage::Format_BGR888);
    QPainter p(&img);
    QFont f(QString::fromLatin1(family));
    f.setPointSize(pointSize);
    p.setFont(f);
    p.setPen(QColor::fromRgb(rgb));
    if (opaque) {
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(Qt::white);
    }
    const QFontMetrics fm(f);
    for (const PlaneText& t : texts) {
        const QString s = QString::fromStdString(t.text);
        const int w = fm.horizontalAdvance(s);
        // Centred texts are shifted left by half their advance width.
        const int x = t.centred ? t.x - w / 2 : t.x;
        // The anchor is the top of the text, as the window system's text output places it.
        p.drawText(QPoint(x, t.y + fm.ascent()), s);
    }
    return true;
}

} // namespace taviron
