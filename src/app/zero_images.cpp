#include "app/zero_images.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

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

IoResult SaveZeroImages(const std::filesystem::path& homeDir, const Plane& zero) {
    std::vector<uint8_t> bytes;
    if (IoResult r = encodePng(zero, bytes); !r.ok)
        return IoResult::failure("zero image: " + r.message);
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM, PG_NONE})
        if (IoResult r = writeFileAtomically(zeroImageFile(homeDir, page), bytes); !r.ok) return r;
    return IoResult::success();
}

} // namespace taviron
