/*
 * Provides the two DeviceOps implementations that systemDeviceOps and noDeviceOps hand out. One
 * passes each device call to libv4l2, with poll going to the system call. It also lists the
 * /dev/video nodes, reads text files and reads the monotonic clock. The other answers every call
 * as a machine without cameras would. Callers hold either one only through the shared_ptr, and the
 * concrete classes stay in unnamed namespaces.
 */
#include "camera/device_ops.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace taviron::camera {

namespace {
class SystemOps : public DeviceOps {
public:
    int open(const std::string& path, int flags) override { return v4l2_open(path.c_str(), flags); }
    int close(int fd) override { return v4l2_close(fd); }
    int ioctl(int fd, unsigned long request, void* arg) override {
        return v4l2_ioctl(fd, request, arg);
    }
    void* mmap(size_t length, int prot, int flags, int fd, int64_t offset) override {
        return v4l2_mmap(nullptr, length, prot, flags, fd, offset);
    }
    int munmap(void* addr, size_t length) override { return v4l2_munmap(addr, length); }
    int poll(pollfd* fds, nfds_t n, int timeoutMs) override { return ::poll(fds, n, timeoutMs); }
    std::vector<std::string> nodes() override {
        std::vector<std::string> out;
        std::error_code ec;
        // The error_code constructor reports an unreadable /dev through ec, and the loop then runs
        // zero times. Entries are picked by name alone, with no check that they are character
        // devices.
        for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
            const std::string n = e.path().filename().string();
            // Accepts "video" followed by one or more digits, so "video12" passes while "video"
            // and "videoX" do not.
            if (n.rfind("video", 0) == 0 && n.size() > 5 &&
                std::all_of(n.begin() + 5, n.end(), [](char c) { return c >= '0' && c <= '9'; }))
                out.push_back(e.path().string());
        }
        // video2 before video10
        std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            // Orders by length first, then by text: "video2" has 6 characters and "video10" has 7,
            // which plain string order would put the other way round.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return out;
    }
    std::string readText(const std::string& path) override {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        // Tests the file stream after the read, so a file that never opened gives empty text.
        return f ? ss.str() : std::string();
    }
    int64_t nowUs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Seconds and nanoseconds become microseconds: 3 s and 250000 ns give 3000250 µs.
        return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
};
} // namespace

std::shared_ptr<DeviceOps> systemDeviceOps() {
    return std::make_shared<SystemOps>();
}

namespace {
class NoDeviceOps : public DeviceOps {
public:
    // The comma expression sets errno to ENOENT and then returns -1, as open does for a missing
    // node.
    int open(const std::string&, int) override { return errno = ENOENT, -1; }
    int close(int) override { return 0; }
    int ioctl(int, unsigned long, void*) override { return errno = ENOTTY, -1; }
    void* mmap(size_t, int, int, int, int64_t) override { return MAP_FAILED; }
    int munmap(void*, size_t) override { return 0; }
    // Returns 0, the poll result for a timeout with no ready descriptors.
    int poll(pollfd*, nfds_t, int) override { return 0; }
    std::vector<std::string> nodes() override { return {}; }
    std::string readText(const std::string&) override { return {}; }
    int64_t nowUs() override { return 0; }
};
} // namespace

std::shared_ptr<DeviceOps> noDeviceOps() {
    return std::make_shared<NoDeviceOps>();
}

} // namespace taviron::camera
