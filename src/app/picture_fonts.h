#pragma once
// Texts drawn into pictures (overlay annotations, histogram captions) need the system's fonts,
// which Qt serves only to a running QGuiApplication; a font asked for without one ends the
// process. The program and the command-line tool always run one.

namespace taviron {

// True when a QGuiApplication runs. Otherwise false, and the first call says once on stderr
// that the named texts are left out of their picture, so that a caller without one learns why
// the picture differs from the window's.
bool pictureFontsAvailable(const char* what);

} // namespace taviron
