#pragma once
// Which result panels of the pages are shown and whether the LAMS page shows its dot class tab
// (MaskValues). The model operations decide it; the window mirrors it, and the report prints
// the rows of the shown panels only.

#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace taviron {

struct Workbench;

struct PagePanels {
    std::set<std::string, std::less<>> shown;
    bool MaskValues = true; // the LAMS dot class tab

    bool isShown(std::string_view name) const { return shown.find(name) != shown.end(); }
    void show(std::initializer_list<const char*> names, bool visible = true);
    void hide(std::string_view name) {
        if (auto it = shown.find(name); it != shown.end()) shown.erase(it);
    }
};

// Every panel the model decides: those ShowEmpty hides, the structure area panel and the film's
// dot details. The window mirrors exactly these.
std::span<const char* const> pagePanelNames();

// A mask dot or pixel pattern display: the dot area and ruling panels, the edge factor panel
// with the dot details of dot measurements, and the dot class tab.
void showMaskPanels(Workbench& wb, bool dotDetails);
// The line pattern measurement of the LAMS page.
void showLinePatternPanels(Workbench& wb);
// The line mode of a page (PageIndex): its line width panel; LAMS and Film hide the class tab.
void showLineModePanels(Workbench& wb, int page);

} // namespace taviron
