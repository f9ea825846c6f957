/*
 * Names, loads and writes the zero images of the pages. A load goes through a local plane, so
 * bgimg changes only when the file reads and has the camera size. A save encodes the plane once as
 * PNG and puts the same bytes under all five names through AtomicFile temporaries opened inside
 * one folder descriptor. It reads each one back to check it, gives each old file a second name and
 * only then commits the five; abandon undoes whatever of this had been done.
 */
#include "app/zero_images.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/workbench.h"
#include "files/nbr_zero.h"

namespace taviron {

// PG_NONE and every page not listed fall to the shared name, so the fifth entry written by
// SaveZeroImages is background.nbr.
const char* zeroImageName(int page) {
    switch (page) {
    case PG_LAMS:
        return "BGLAMS.nbr";
    case PG_PLATE:
        return "BGPLATE.nbr";
    case PG_STRUCTURE:
        return "BGSTRUCTURE.nbr";
    case PG_FILM:
        return "BGFILM.nbr";
    default:
        return "background.nbr";
    }
}

std::filesystem::path zeroImageFile(const std::filesystem::path& homeDir, int page) {
    return homeDir / zeroImageName(page);
}

QString zeroCaption(const std::filesystem::path& zeroFile) {
    const QFileInfo info(QString::fromStdString(zeroFile.string()));
    if (!info.exists()) return QStringLiteral("ZERO!");
    return QLocale::system().toString(info.lastModified().date(), QLocale::ShortFormat);
}

ZeroImageLoad LoadZeroImage(const std::filesystem::path& homeDir, int page, Plane& bgimg) {
    ZeroImageLoad z;
    const auto fn = zeroImageFile(homeDir, page);
    std::error_code ec;
    // The error_code overload reports a path it cannot check as not found instead of throwing; the
    // caption is set before the early return, so a missing file still yields "ZERO!".
    z.found = std::filesystem::exists(fn, ec);
    z.caption = zeroCaption(fn);
    if (!z.found) return z;
    Plane p;
    // Reading into a local plane keeps bgimg untouched when the load or the camera-size check
    // fails; z.result then holds the first failure.
    z.result = LoadBmpAsPng(p, fn);
    if (z.result.ok) z.result = requireCameraSize(p, fn);
    if (z.result.ok) bgimg = std::move(p);
    return z;
}

namespace {

std::string errnoText() {
    return std::strerror(errno);
}

IoResult fsResult(const std::filesystem::path& file, const FsResult& r) {
    return r.ok ? IoResult::success() : IoResult::failure(fileMessage(file, r.reason));
}

// One file of the set: the new content in the writer's temporary file, the old one kept under
// a second name while the set is replaced.
struct SetEntry {
    std::filesystem::path target;
    AtomicFile file;
    std::string aside; // the old file's second name
    bool existed = false;
    bool replaced = false;
};

// Reads the temporary file back through its descriptor.
IoResult readBack(AtomicFile& f, size_t size, std::vector<uint8_t>& out) {
    // Asking for one byte more than was written means a file that came out longer returns size+1
    // bytes and fails the comparison with the encoded bytes.
    out.assign(size + 1, 0); // one more: a longer file shows
    size_t done = 0;
    while (done < out.size()) {
        // pread takes an explicit offset, so the writer's file position stays as it was; EINTR
        // retries and zero marks the end of the file.
        const ssize_t n = ::pread(f.fd(), out.data() + done, out.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return IoResult::failure("cannot read back: " + errnoText());
        if (n == 0) break;
        done += size_t(n);
    }
    out.resize(done);
    return IoResult::success();
}

} // namespace

ZeroFileOps ZeroFileOps::system() {
    ZeroFileOps ops;
    ops.write = [](AtomicFile& f, const std::vector<uint8_t>& bytes) {
        const FsResult r = f.write(bytes.data(), bytes.size());
        return r.ok ? IoResult::success() : IoResult::failure(r.reason);
    };
    ops.replace = [](AtomicFile& f) {
        const FsResult r = f.commit();
        return r.ok ? IoResult::success() : IoResult::failure(r.reason);
    };
    return ops;
}

IoResult SaveZeroImages(const std::filesystem::path& homeDir, const Plane& zero,
                        const ZeroFileOps& ops) {
    std::vector<uint8_t> bytes;
    if (IoResult r = encodePng(zero, bytes); !r.ok)
        return IoResult::failure("zero image: " + r.message);
    UniqueFd dir;
    if (const FsResult r = openFolder(homeDir.string(), dir); !r.ok)
        return IoResult::failure("zero image not written: " + fileMessage(homeDir, r.reason));

    std::vector<SetEntry> set;
    // Exactly five entries are added, so the vector never reallocates: the entry references taken
    // below and each AtomicFile holding its temporary file stay in place.
    set.reserve(5);
    auto abandon = [&](const IoResult& r) {
        // Put back what was replaced, then remove every new and temporary file (the writer's
        // temporary files go with their AtomicFile).
        for (SetEntry& e : set) {
            const std::string name = e.target.filename().string();
            // Only replaced entries need restoring: an old file kept under a second name is
            // renamed back over the new one, and the second name is then cleared so it is not
            // removed below; a target that did not exist before is deleted.
            if (e.replaced) {
                if (!e.aside.empty()) {
                    if (::renameat(dir.get(), e.aside.c_str(), dir.get(), name.c_str()) == 0)
                        e.aside.clear();
                } else if (!e.existed) {
                    ::unlinkat(dir.get(), name.c_str(), 0);
                }
            }
            if (!e.aside.empty()) ::unlinkat(dir.get(), e.aside.c_str(), 0);
            e.file.abandon();
        }
        return IoResult::failure("zero image not written: " + r.message);
    };

    // 1. Every new file in a temporary file, read back, compared and on the disk.
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM, PG_NONE}) {
        SetEntry& e = set.emplace_back();
        e.target = zeroImageFile(homeDir, page);
        const std::string name = e.target.filename().string();
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW makes a symbolic link at the name count as not regular, so the set
        // refuses to write through it; a name that does not exist leaves existed false.
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(st.st_mode))
                return abandon(IoResult::failure(fileMessage(e.target, "not a regular file")));
            e.existed = true;
        }
        if (const FsResult r = e.file.openAt(dir.get(), name); !r.ok)
            return abandon(fsResult(e.target, r));
        if (IoResult r = ops.write(e.file, bytes); !r.ok)
            return abandon(IoResult::failure(fileMessage(e.target, r.message)));
        std::vector<uint8_t> back;
        if (IoResult r = readBack(e.file, bytes.size(), back); !r.ok)
            return abandon(IoResult::failure(fileMessage(e.target, r.message)));
        if (back != bytes)
            return abandon(
                IoResult::failure(fileMessage(e.target, "the written file reads back wrong")));
        if (const FsResult r = e.file.finish(); !r.ok) return abandon(fsResult(e.target, r));
    }
    // 2. The old files stay reachable under a second name until the whole set is in place.
    for (SetEntry& e : set) {
        // Only files that existed get a second name; keepAsideAt stores the name it chose in
        // e.aside, which abandon and the final loop use.
        if (!e.existed) continue;
        if (const FsResult r = keepAsideAt(dir.get(), e.target.filename().string(), e.aside); !r.ok)
            return abandon(fsResult(e.target, r));
    }
    // 3. The new files over the old ones.
    for (SetEntry& e : set) {
        if (IoResult r = ops.replace(e.file); !r.ok)
            return abandon(IoResult::failure(fileMessage(e.target, r.message)));
        // Set only after the commit succeeded, so abandon restores exactly the names that now hold
        // new content.
        e.replaced = true;
    }
    for (SetEntry& e : set)
        if (!e.aside.empty()) ::unlinkat(dir.get(), e.aside.c_str(), 0);
    return IoResult::success();
}

} // namespace taviron
