#pragma once
// The density view of the main window: the grey plane shows optical density instead of
// brightness, and back.

#include "app/workbench.h"

namespace taviron {

// Toggles dbmp between brightness and density (wb.isDens), rebuilds aHist with its threshold,
// smooths dbmp and copies it to rbmp, and clears the current measurement. A raw ibmp is zero
// corrected in place on the way back to brightness. Returns the new isDens (the button state).
bool toggleDensity(Workbench& wb);

} // namespace taviron
