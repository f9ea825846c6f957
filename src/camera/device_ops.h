#pragma once
// The few device calls a V4L2 camera needs, behind an interface so that a scripted fake device
// serves the tests. The real implementation goes through libv4l2, which converts any format
// the camera offers into BGR24.

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace taviron::camera {

class DeviceOps {
public:
    virtual ~DeviceOps() = default;
    // Each call returns -1 (MAP_FAILED for mmap) and sets errno on failure, as the system calls.
    virtual int open(const std::string& path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(size_t length, int prot, int flags, int fd, int64_t offset) = 0;
    virtual int munmap(void* addr, size_t length) = 0;
    virtual int poll(pollfd* fds, nfds_t n, int timeoutMs) = 0;
    // Video device nodes ("/dev/video0", ...) in name order.
    virtual std::vector<std::string> nodes() = 0;
    // A small text file (sysfs); empty when unreadable.
    virtual std::string readText(const std::string& path) = 0;
    // Monotonic clock of the buffer timestamps, µs.
    virtual int64_t nowUs() = 0;
};

// The system's devices through libv4l2.
std::shared_ptr<DeviceOps> systemDeviceOps();

// A machine without video devices: every call fails as for a missing node, so only the
// simulated cameras are listed.
std::shared_ptr<DeviceOps> noDeviceOps();

} // namespace taviron::camera
