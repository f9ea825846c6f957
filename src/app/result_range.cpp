/*
 * Checks a measurement record for values no real measurement can have and returns the first reason
 * as text, or an empty string when none is found. The checks run in a fixed order: non-finite
 * values, percentage ranges and counts, then lengths and sizes against the picture dimensions
 * derived from the resolution. The first failing check decides the message, so at most one problem
 * is reported.
 */
#include "app/result_range.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace taviron {

namespace {

// Six significant digits in the shorter of fixed or exponent form. For example, 0.1234567 becomes
// "0.123457" and 1e7 becomes "1e+07".
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

} // namespace

std::string resultRangeProblem(const TMessung& m, double pixelPerInch, int width, int height) {
    using Field = std::pair<const char*, double>;
    // NaN compares false with everything, so the range checks below would let a NaN pass. This
    // first loop must therefore list every real field.
    const std::initializer_list<Field> all = {
        {"dot area", m.DotArea},
        {"ruling", m.LCM},
        {"angle", m.Alpha},
        {"edge factor", m.EdgeFaktor},
        {"line width", m.LineWidth},
        {"line tolerance", m.LineTol},
        {"frequency 1", m.Freq1},
        {"frequency 2", m.Freq2},
        {"period 1", m.Periode1},
        {"period 2", m.Periode2},
        {"mean diameter", m.DiamAvg},
        {"diameter of the large dots", m.DiamG},
        {"diameter of the small dots", m.DiamK},
        {"diameter deviation", m.StdDevDiam},
        {"mean dot size", m.SizeAvg},
        {"size of the large dots", m.SizeG},
        {"size of the small dots", m.SizeK},
        {"size deviation", m.StdDevSize},
        {"tolerance", m.DSTol},
        {"line length", m.LineLenght},
    };
    for (const Field& f : all)
        if (!std::isfinite(f.second)) return std::string("the ") + f.first + " is not a number";

    if (m.DotArea < 0 || m.DotArea > 100)
        return "the dot area " + number(m.DotArea) + " % lies outside 0..100 %";
    // LineTol is bounded as a percentage only for MT_PLATEMG. For other types it is only tested
    // for being finite.
    if (m.aType == MT_PLATEMG && (m.LineTol < 0 || m.LineTol > 100))
        return "the line structure share " + number(m.LineTol) + " % lies outside 0..100 %";
    if (m.CountAvg < 0 || m.CountG < 0 || m.CountK < 0) return "a dot count is negative";

    // Lengths in µm and sizes in µm² against the picture at this scale.
    const double umPerPixel = pixelPerInch > 0 ? 25400.0 / pixelPerInch : 0;
    const double diagonal = std::hypot(double(width), double(height)) * umPerPixel;
    const double area = double(width) * double(height) * umPerPixel * umPerPixel;
    // The first field that is negative or beyond the limit (limit 0: no upper limit).
    auto check = [](std::initializer_list<Field> fields, const char* unit, double limit,
                    const char* beyond, const std::string& picture) -> std::string {
        // Returns at the first offending field of its group, in list order. A negative value is
        // reported before an over-limit one.
        for (const Field& f : fields) {
            const std::string value = std::string("the ") + f.first + " " + number(f.second) + unit;
            if (f.second < 0) return value + " is negative";
            if (limit > 0 && f.second > limit) return value + beyond + picture;
        }
        return {};
    };
    const std::string across = " (" + number(diagonal) + " µm across)";
    const std::string inArea = " (" + number(area) + " µm²)";
    // All three groups are evaluated when the list is built, but only the first non-empty reason
    // is returned. The order (lengths, then sizes, then ruling and frequencies) decides which
    // message wins.
    for (const std::string& why :
         {check({{"line width", m.LineWidth},
                 {"period 1", m.Periode1},
                 {"period 2", m.Periode2},
                 {"mean diameter", m.DiamAvg},
                 {"diameter of the large dots", m.DiamG},
                 {"diameter of the small dots", m.DiamK},
                 {"diameter deviation", m.StdDevDiam}},
                " µm", diagonal, " is longer than the picture", across),
          check({{"mean dot size", m.SizeAvg},
                 {"size of the large dots", m.SizeG},
                 {"size of the small dots", m.SizeK},
                 {"size deviation", m.StdDevSize}},
                " µm²", area, " is larger than the picture", inArea),
          check({{"ruling", m.LCM}, {"frequency 1", m.Freq1}, {"frequency 2", m.Freq2}}, "", 0, "",
                "")})
        if (!why.empty()) return why;
    return {};
}

} // namespace taviron
