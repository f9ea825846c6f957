// Which result panels and whether the dot class tab show after each kind of model operation.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/page_panels.h"
#include "app/view_empty.h"
#include "app/workbench.h"

namespace taviron {
namespace {

TEST(PagePanels, OperationsShowTheirPanels) {
    using Names = std::set<std::string, std::less<>>;
    // Each case pairs an operation with the exact set of panels it must leave shown and the
    // MaskValues it must set. The whole set is compared, so an extra panel fails just as a missing
    // one does.
    const struct {
        const char* what;
        std::function<void(Workbench&)> op;
        Names shown;
        bool maskValues;
    } cases[] = {
        {"mask dots",
         [](Workbench& w) { showMaskPanels(w, true); },
         {"LAMSDotAreaPanel", "LAMSSRPanel", "LAMSDotDetailspanel"},
         true},
        {"mask pattern",
         [](Workbench& w) { showMaskPanels(w, false); },
         {"LAMSDotAreaPanel", "LAMSSRPanel"},
         true},
        {"line pattern",
         [](Workbench& w) { showLinePatternPanels(w); },
         {"LAMSDotAreaPanel", "LamsLineWidthPanel", "LAMSFreqPanel"},
         false},
        {"LAMS line",
         [](Workbench& w) { showLineModePanels(w, PG_LAMS); },
         {"LamsLineWidthPanel"},
         false},
        {"plate line", [](Workbench& w) { showLineModePanels(w, PG_PLATE); }, {"PLinePanel"}, true},
        {"film line",
         [](Workbench& w) { showLineModePanels(w, PG_FILM); },
         {"FilmLineWidthPanel"},
         false},
    };
    for (const auto& k : cases) {
        // Each case gets a fresh workbench cleared by ShowEmpty, so the shown set holds only what
        // the operation added.
        auto wb = std::make_unique<Workbench>();
        ShowEmpty(*wb, nullptr);
        k.op(*wb);
        EXPECT_EQ(wb->panels.shown, k.shown) << k.what;
        EXPECT_EQ(wb->panels.MaskValues, k.maskValues) << k.what;
    }
}

TEST(PagePanels, ShowEmptyHidesResultPanelsAndDropsOverlayLines) {
    auto wb = std::make_unique<Workbench>();
    // The line pattern operation shows result panels and clears MaskValues, which the checks after
    // ShowEmpty rely on.
    showLinePatternPanels(*wb);
    wb->panels.show({"PlateStructAreaPanel"}); // a panel ShowEmpty does not own
    wb->overlayLines.push_back({1, 2, 3, 4});
    wb->rulers.push_back({5, 6, 7, 8, "10.00 µm"});
    // ShowEmpty must hide the result panels from the line pattern while keeping the panel it does
    // not own, and must empty the overlay lines and rulers.
    ShowEmpty(*wb, nullptr);
    EXPECT_EQ(wb->panels.shown, (std::set<std::string, std::less<>>{"PlateStructAreaPanel"}));
    EXPECT_FALSE(wb->panels.MaskValues); // the tab stays as the last operation left it
    EXPECT_TRUE(wb->overlayLines.empty());
    EXPECT_TRUE(wb->rulers.empty());
}

TEST(PagePanels, TheWindowMirrorsEveryPanelShowEmptyHides) {
    const auto all = pagePanelNames();
    const std::set<std::string, std::less<>> names(all.begin(), all.end());
    // Equal sizes mean pagePanelNames lists no name twice.
    EXPECT_EQ(names.size(), all.size());
    for (const char* n : emptyHiddenPanels())
        EXPECT_TRUE(names.count(n)) << n;
    // These two panels must exist in the window even though ShowEmpty does not hide them.
    EXPECT_TRUE(names.count("PlateStructAreaPanel"));
    EXPECT_TRUE(names.count("FilmDotDetailsPanel"));
}

} // namespace
} // namespace taviron
