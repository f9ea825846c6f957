/*
 * Provides stateless helpers that the image view calls, each one mapping plain values to a result
 * with no shared state. A tab index becomes a measuring page through pageOfTab, and that page
 * selects its configuration keys and display values, which displayParams combines with the bar
 * positions. The mouse functions choose what a press or release does, and markShapes,
 * imageDistance and the text functions turn view positions into image pixels and shown text.
 * Rounding to integers goes through roundEven, so halves go to the even neighbour.
 */
#include "app/view_model.h"

#include <algorithm>
#include <cmath>

#include "app/value_text.h"
#include "imaging/geometry.h"

namespace taviron {

// The Camera tab and any unknown index map to PG_NONE.
int pageOfTab(int tab) {
    switch (tab) {
    case TAB_LAMS: return PG_LAMS;
    case TAB_PLATE: return PG_PLATE;
    case TAB_STRUCTURE: return PG_STRUCTURE;
    case TAB_FILM: return PG_FILM;
    case TAB_CALIBRATION: return PG_CALIBRATION;
    default: return PG_NONE;
    }
}

std::optional<PageDisplayKeys> pageDisplayKeys(int page) {
    switch (page) {
    case PG_LAMS: return PageDisplayKeys{"BRDLAMS", "GAMMALAMS", "SHARPLAMS", "BRLAMS", "MASKPAGE"};
    case PG_PLATE:
        return PageDisplayKeys{"BRDPLATE", "GAMMAPLATE", "SHARPPLATE", "BRPLATE", "PLATEPAGE"};
    case PG_STRUCTURE:
        return PageDisplayKeys{"BRDSTRUCT", "GAMMASTRUCT", "SHARPSTRUCT", "BRSTRUCT", "STRUCTPAGE"};
    case PG_FILM: return PageDisplayKeys{"BRDFILM", "GAMMAFILM", "SHARPFILM", "BRFILM", "FILMPAGE"};
    default: return std::nullopt;
    }
}

// LAMS and Structure share the base 280/0, and Plate and Film share 300/-20.
std::optional<DisplayBase> displayBase(int page) {
    switch (page) {
    case PG_LAMS: return DisplayBase{280, 0};
    case PG_PLATE: return DisplayBase{300, -20};
    case PG_STRUCTURE: return DisplayBase{280, 0};
    case PG_FILM: return DisplayBase{300, -20};
    default: return std::nullopt;
    }
}

// For example, Plate with brPos 2 and gammaPos -5 gives m = 300 + 100 = 400, c = -20 and gamma = 1
// - 0.5 = 0.5. The gamma bar's range of -10..10 spans gamma 0..2, and Structure ignores gammaPos.
std::optional<DisplayParams> displayParams(int page, int brPos, int gammaPos, double structGamma) {
    const auto base = displayBase(page);
    if (!base) return std::nullopt;
    DisplayParams p;
    p.m = base->m + 50 * brPos;
    p.c = base->c;
    p.gamma = page == PG_STRUCTURE ? clampStructGamma(structGamma) : 1.0 + gammaPos / 10.0;
    return p;
}

// A non-finite value is caught before std::clamp, which could not order a NaN.
double clampStructGamma(double v) {
    if (!std::isfinite(v)) return 1.0;
    return std::clamp(v, 0.1, 10.0);
}

QString structGammaText(double v) { return QString::number(clampStructGamma(v), 'f', 2); }

// std::clamp requires min ≤ max.
int stepBar(int pos, int delta, int min, int max) { return std::clamp(pos + delta, min, max); }

// While the left button is held during a drag, no redraw happens; the release redraws only if the
// position moved.
bool barChangeRedraws(int pos, int oldPos, bool leftButtonDown) {
    return !leftButtonDown && pos != oldPos;
}

// A zoom below 2 maps a view coordinate to itself. At zoom 2, 5 becomes 2.5, which rounds to 2,
// and 7 becomes 3.5, which rounds to 4.
int viewToImage(int v, int zoom) {
    if (zoom < 2) return v;
    return int(roundEven(double(v) / zoom));
}

QPoint viewToImage(QPoint p, int zoom) { return {viewToImage(p.x(), zoom), viewToImage(p.y(), zoom)}; }

// 25.4 mm / 50 µm = 508 marks per inch, so 2540 ppi gives a radius of 5.
int markRadius(double pixelPerInch) { return int(roundEven(pixelPerInch / 508.0)); }

// Zero, negative and NaN areas all fail area > 0 and give 0. For example, an area of 314 gives
// √99.95 ≈ 10.
int classCircleRadius(double area) {
    if (!(area > 0)) return 0;
    return int(roundEven(std::sqrt(area / M_PI)));
}

// The ruler line is added even without kreis. With r = 5 at zoom 1, the loop yields radii 5, 4, 3,
// 2, 1 and 0; the 0 is skipped, so at most five ring circles come from the loop. classRadius is
// not multiplied by the zoom.
MarkShapes markShapes(int x, int y, bool kreis, int zoom, double pixelPerInch, QPoint startPos,
                      int classRadius) {
    MarkShapes s;
    if (x <= 0 || y <= 0) return s;
    int r = markRadius(pixelPerInch);
    if (isSet(startPos)) s.lines.emplace_back(startPos, QPoint(x, y));
    if (kreis) {
        r *= std::max(zoom, 1);
        s.lines.emplace_back(QPoint(x - r, y), QPoint(x + r, y));
        s.lines.emplace_back(QPoint(x, y - r), QPoint(x, y + r));
        for (int j = 0; j <= 5; ++j) {
            const int rad = int(roundEven(r - j * r / 5.0));
            if (rad > 0) s.circles.push_back({QPoint(x, y), rad});
        }
        if (classRadius > 0) s.circles.push_back({QPoint(x, y), classRadius});
    }
    return s;
}

// Each difference is divided by the zoom before hypot, and a zoom below 2 counts as 1.
double imageDistance(QPoint a, QPoint b, int zoom) {
    const double z = zoom >= 2 ? zoom : 1;
    return std::hypot((a.x() - b.x()) / z, (a.y() - b.y()) / z);
}

// A non-positive ppi gives "  0.0 µm", padded with spaces to a width of five.
QString rulerText(double imagePixels, double pixelPerInch) {
    const double um = pixelPerInch > 0 ? imagePixels * 1000.0 * 25.4 / pixelPerInch : 0.0;
    return QStringLiteral("%1 µm").arg(um, 5, 'f', 1);
}

// For example, 100 pixels at 2540 ppi give 1000 µm or 39.37… mil before SetVal formats the number.
// The pixel text for 123.456 is "123.00p".
DistanceTexts distanceTexts(double imagePixels, double pixelPerInch, int unitMode, int digits) {
    DistanceTexts t;
    const double ppi = pixelPerInch > 0 ? pixelPerInch : DefaultPixelperInch;
    if (unitMode == UM_INCH_MIL)
        t.length = QString::fromStdString(SetVal(digits, imagePixels * 1000.0 / ppi)) +
                   QStringLiteral(" mil");
    else
        t.length = QString::fromStdString(SetVal(digits, imagePixels * 1000.0 * 25.4 / ppi)) +
                   QStringLiteral(" µm");
    t.pixels = QString::number(roundSignificant3(imagePixels), 'f', 2) + QLatin1Char('p');
    return t;
}

// For 123.456, e = 2 and scale = 1, giving 123. For 0.012345, e = -2 and scale = 10⁴, giving
// 123.45, which rounds to 123 and becomes 0.0123.
double roundSignificant3(double d) {
    if (d == 0 || !std::isfinite(d)) return d;
    const int e = int(std::floor(std::log10(std::fabs(d))));
    const double scale = std::pow(10.0, 2 - e);
    return double(roundEven(d * scale)) / scale;
}

// The checks' order sets the priority: live view ignores everything, any non-left button resets
// the view, and only then do the modifiers and manual mode matter.
MouseDownAction mouseDownAction(bool liveView, bool leftButton, bool ctrl, bool shift, bool manOn,
                                bool hasClass) {
    if (liveView) return MouseDownAction::Ignore;
    if (!leftButton) return MouseDownAction::ResetView;
    if (!ctrl && !shift && !manOn) return MouseDownAction::StartRuler;
    return hasClass ? MouseDownAction::EditDot : MouseDownAction::ClearRuler;
}

// A release with modifiers held only clears, and nothing happens unless a start point was set.
MouseUpAction mouseUpAction(bool liveView, bool leftButton, bool ctrl, bool shift, bool lineOn,
                            QPoint startPos) {
    if (liveView || !leftButton || !isSet(startPos)) return MouseUpAction::None;
    if (ctrl || shift) return MouseUpAction::Clear;
    return lineOn ? MouseUpAction::LineWidth : MouseUpAction::Distance;
}

// For example, with MaxHist 500, a count of 250 gives a bar of 50, so the tallest bar is 100
// within the 105-pixel image. Levels beyond Hist stay 0, and a negative levels gives an empty
// vector.
std::vector<int> histBarHeights(const THist& h, int levels) {
    std::vector<int> bars(size_t(std::max(levels, 0)), 0);
    if (h.MaxHist <= 0) return bars;
    for (int j = 0; j < levels && j < int(h.Hist.size()); ++j)
        bars[size_t(j)] = int(roundEven(double(h.Hist[size_t(j)]) * 100.0 / h.MaxHist));
    return bars;
}

// Subtracting as qint64 gives a negative range instead of a wrapped one when minbr exceeds maxbr.
QString dynamicRangeText(uint32_t maxbr, uint32_t minbr) {
    return QStringLiteral("Dynamic Range: %1").arg(qint64(maxbr) - qint64(minbr));
}

// For example, th 138 with maxbr 1000 and minbr 0 gives 128 × 1000 / 256 = 500, so "TH: 138 /
// 500".
QString thresholdText(int th, uint32_t maxbr, uint32_t minbr) {
    const double v = double(minbr) + double(th - 10) * (double(maxbr) - double(minbr)) / 256.0;
    return QStringLiteral("TH: %1 / %2").arg(th).arg(roundEven(v));
}

} // namespace taviron
