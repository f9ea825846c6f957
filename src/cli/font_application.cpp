#include "cli/font_application.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace taviron::cli {

bool ensureFontApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;
    static int argc = 1;
    static char name[] = "taviron-cli";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives as long as the process, as the program's own application object does.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app != nullptr;
}

const char* noFontApplicationMessage() {
    return "texts in pictures need fonts, which only a graphical application object serves";
}

} // namespace taviron::cli
