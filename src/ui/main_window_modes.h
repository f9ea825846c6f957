#pragma once
// What the Plate and FILM handlers of the main window hand to their procedures: the window's
// modes, and the question for a fixed screen ruling of the Fix buttons.

#include "measure/film_measure.h"
#include "measure/plate_measure.h"

namespace taviron {

class TFrmMain;

// The window's modes as the Plate procedures take them (GScreen the fixed plate screen).
PlateModes plateModes(const TFrmMain& w);
// The window's modes as the FILM procedures take them (GFScreen the fixed film screen).
FilmModes filmModes(const TFrmMain& w);
// Asks for a fixed ruling: the window's rulingQuery when set (tests), else an input box.
RulingQuery rulingAsker(TFrmMain& w);

} // namespace taviron
