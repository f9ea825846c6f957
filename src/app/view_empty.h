#pragma once
// Reset of the result labels before a new measurement is shown (ShowEmpty): the texts go into the
// workbench's result labels, and the window hides the result panels named here.

#include <span>

namespace taviron {

struct Workbench;
class Language;

// Clears the shown measurement (MESSTYPE := MT_NONE) and sets every result label of the pages to
// its empty text. The mask dot area caption takes its language text when the file has the
// section "MEASRESULT" (lang may be null).
void ShowEmpty(Workbench& wb, const Language* lang);

// Result panels that ShowEmpty hides; the procedures show the panels they fill.
std::span<const char* const> emptyHiddenPanels();

} // namespace taviron
