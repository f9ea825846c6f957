#pragma once
// Mouse editing of the LAMS page's dot class: a click on a dot adds it to the shown class or
// removes it (Ctrl adds, Shift removes, the manual mode toggles), and the page is shown again.

#include "measure/mask_display.h"

namespace taviron {

// A click at image pixel (x, y) while a mask class is shown. The class is shown again with
// ShowMaskAlternative whether or not it changed (the overlay comes back after a plain view).
// True when a dot was added or removed.
bool MaskDotClick(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                  ProgressSink& sink, int x, int y, bool ctrl, bool shift, bool manOn);

} // namespace taviron
