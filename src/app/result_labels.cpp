/*
 * Keeps the caption texts of result labels as an insertion-ordered list of name/text pairs, fills
 * the unit labels from a Units object, and builds the tab-separated result line of a measurement
 * type. applyUnitMode changes the units before rewriting the unit labels, so the labels show the
 * mode just applied. GetMessString takes the labels named by resultLineFields, in that order, and
 * reads whatever captions are set at that moment; names never set contribute empty text.
 */
#include "app/result_labels.h"

#include <algorithm>

#include "app/units.h"
#include "app/workbench.h"

namespace taviron {

namespace {
// Every lookup of set, text and contains goes through this one exact, case-sensitive comparison.
// Changing the matching rule here changes all three together.
bool sameName(std::string_view a, std::string_view b) {
    return a == b;
}
} // namespace

// A linear search keeps the order in which names were first set. An existing name gets its text
// replaced in place rather than moved to the end, so a name never appears twice.
void ResultLabels::set(std::string_view name, std::string text) {
    for (auto& e : entries_) {
        if (sameName(e.first, name)) {
            e.second = std::move(text);
            return;
        }
    }
    entries_.emplace_back(std::string(name), std::move(text));
}

// Unknown names get a reference to a function-local static empty string, which stays valid. A
// reference to a stored text can be invalidated by a later set that adds an entry, because the
// vector may reallocate.
const std::string& ResultLabels::text(std::string_view name) const {
    static const std::string empty;
    for (const auto& e : entries_)
        if (sameName(e.first, name)) return e.second;
    return empty;
}

bool ResultLabels::contains(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return sameName(e.first, name); });
}

// Both unit texts are read once up front. The same ruling text goes to the four ruling labels and
// to both pixel pattern labels.
void applyUnitLabels(const Units& units, ResultLabels& labels) {
    const std::string ruling = units.rulingUnit();
    const std::string length = units.lengthUnit();
    for (const char* n : {"LCMlabelMask", "LCMLabelPlate", "LCMLabelFilm", "StructLCMLabel"})
        labels.set(n, ruling);
    for (const char* n : {"DDPlateUnit", "DDFilmUnit", "StdPlateUnit", "LWMicronsLabel",
                          "FilmLWMicronsLabel", "FLineWidthUnit"})
        labels.set(n, length);
    labels.set("PixelPatternLabel", ruling);
    labels.set("PixelPatternPlateLabel", ruling);
}

// The units change first so that applyUnitLabels reads the new mode's unit texts.
void applyUnitMode(int mode, Units& units, ResultLabels& labels) {
    units.applyMode(mode);
    applyUnitLabels(units, labels);
}

// The non-measuring types (none, calibration, end) give an empty list, so their result line holds
// only the letter and two tabs.
std::vector<std::string_view> resultLineFields(MType type) {
    switch (toMType(type)) {
    case MT_LAMSWSI:
        // The trailing empty name adds one empty field, so this type's line ends with two tabs
        // after the last value.
        return {"MaskDotAreaRes", "LCMResult+LCMlabelMask",
                "AlphaRes",       "LAMSEdgeFaktorRes",
                "CountValue",     "CountValueG",
                "CountValueK",    "DotDiameterValue",
                "DotSizeValue",   "DotDiameterValueG",
                "DotSizeValueG",  "DotDiameterValueK",
                "DotSizeValueK",  ""};
    case MT_LAMSMG:
        return {"MaskDotAreaRes", "LineWidthRes", "FreqLabel", "PeriodeLabel"};
    case MT_LAMSDOT:
        return {"MaskDotAreaRes", "LCMResult+LCMlabelMask", "AlphaRes", "LAMSEdgeFaktorRes"};
    case MT_LAMSLINE:
        return {"LineWidthRes"};
    case MT_PLATEDOT:
    case MT_PLATESDOT:
    case MT_NXPixel:
    case MT_NXBURL:
        return {"PlateDotAreaRes", "PlateLCMResult+LCMLabelPlate", "PlateAlphaRes",
                "PlateDotDiameterRes+DDPlateUnit", "EFRes"};
    case MT_PLATELINE:
        return {"FLineWidthRes"};
    case MT_PLATEWSI:
        return {"SDotAreaRes"};
    case MT_PLATEWSIAREA:
        return {"SStructAreaREs", "SLCMResult+StructLCMLabel", "SAlphaRes"};
    case MT_PLATEMG:
        return {"PLineStructRes", "PeriodePlate", "FreqPlate"};
    case MT_FILMDOT:
    case MT_FILMSDOT:
        return {"FilmDotAreaRes", "FilmDotDiameterRes+DDFilmUnit", "FilmLCMResult+LCMLabelFilm",
                "FilmAlphaREs", "FilmEdgeFaktorRes"};
    case MT_FILMCLUSTER:
        return {"FilmDotAreaRes", "FilmLCMResult+LCMLabelFilm", "FilmAlphaREs",
                "FilmEdgeFaktorRes"};
    case MT_FILMLINE:
        return {"FilmLineWidthRes"};
    case MT_NONE:
    case MT_CALDOT:
    case MT_END:
        break;
    }
    return {};
}

// Example: for MT_LAMSLINE with LineWidthRes set to "12.3", the line is the type's letter, a tab,
// "12.3" and a final tab. A joined field such as "LCMResult+LCMlabelMask" with captions "150" and
// "L/cm" contributes "150L/cm".
std::string GetMessString(MType MESSTYPE, const ResultLabels& labels) {
    std::string line(1, resultLetter(MESSTYPE));
    line += '\t';
    bool first = true;
    for (std::string_view field : resultLineFields(MESSTYPE)) {
        if (!first) line += '\t';
        first = false;
        // "value+unit": two captions joined without a separator
        while (!field.empty()) {
            // Splits at each '+', looks up the part before it, then handles the rest the same way.
            // When no '+' is left, npos makes substr take the whole remainder and the loop ends.
            const size_t plus = field.find('+');
            line += labels.text(field.substr(0, plus));
            field = plus == std::string_view::npos ? std::string_view{} : field.substr(plus + 1);
        }
    }
    line += '\t';
    return line;
}

std::string GetMessString(const Workbench& wb) {
    return GetMessString(wb.MESSTYPE, wb.labels);
}

} // namespace taviron
