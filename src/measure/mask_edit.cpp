/*
 * Applies a click to the active mask class and redraws the page with it, whether or not the click
 * changed it.
 */
#include "measure/mask_edit.h"

#include "analysis/alternatives.h"
#include "measure/mask_measure.h"

namespace taviron {

bool MaskDotClick(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                  ProgressSink& sink, int x, int y, bool ctrl, bool shift, bool manOn) {
    // Without an active class nothing is edited or redrawn.
    if (!ctx.ActAlternative) return false;
    const bool changed = EditAlternativeDot(ctx, x, y, ctrl, shift, manOn) != DotEdit::None;
    ShowActiveMaskAlternative(wb, ctx, params, view, sink);
    showMaskPanels(wb, true);
    return changed;
}

} // namespace taviron
