#pragma once
// The automatic measuring procedures the accuracy table runs, each behind a small adapter: it
// gets the workbench as the command-line tool leaves it after loading the image, runs the
// procedure and returns what it measured. A new procedure joins the table with one entry in
// procedures().

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/workbench.h"
#include "synth/synth_scene.h"

namespace taviron::accuracy {

// What a procedure measured; what it does not measure stays empty.
struct Measured {
    std::optional<double> dotArea;     // printing share, percent
    std::optional<double> rulingLcm;   // screen ruling or line frequency, lines per cm
    std::optional<double> angleDeg;    // screen or line angle, degrees
    std::optional<double> diameterUm;  // mean diameter of the dots (elements), µm
    std::optional<double> lineWidthUm; // line width, µm
    std::optional<double> stripeDark;  // dark share inside a multibeam stripe, percent
    std::string none;                  // why nothing was measured (the row shows it)
};

// The dot area a procedure is compared with: the share over the whole image (a histogram or
// threshold share sees the partial cells at the border), or the dot area of one cell (a
// procedure that measures dots and the screen period).
enum class AreaReference { Window, Cell };

struct Procedure {
    std::string name;
    AreaReference area = AreaReference::Cell;
    // The procedure's sizes follow the edge model: it is run once with each.
    bool byEdgeModel = false;
    // Whether the procedure is meant for an image of this pattern on this page.
    std::function<bool(const synth::Truth&, int page)> applies;
    std::function<Measured(Workbench&, const synth::Truth&)> run;
};

const std::vector<Procedure>& procedures();

} // namespace taviron::accuracy
