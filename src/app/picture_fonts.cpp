/*
 * Checks for a running QGuiApplication before texts are drawn into pictures, and gives a single
 * notice otherwise.
 */
#include "app/picture_fonts.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>
#include <cstdio>

namespace taviron {

bool pictureFontsAvailable(const char* what) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // The exchange lets only the first caller, on any thread, print the notice.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr,
                     "taviron: no graphical application object runs, so %s (and any other text "
                     "in pictures) is left out\n",
                     what);
    return false;
}

} // namespace taviron
