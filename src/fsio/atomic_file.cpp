/*
 * Replaces files atomically through folder descriptors. A write runs openAt (or open, which splits
 * a path and opens its folder), then write, finish and commit. finish sets the mode, syncs and
 * closes the temporary file. commit renames it over the target through the same folder descriptor
 * and then syncs the folder. AtomicFile keeps the folder, the temporary file, both names, the mode
 * and whether finish ran; abandon unlinks the temporary file on every failure or drop.
 * openFolderBelow walks a relative path one name at a time without following links, and
 * keepAsideAt hard-links a file under a temporary-style name.
 */
#include "fsio/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace taviron {

UniqueFd::~UniqueFd() {
    reset();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    // The old descriptor is closed before the new one is taken; reset() with no argument leaves
    // the holder empty.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

constexpr std::string_view TempMark = ".part-";
// A kept name of 200 characters gives temporary names of 1 + 200 + 6 + 8 = 215 bytes.
constexpr size_t KeptNameChars = 200; // of the target's name in the temporary name

std::string errnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Eight random letters and digits for a temporary name.
std::string randomSuffix() {
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char r[8];
    // A failed or short getrandom falls back to mixing a process-wide counter, the steady clock
    // and the process id.
    if (::getrandom(r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) {
        static std::atomic<unsigned long long> counter{0};
        unsigned long long v = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull ^
                               static_cast<unsigned long long>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
                               static_cast<unsigned long long>(::getpid());
        for (unsigned char& b : r) {
            b = static_cast<unsigned char>(v);
            // Rotating v right by 8 bits gives each of the eight bytes a different byte of v.
            v = v >> 8 | v << 56;
        }
    }
    std::string s;
    for (unsigned char b : r)
        s += Alphabet[b % (sizeof Alphabet - 1)];
    return s;
}

bool validName(const std::string& name) {
    // A slash would leave the folder descriptor, and a '\0' would cut the name passed to the
    // system calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string folderFailure(int err) {
    switch (err) {
    case ENOENT:
        return "the folder does not exist";
    case ENOTDIR:
        return "not a folder";
    case ELOOP:
        return "a link is not followed";
    default:
        return errnoText("cannot open the folder", err);
    }
}

} // namespace

FsResult openFolder(const std::string& path, UniqueFd& out) {
    // An empty path means the current folder.
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FsResult::failure(folderFailure(errno));
    out.reset(fd);
    return FsResult::success();
}

FsResult openFolderBelow(int base, std::string_view rel, UniqueFd& out) {
    // base is duplicated so that cur can be closed and replaced step by step without closing the
    // caller's descriptor.
    UniqueFd cur(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!cur) return FsResult::failure(errnoText("cannot open the folder", errno));
    size_t start = 0;
    // The <= also handles the name after the last slash. "a/" yields "a" and then an empty name,
    // which is skipped; "" yields one empty name, so the result is base itself.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        const std::string part(rel.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return FsResult::failure("\"..\" is not allowed");
        const int fd =
            ::openat(cur.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            struct stat st {};
            // A link opened with O_DIRECTORY and O_NOFOLLOW can fail as ENOTDIR. The fstatat check
            // turns that case into ELOOP, so the message says a link is not followed.
            if (err == ENOTDIR &&
                ::fstatat(cur.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                err = ELOOP;
            return FsResult::failure(folderFailure(err) + ": \"" + part + "\"");
        }
        // Taking the child closes the parent folder's descriptor.
        cur.reset(fd);
    }
    out = std::move(cur);
    return FsResult::success();
}

bool isAtomicTempName(std::string_view name) {
    // Matches the names made by openAt and keepAsideAt: a leading dot and ".part-".
    return !name.empty() && name.front() == '.' && name.find(TempMark) != std::string_view::npos;
}

AtomicFile::~AtomicFile() {
    abandon();
}

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : dir_(std::move(o.dir_)), file_(std::move(o.file_)), name_(std::move(o.name_)),
      tmp_(std::move(o.tmp_)), mode_(o.mode_), finished_(o.finished_) {
    // Clearing o's temporary name keeps o's destructor from unlinking the file this object now
    // owns.
    o.tmp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& o) noexcept {
    if (this != &o) {
        abandon();
        dir_ = std::move(o.dir_);
        file_ = std::move(o.file_);
        name_ = std::move(o.name_);
        tmp_ = std::move(o.tmp_);
        o.tmp_.clear();
        mode_ = o.mode_;
        finished_ = o.finished_;
    }
    return *this;
}

void AtomicFile::abandon() {
    file_.reset();
    // After commit tmp_ is empty, so a committed target is never unlinked.
    if (!tmp_.empty() && dir_) ::unlinkat(dir_.get(), tmp_.c_str(), 0);
    tmp_.clear();
    finished_ = false;
}

FsResult AtomicFile::fail(const char* what, int err) {
    abandon();
    // err 0 gives the bare text, as commit uses for "write abandoned".
    return FsResult::failure(err ? errnoText(what, err) : std::string(what));
}

FsResult AtomicFile::openAt(int dir, const std::string& name) {
    abandon();
    if (!validName(name)) return FsResult::failure("not a file name");
    // The descriptor is duplicated so that the caller may close dir at once.
    dir_.reset(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!dir_) return FsResult::failure(errnoText("cannot open the folder", errno));
    name_ = name;

    // The mode of the file replaced, looked at without following a link; set-id bits are not
    // carried over. A new file (or a link being replaced) gets the usual rw-r--r--.
    mode_ = 0644;
    struct stat old {};
    if (::fstatat(dir_.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode)) return FsResult::failure("a folder has that name");
        // Only a regular file passes on its mode, and the 0777 mask drops set-id and sticky bits:
        // 04755 becomes 0755.
        if (S_ISREG(old.st_mode)) mode_ = old.st_mode & 0777;
    }

    int fd = -1;
    std::string tmp;
    // Up to 100 names are tried: EEXIST draws a new suffix, and any other error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = "." + name.substr(0, KeptNameChars) + std::string(TempMark) + randomSuffix();
        fd = ::openat(dir_.get(), tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return FsResult::failure(errnoText("cannot create the file", errno));
    file_.reset(fd);
    tmp_ = tmp;
    finished_ = false;
    return FsResult::success();
}

FsResult AtomicFile::open(const std::string& path, FinalLink finalLink) {
    std::string target = path;
    struct stat st {};
    // realpath resolves the whole chain of links. When it fails (a dangling link), target stays as
    // given and the link itself is replaced.
    if (finalLink == FinalLink::Follow && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (real) target = real.get();
    }
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    UniqueFd dir;
    if (FsResult r = openFolder(folder, dir); !r.ok) return r;
    return openAt(dir.get(), name);
}

FsResult AtomicFile::write(const void* data, size_t size) {
    if (!file_ || finished_) return FsResult::failure("the file is not open");
    const auto* p = static_cast<const unsigned char*>(data);
    size_t done = 0;
    // Short writes are continued and EINTR is retried; any other error abandons the file, so later
    // writes report it is not open.
    while (done < size) {
        const ssize_t w = ::write(file_.get(), p + done, size - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write the file", errno);
        }
        done += size_t(w);
    }
    return FsResult::success();
}

FsResult AtomicFile::finish() {
    // A second finish succeeds and does nothing, so commit can follow a caller's own finish.
    if (finished_) return FsResult::success();
    if (!file_) return FsResult::failure("the file is not open");
    // The mode is set before fsync so that it is flushed with the data.
    if (::fchmod(file_.get(), mode_) != 0) return fail("cannot write the file", errno);
    if (::fsync(file_.get()) != 0) return fail("cannot write the file", errno);
    // release comes before close so that the UniqueFd does not close the descriptor again.
    const int closed = ::close(file_.release());
    if (closed != 0) return fail("cannot write the file", errno);
    finished_ = true;
    return FsResult::success();
}

FsResult AtomicFile::commit(const BeforeCommit& beforeCommit) {
    if (FsResult r = finish(); !r.ok) return r;
    // A hook returning false removes the temporary file and leaves the target untouched.
    if (beforeCommit && !beforeCommit()) return fail("write abandoned", 0);
    if (::renameat(dir_.get(), tmp_.c_str(), dir_.get(), name_.c_str()) != 0)
        return fail("cannot replace the file", errno);
    tmp_.clear();
    // After the rename the object holds no temporary file, and write and finish report that the
    // file is not open.
    finished_ = false;
    ::fsync(dir_.get()); // the rename itself on disk; a failure here leaves a good file
    return FsResult::success();
}

FsResult keepAsideAt(int dir, const std::string& name, std::string& aside) {
    if (!validName(name)) return FsResult::failure("not a file name");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string n =
            "." + name.substr(0, KeptNameChars) + std::string(TempMark) + randomSuffix();
        // linkat fails with EEXIST on a taken name, and that draws a new suffix.
        if (::linkat(dir, name.c_str(), dir, n.c_str(), 0) == 0) {
            aside = n;
            return FsResult::success();
        }
        if (errno != EEXIST) break;
    }
    return FsResult::failure(errnoText("cannot keep the old file", errno));
}

FsResult writeFileAt(int dir, const std::string& name, const void* data, size_t size,
                     const BeforeCommit& beforeCommit) {
    AtomicFile f;
    if (FsResult r = f.openAt(dir, name); !r.ok) return r;
    if (FsResult r = f.write(data, size); !r.ok) return r;
    return f.commit(beforeCommit);
}

FsResult writeFileAtomic(const std::string& path, const void* data, size_t size,
                         FinalLink finalLink, const BeforeCommit& beforeCommit) {
    AtomicFile f;
    if (FsResult r = f.open(path, finalLink); !r.ok) return r;
    if (FsResult r = f.write(data, size); !r.ok) return r;
    return f.commit(beforeCommit);
}

std::string notRegularFileReason(const std::string& path) {
    struct stat st {};
    // stat follows links; a path that cannot be looked at for any reason gives an empty reason.
    if (::stat(path.c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISFIFO(st.st_mode)) return "not a regular file (a FIFO)";
    if (S_ISSOCK(st.st_mode)) return "not a regular file (a socket)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "not a regular file (a device)";
    if (S_ISDIR(st.st_mode)) return "not a regular file (a folder)";
    return "not a regular file";
}

} // namespace taviron
