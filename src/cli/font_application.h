#pragma once
// Texts inside pictures (the grid annotation and the stripe numbers of the overlays, the report
// pages) are drawn with the system's fonts, which Qt serves only to a running QGuiApplication.
// The commands make one, offscreen, when their caller has none, so that a caller of the command
// functions (a test, a batch driver) gets the same pictures as the program's windows.

namespace taviron::cli {

// True when a QGuiApplication runs (made here when no application object existed; call it from
// the thread that runs the command, before any worker starts). False when another kind of
// application object runs: pictures would then lack their texts.
bool ensureFontApplication();

// The message for that case.
const char* noFontApplicationMessage();

} // namespace taviron::cli
