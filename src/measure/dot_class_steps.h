#pragma once
// Steps the dot procedures of the LAMS, Plate and FILM pages share: the full-size overlay plane,
// the page's grey plane, the class of the dominant colour, the only alternative, choosing the
// n-th class and the fixed ruling of the Fix buttons.

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "app/workbench.h"
#include "measure/plate_measure.h"

namespace taviron {

// The segmentation paints its edges into rbmp and covers only the part of the image that rbmp
// covers; the line pattern's frequency picture leaves rbmp smaller than the image. Makes rbmp a
// copy of dbmp when their sizes differ.
void fullSizeOverlay(Workbench& wb);

// The grey plane of a page (PG_PLATE or PG_FILM) and its histogram from the working plane: the
// page's conversion pair, gamma 1. A plain picture keeps its red byte, since its pixels hold no
// working values.
void rebuildPageGrey(Workbench& wb, int page);

// The class of the dominant colour of the sized dots of ctx.GDotList, with its neighbours and
// grid period (tolerances 1.25 and 5); the dots of the other colour are given back.
PSortedDotList dominantColourClass(AnalysisContext& ctx);

// Under the sub-pixel edge model: the dots of the class and of every class linked after it
// measured anew from the grey values of grey (channel 0) around their edges, and the classes'
// mean sizes and edge lengths with them (ApplySubpixelSizes). The segmentation in ctx (label and
// threshold planes) must be the one of grey. Nothing changes under the weight model or when the
// picture shows no two levels. True when the sizes were measured anew.
bool applyEdgeModel(EdgeModel model, AnalysisContext& ctx, const Plane& grey,
                    PSortedDotList classes);

// The class becomes the only alternative (and the active one).
void makeOnlyAlternative(AnalysisContext& ctx, PSortedDotList c);

// The class before the n-th (1 = the first) in the cyclic list of alternatives: one click of
// the Alternative button from there shows the n-th. Needs n >= 1 and a list.
PSortedDotList alternativeBefore(const AnalysisContext& ctx, int n);

// The Fix button: releases a fixed ruling (screen != 0), or asks for one with the caption of
// the page's ruling label and its shown value as default. A ruling v > 0 fixes the screen period
// PixelperInch / (v × LUnits), anything else releases it; cancel keeps the button down and
// nothing fixed. fixDown is the button state afterwards.
void toggleFixedScreen(const Workbench& wb, const RulingQuery& query, const char* rulingLabel,
                       const char* rulingResult, double& screen, bool& fixDown);

} // namespace taviron
