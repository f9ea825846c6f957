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
    z.found = std::filesystem::exists(fn, ec);
    z.caption = zeroCaption(fn);
    if (!z.found) return z;
    Plane p;
    z.result = LoadBmpAsPng(p, fn);
    if (z.result.ok) z.result = requireCameraSize(p, fn);
    if (z.result.ok) bgimg = std::move(p);
    return z;
}

namespace {

std::string errnoText() {
    return std::strerror(errno);
}

// A new empty file with a unique name beside target ("." + name + tag + random letters).
IoResult makeSibling(const std::filesystem::path& target, const char* tag,
                     std::filesystem::path& out) {
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    std::string tmpl = (dir / ("." + target.filename().string() + tag + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return IoResult::failure(fileMessage(target, "cannot create a file: " + errnoText()));
    ::fchmod(fd, 0644);
    ::close(fd);
    out = tmpl;
    return IoResult::success();
}

// One file of the set: the new content under a temporary name, the old one kept under a second
// name while the set is replaced.
struct SetEntry {
    std::filesystem::path target, tmp, backup;
    bool replaced = false;
};

void removeQuietly(const std::filesystem::path& p) {
    if (!p.empty()) ::unlink(p.c_str());
}

} // namespace

ZeroFileOps ZeroFileOps::system() {
    ZeroFileOps ops;
    ops.write = [](const std::filesystem::path& tmp, const std::vector<uint8_t>& bytes) {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return IoResult::failure(fileMessage(tmp, "cannot open: " + errnoText()));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                const std::string why = errnoText();
                ::close(fd);
                return IoResult::failure(fileMessage(tmp, "cannot write: " + why));
            }
            done += size_t(w);
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0)
            return IoResult::failure(fileMessage(tmp, "cannot write: " + errnoText()));
        return IoResult::success();
    };
    ops.replace = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return IoResult::failure(fileMessage(to, "cannot replace the file: " + errnoText()));
        return IoResult::success();
    };
    return ops;
}

IoResult SaveZeroImages(const std::filesystem::path& homeDir, const Plane& zero,
                        const ZeroFileOps& ops) {
    std::vector<uint8_t> bytes;
    if (IoResult r = encodePng(zero, bytes); !r.ok)
        return IoResult::failure("zero image: " + r.message);
    std::vector<SetEntry> set;
    auto abandon = [&](IoResult r) {
        // Put back what was replaced, then remove every new and temporary file.
        for (SetEntry& e : set) {
            if (e.replaced) {
                if (!e.backup.empty()) {
                    if (::rename(e.backup.c_str(), e.target.c_str()) == 0) e.backup.clear();
                } else {
                    removeQuietly(e.target);
                }
            }
            removeQuietly(e.tmp);
            removeQuietly(e.backup);
        }
        return IoResult::failure("zero image not written: " + r.message);
    };

    // 1. Every new file under a temporary name, read back and compared.
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM, PG_NONE}) {
        SetEntry& e = set.emplace_back();
        e.target = zeroImageFile(homeDir, page);
        std::error_code ec;
        const auto st = std::filesystem::symlink_status(e.target, ec);
        if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
            return abandon(IoResult::failure(fileMessage(e.target, "not a regular file")));
        if (IoResult r = makeSibling(e.target, "", e.tmp); !r.ok) {
            e.tmp.clear();
            return abandon(r);
        }
        if (IoResult r = ops.write(e.tmp, bytes); !r.ok) return abandon(r);
        std::vector<uint8_t> back;
        if (IoResult r = readFileBytes(e.tmp, back); !r.ok) return abandon(r);
        if (back != bytes)
            return abandon(
                IoResult::failure(fileMessage(e.target, "the written file reads back wrong")));
    }
    // 2. The old files stay reachable under a second name until the whole set is in place.
    for (SetEntry& e : set) {
        if (::access(e.target.c_str(), F_OK) != 0) continue;
        if (IoResult r = makeSibling(e.target, ".old", e.backup); !r.ok) {
            e.backup.clear();
            return abandon(r);
        }
        ::unlink(e.backup.c_str());
        if (::link(e.target.c_str(), e.backup.c_str()) != 0) {
            e.backup.clear();
            return abandon(IoResult::failure(
                fileMessage(e.target, "cannot keep the old file: " + errnoText())));
        }
    }
    // 3. The new files over the old ones.
    for (SetEntry& e : set) {
        if (IoResult r = ops.replace(e.tmp, e.target); !r.ok) return abandon(r);
        e.replaced = true;
        e.tmp.clear();
    }
    for (SetEntry& e : set)
        removeQuietly(e.backup);
    if (const int dir = ::open(homeDir.empty() ? "." : homeDir.c_str(), O_RDONLY | O_DIRECTORY);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return IoResult::success();
}

} // namespace taviron
