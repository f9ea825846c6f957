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

// No real device: the simulated cameras are the only ones listed.
class NoDevices : public DeviceOps {
public:
    int open(const std::string&, int) override { return errno = ENOENT, -1; }
    int close(int) override { return 0; }
    int ioctl(int, unsigned long, void*) override { return errno = ENOTTY, -1; }
    void* mmap(size_t, int, int, int, int64_t) override { return MAP_FAILED; }
    int munmap(void*, size_t) override { return 0; }
    int poll(pollfd*, nfds_t, int) override { return 0; }
    std::vector<std::string> nodes() override { return {}; }
    std::string readText(const std::string&) override { return {}; }
    int64_t nowUs() override { return 0; }
};

} // namespace taviron::camera::test
