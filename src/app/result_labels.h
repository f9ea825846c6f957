#pragma once
// The texts of the result labels of the measuring pages (label name -> caption), in the order
// they were first set. The pages, the report, the result line for network clients and the
// command-line tool all read the same texts, so they cannot disagree.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/measurement.h"

namespace taviron {

struct Units;
struct Workbench;

class ResultLabels {
public:
    // Sets (or adds) the caption of a label.
    void set(std::string_view name, std::string text);
    // Caption of a label; "" when it was never set.
    const std::string& text(std::string_view name) const;
    bool contains(std::string_view name) const;
    void clear() { entries_.clear(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Sets the unit labels of all pages for the unit mode of 'units': the ruling labels
// (LCMlabelMask, LCMLabelPlate, LCMLabelFilm, StructLCMLabel), the length unit labels
// (DDPlateUnit, DDFilmUnit, StdPlateUnit, LWMicronsLabel, FilmLWMicronsLabel, FLineWidthUnit)
// and the pixel pattern labels (PixelPatternLabel, PixelPatternPlateLabel).
void applyUnitLabels(const Units& units, ResultLabels& labels);

// Applies a unit mode: SUnits, LUnits and DUnits of 'units' and the unit labels. The pixel pattern
// default of the mode is units.pixelPatternDefault(). Writing the mode to "UNITS_mm" is up to the
// caller (the settings window does, the start-up does not).
void applyUnitMode(int mode, Units& units, ResultLabels& labels);

// Names of the labels whose captions make up the result line of a type, in order; "+" joins
// a value and its unit without a separator. An empty name stands for an empty field.
std::vector<std::string_view> resultLineFields(MType type);

// Result line of a measurement of type MESSTYPE: the letter 'A' + type, a tab, the captions of
// the type's fields separated by tabs, and a final tab.
std::string GetMessString(MType MESSTYPE, const ResultLabels& labels);
// Result line of the workbench's current measurement (MESSTYPE and its labels).
std::string GetMessString(const Workbench& wb);

} // namespace taviron
