/*
 * Builds the service views of the sharpness test: an edge picture with its measures and four text
 * lines, a histogram panel drawn from that result, and a tab-separated export of the focus
 * measures of every container image in a folder. SobelPicture's result is the input of
 * SobelHistogramPicture. The export loads each image into the workbench in turn, measures its grey
 * plane, and collects all lines in memory. It writes them in one atomic write at the end.
 */
#include "app/sharp_tools.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <system_error>

#include "app/picture_fonts.h"
#include "app/sharp_reference.h"
#include "app/value_text.h"
#include "files/image_files.h"
#include "fsio/atomic_file.h"
#include "imaging/sharpness.h"

namespace taviron {

namespace {

// Every number in the panel texts and in the export goes through this one format, so the columns
// line up.
QString fixed85(double v) {
    return QString::fromStdString(MFTStr(ffFixed, 8, 5, v));
}

} // namespace

SobelPictureResult SobelPicture(const Plane& dbmp) {
    SobelPictureResult r;
    // SharpnessSobelImg fills the picture, histogram, maximum, cell count and brightness through
    // its out-parameters and returns the slope measure.
    r.sn = SharpnessSobelImg(dbmp, r.picture, SharpRect, 0, r.hist, r.MaxHist, r.ct, r.brf);
    r.si = SharpnessIndex(dbmp, SharpRect, 0, 50);
    r.texts = {
        fixed85(r.sn) + QStringLiteral(" Sobel"), QString::number(r.ct) + QStringLiteral(" Count"),
        fixed85(r.brf) + QStringLiteral(" Brightn"), fixed85(r.si) + QStringLiteral(" Sharp")};
    return r;
}

QImage SobelHistogramPicture(const SobelPictureResult& r, QImage canvas) {
    // A null canvas is replaced by a white 400 x 150 image. A canvas passed in is drawn over as it
    // is.
    if (canvas.isNull()) {
        canvas = QImage(400, 150, QImage::Format_RGB32);
        canvas.fill(Qt::white);
    }
    // An empty histogram (maximum 0) returns the canvas unchanged, which also avoids a division by
    // zero in the bar loop.
    if (r.MaxHist <= 0) return canvas;
    QPainter p(&canvas);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 399, 149);
    for (int q = 0; q < 256; ++q) {
        // Bars are scaled so that the highest count reaches row 10. A count equal to MaxHist gives
        // top 10, half of it gives 60, and a count of 0 gives 110 and draws nothing.
        const int top = 110 - r.hist[q] * 100 / r.MaxHist;
        if (top < 110) p.drawLine(q, top, q, 109); // the bar ends above row 110
    }
    if (pictureFontsAvailable("the sharpness texts")) {
        const QFontMetrics fm(p.font());
        for (int i = 0; i < 4; ++i)
            p.drawText(QPoint(260, 10 + 20 * i + fm.ascent()), r.texts[i]);
    }
    return canvas;
}

SharpExportResult CalcSharpDir(Workbench& wb, const std::filesystem::path& chosenFile,
                               const ImageFileOptions& opt,
                               const std::function<void(const QString&)>& status) {
    SharpExportResult res;
    // A bare file name has no parent folder, so the current folder is used.
    const std::filesystem::path folder =
        chosenFile.parent_path().empty() ? std::filesystem::path(".") : chosenFile.parent_path();
    const std::filesystem::path out = folder / "TestSharp.txt";
    res.file = QString::fromStdString(out.string());

    std::error_code ec;
    std::vector<std::filesystem::path> images;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && upperExtension(e.path()) == ".TVN") images.push_back(e.path());
    if (ec) {
        res.message = "cannot list the folder " + folder.string() + ": " + ec.message();
        return res;
    }
    // Sorted by path, so the export lists files in name order whatever order the listing returned.
    std::sort(images.begin(), images.end());

    // The containers are measured as the Load command shows them, with gamma 1.
    ImageFileOptions o = opt;
    o.structGamma = 1.0;
    // The header has seven columns. Each data line fills six and leaves the last empty through its
    // trailing tab before CR LF.
    QByteArray text = "File\tSharpSobel\tSobel\tBright\tSharp\tCount\tct\r\n";
    for (const auto& path : images) {
        const QString name = QString::fromStdString(path.filename().string());
        if (status) status(name);
        const LoadResult lr = loadImageFile(wb, path, o);
        // A file that fails to load goes into skipped with its reason and the export continues.
        // res.images counts only the lines written.
        if (!lr.ok) {
            res.skipped.push_back(path.filename().string() + ": " + lr.message);
            continue;
        }
        setContentMarker(wb.ibmp, CM_CORRECTED);
        uint32_t ct255 = 0, ct = 0;
        double brf = 0, ri = 0, rs = 0;
        // Measures wb.dbmp over SharpRect, channel 0, as the live readouts do, and keeps the
        // measure in wb.ActSharp.
        wb.ActSharp = GetCombinedSharpness(wb.dbmp, SharpRect, 0, ct255, ct, brf, ri, rs);
        const QString line = name + '\t' + fixed85(wb.ActSharp) + '\t' + fixed85(rs) + '\t' +
                             fixed85(brf) + '\t' + fixed85(ri) + '\t' + QString::number(ct) +
                             QStringLiteral("\t\r\n");
        text += line.toUtf8();
        ++res.images;
    }

    // Written at once: a failed write leaves an earlier export as it was.
    const FsResult w = writeFileAtomic(QFile::encodeName(res.file).toStdString(), text.constData(),
                                       size_t(text.size()), FinalLink::Follow);
    // On a failed write res.ok stays false, but res.images and res.skipped still report what was
    // measured.
    if (!w.ok) {
        res.message = "cannot write " + out.string() + ": " + w.reason;
        return res;
    }
    res.ok = true;
    return res;
}

} // namespace taviron
