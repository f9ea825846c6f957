/*
 * Keeps the set of shown panel names and the MaskValues flag on the workbench. The show functions
 * add or remove the names for one measurement display and leave every name they do not list
 * untouched.
 */
#include "app/page_panels.h"

#include "app/workbench.h"

namespace taviron {

namespace {
// The panels ShowEmpty hides, then the two it leaves as they are.
constexpr const char* PanelNames[] = {
    "LAMSFreqPanel",        "LamsLineWidthPanel", "LAMSDotDetailspanel",  "LAMSDotAreaPanel",
    "LAMSSRPanel",          "PLinePanel",         "PDotAreaPanel",        "FilmLineWidthPanel",
    "FilmDotAreaPanel",     "StructLCMPanel",     "PlateLineStructPanel", "PlateStructPanel",
    "PlateStructAreaPanel", "FilmDotDetailsPanel"};
} // namespace

std::span<const char* const> pagePanelNames() {
    // The array converts to a span of its 14 names.
    return PanelNames;
}

// Names are stored as strings, so the pointers need not outlive the call. Showing a name twice
// keeps a single entry.
void PagePanels::show(std::initializer_list<const char*> names, bool visible) {
    for (const char* n : names) {
        if (visible)
            shown.insert(n);
        else
            hide(n);
    }
}

void showMaskPanels(Workbench& wb, bool dotDetails) {
    wb.panels.MaskValues = true;
    wb.panels.show({"LAMSDotAreaPanel", "LAMSSRPanel"});
    wb.panels.show({"LAMSDotDetailspanel"}, dotDetails);
}

void showLinePatternPanels(Workbench& wb) {
    wb.panels.MaskValues = false;
    wb.panels.show({"LAMSDotAreaPanel", "LamsLineWidthPanel", "LAMSFreqPanel"});
    // Hides LAMSSRPanel, which showMaskPanels shows.
    wb.panels.show({"LAMSSRPanel"}, false);
}

void showLineModePanels(Workbench& wb, int page) {
    switch (page) {
    case PG_LAMS:
        wb.panels.show({"LamsLineWidthPanel"});
        wb.panels.MaskValues = false;
        break;
    case PG_PLATE:
        wb.panels.show({"PLinePanel"});
        break;
    case PG_FILM:
        wb.panels.show({"FilmLineWidthPanel"});
        wb.panels.MaskValues = false;
        break;
    // Other pages change neither the panels nor MaskValues. The Plate page also leaves MaskValues
    // as it is.
    default:
        break;
    }
}

} // namespace taviron
