/*
 * Resets the workbench to a state with no measurement shown. ShowEmpty sets MESSTYPE to MT_NONE,
 * clears the overlay lines and rulers, hides every panel in HiddenPanels, and gives each result
 * label a placeholder text chosen by its group. The placeholder's suffix matches the unit the
 * label shows: "%" for dot areas, "°" for angles and "/mm" or "µm" for the frequency and period
 * units. emptyHiddenPanels returns the same list that ShowEmpty hides, so the window and ShowEmpty
 * always agree on which panels start hidden.
 */
#include "app/view_empty.h"

#include <array>

#include "app/workbench.h"
#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {
// Each array groups the labels that share one placeholder text, so adding a label means adding it
// to the group whose unit it shows.
constexpr std::array<const char*, 5> DotAreaResults{"MaskDotAreaRes", "PlateDotAreaRes",
                                                    "FilmDotAreaRes", "SDotAreaRes",
                                                    "SStructAreaREs"};
constexpr std::array<const char*, 10> DashResults{
    "LCMResult", "LineWidthRes",  "PlateLCMResult",   "FLineWidthRes",      "PlateDotDiameterRes",
    "EFRes",     "FilmLCMResult", "FilmLineWidthRes", "FilmDotDiameterRes", "SLCMResult"};
constexpr std::array<const char*, 4> AngleResults{"AlphaRes", "PlateAlphaRes", "FilmAlphaREs",
                                                  "SAlphaRes"};
constexpr std::array<const char*, 23> TableCells{
    "CountValue",         "CountValueG",       "CountValueK",       "DotDiameterValue",
    "DotDiameterValueG",  "DotDiameterValueK", "DotSizeValue",      "DotSizeValueG",
    "DotSizeValueK",      "StdDevRes",         "DotSizeStdDev",     "SCountValue",
    "SCountValueG",       "SCountValueK",      "SDotDiameterValue", "SDotDiameterValueG",
    "SDotDiameterValueK", "SDotSizeValue",     "SDotSizeValueG",    "SDotSizeValueK",
    "SStdDevRes",         "SDotSizeStdDev",    "StdDevPlate"};
constexpr std::array<const char*, 2> EdgeFactorResults{"LAMSEdgeFaktorRes", "FilmEdgeFaktorRes"};

// This is the only list of panels hidden on reset, because emptyHiddenPanels returns it as well; a
// panel added here is also hidden by the window's own code.
constexpr std::array<const char*, 12> HiddenPanels{
    "LAMSFreqPanel",    "LamsLineWidthPanel", "LAMSDotDetailspanel",  "LAMSDotAreaPanel",
    "LAMSSRPanel",      "PLinePanel",         "PDotAreaPanel",        "FilmLineWidthPanel",
    "FilmDotAreaPanel", "StructLCMPanel",     "PlateLineStructPanel", "PlateStructPanel"};
} // namespace

void ShowEmpty(Workbench& wb, const Language* lang) {
    wb.MESSTYPE = MT_NONE;
    wb.overlayLines.clear();
    wb.rulers.clear();
    for (const char* n : HiddenPanels)
        wb.panels.hide(n);
    // The caption is replaced only when lang is non-null and has the section; otherwise the label
    // keeps whatever text it had before.
    if (lang && lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
        wb.labels.set("DotAreaCapMask",
                      lang->text(QString::fromLatin1(lang::MEASRESULT), lang::measresult::DotArea)
                          .toStdString());
    for (const char* n : DotAreaResults)
        wb.labels.set(n, "---%");
    for (const char* n : DashResults)
        wb.labels.set(n, "---");
    for (const char* n : AngleResults)
        wb.labels.set(n, "---°");
    for (const char* n : TableCells)
        wb.labels.set(n, "...");
    wb.labels.set("FreqLabel", "/mm");
    wb.labels.set("PeriodeLabel", "µm");
    wb.labels.set("PLineStructRes", "---");
    wb.labels.set("FreqPlate", "/mm");
    wb.labels.set("PeriodePlate", "µm");
    for (const char* n : EdgeFactorResults)
        wb.labels.set(n, "-.--");
}

std::span<const char* const> emptyHiddenPanels() {
    // The span views the namespace-scope array, so it stays valid for the whole run of the
    // program.
    return HiddenPanels;
}

} // namespace taviron
