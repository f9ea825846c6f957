#pragma once
// Helpers of the camera tests: an event loop for the window-thread side of the capture control.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/mman.h>

#include <cerrno>
#include <functional>

#include "camera/device_ops.h"

namespace taviron::camera::test {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_camera";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return a ? *a : *QCoreApplication::instance();
}

// Runs the event loop until pred holds or ms have passed; returns pred().
inline bool waitUntil(const std::function<bool()>& pred, int ms = 10000) {
    app();
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// Runs the event loop for ms.
inline void spin(int ms) {
    waitUntil([] { return false; }, ms);
}

} // namespace taviron::camera::test
