#include "app/result_range.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace taviron {

namespace {

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

} // namespace

std::string resultRangeProblem(const TMessung& m, double pixelPerInch, int width, int height) {
    using Field = std::pair<const char*, double>;
    const std::initializer_list<Field> all = {
        {"dot area", m.DotArea},         {"ruling", m.LCM},
        {"angle", m.Alpha},              {"edge factor", m.EdgeFaktor},
        {"line width", m.LineWidth},     {"line tolerance", m.LineTol},
        {"frequency 1", m.Freq1},        {"frequency 2", m.Freq2},
        {"period 1", m.Periode1},        {"period 2", m.Periode2},
        {"mean diameter", m.DiamAvg},    {"diameter of the large dots", m.DiamG},
        {"diameter of the small dots", m.DiamK}, {"diameter deviation", m.StdDevDiam},
        {"mean dot size", m.SizeAvg},    {"size of the large dots", m.SizeG},
        {"size of the small dots", m.SizeK}, {"size deviation", m.StdDevSize},
        {"tolerance", m.DSTol},          {"line length", m.LineLenght},
    };
    for (const Field& f : all)
        if (!std::isfinite(f.second)) return std::string("the ") + f.first + " is not a number";

    if (m.DotArea < 0 || m.DotArea > 100)
        return "the dot area " + number(m.DotArea) + " % lies outside 0..100 %";
    if (m.aType == MT_PLATEMG && (m.LineTol < 0 || m.LineTol > 100))
        return "the line structure share " + number(m.LineTol) + " % lies outside 0..100 %";
    if (m.CountAvg < 0 || m.CountG < 0 || m.CountK < 0) return "a dot count is negative";

    // Lengths in µm and sizes in µm² against the picture at this scale.
    const double umPerPixel = pixelPerInch > 0 ? 25400.0 / pixelPerInch : 0;
    const double diagonal = std::hypot(double(width), double(height)) * umPerPixel;
    const double area = double(width) * double(height) * umPerPixel * umPerPixel;
    const std::initializer_list<Field> lengths = {
        {"line width", m.LineWidth},     {"period 1", m.Periode1},
        {"period 2", m.Periode2},        {"mean diameter", m.DiamAvg},
        {"diameter of the large dots", m.DiamG}, {"diameter of the small dots", m.DiamK},
        {"diameter deviation", m.StdDevDiam},
    };
    for (const Field& f : lengths) {
        if (f.second < 0) return std::string("the ") + f.first + " " + number(f.second) + " µm is negative";
        if (umPerPixel > 0 && f.second > diagonal)
            return std::string("the ") + f.first + " " + number(f.second) +
                   " µm is longer than the picture (" + number(diagonal) + " µm across)";
    }
    const std::initializer_list<Field> sizes = {
        {"mean dot size", m.SizeAvg},  {"size of the large dots", m.SizeG},
        {"size of the small dots", m.SizeK}, {"size deviation", m.StdDevSize},
    };
    for (const Field& f : sizes) {
        if (f.second < 0) return std::string("the ") + f.first + " " + number(f.second) + " µm² is negative";
        if (umPerPixel > 0 && f.second > area)
            return std::string("the ") + f.first + " " + number(f.second) +
                   " µm² is larger than the picture (" + number(area) + " µm²)";
    }
    for (const Field& f : std::initializer_list<Field>{{"ruling", m.LCM}, {"frequency 1", m.Freq1}, {"frequency 2", m.Freq2}})
        if (f.second < 0) return std::string("the ") + f.first + " " + number(f.second) + " is negative";
    return {};
}

} // namespace taviron
