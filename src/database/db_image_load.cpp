/*
 * Reads the picture of one stored measurement, turns it into a display image with a histogram and
 * threshold, and only after every check has passed hands the images, scale and page to the
 * workbench. Any early return leaves the workbench untouched and puts the reason in message.
 */
#include "database/db_image_load.h"

#include <QFileInfo>

#include "files/tvn.h"
#include "imaging/grey_planes.h"
#include "imaging/threshold.h"

namespace taviron {

StoredImageLoad loadStoredImage(Workbench& wb, DatabaseStore& store, DbTable t, qint64 id,
                                const ImageFileOptions& opt) {
    StoredImageLoad res;
    QDateTime dt;
    Plane ibmp;
    TMessung mess;
    TJobDesc job;
    QString pdf;
    // A failed read reports the store's text, or the default text for its code when that text is
    // empty.
    if (const DbError e = store.getMessung(t, id, dt, ibmp, mess, job, pdf)) {
        res.message = e.text.isEmpty() ? dbErrorDefaultText(e.code) : e.text;
        return res;
    }
    if (ibmp.width() != ImWidth || ibmp.height() != ImHeight) {
        res.message = QStringLiteral("The stored picture has another size.");
        return res;
    }
    double gamma = 1.0;
    // Only the structure-plate table uses the operator's gamma, limited first and reported back;
    // other tables keep 1.0.
    if (t == DbTable::Splate) {
        gamma = limitStructGamma(opt.structGamma);
        res.structGamma = gamma;
    }
    TavironHeader h;
    const bool magic = GetTaviron(ibmp, h);
    setContentMarker(ibmp, CM_CORRECTED);
    Plane dbmp;
    THist hist{};
    uint32_t maxbr = 0, minbr = 0;
    int page = wb.page;
    double ppi = wb.units.PixelperInch;
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    if (magic) {
        const auto sn = serialNumber(opt.serialNo);
        if (!sn) {
            res.message = QStringLiteral("The device serial number \"%1\" is not a decimal number.")
                              .arg(QString::fromStdString(opt.serialNo));
            return res;
        }
        maxbr = h.max;
        minbr = h.min;
        GetGrayBmp16Hist(0, 10000, 255, hist, ibmp, dbmp, h.m, h.c, gamma, maxbr, minbr);
        // A header serial that differs from this device's takes the header's scale in hundredths,
        // e.g. 30000 becomes 300 pixels per inch, or the default when the header holds zero.
        if (headerSerial(uint64_t(*sn)) != h.sn)
            ppi = h.ppi > 0 ? h.ppi / 100.0 : DefaultPixelperInch;
        if (h.atype < 4) {
            res.pageChanged = page != h.atype;
            page = h.atype;
        }
        GetThreshold(hist, 0, 10000, prozent, th, l, r);
    } else {
        GetGrayBmp16Hist(0, 10000, 255, hist, ibmp, dbmp, 255, 0, gamma, maxbr, minbr);
        GetHist(hist, dbmp);
        GetThreshold(hist, 0, 255, prozent, th, l, r);
    }
    res.headerMatched = magic;

    // Everything is read: now the workbench takes it over.
    wb.ibmp = std::move(ibmp);
    // rbmp takes a copy before dbmp is moved, so both hold the same display image.
    wb.rbmp = dbmp;
    wb.dbmp = std::move(dbmp);
    wb.aHist = hist;
    wb.maxbr = maxbr;
    wb.minbr = minbr;
    wb.page = page;
    wb.units.PixelperInch = ppi;
    wb.isDens = false;
    wb.MESSTYPE = MT_NONE;
    wb.MyMess.clear();
    wb.overlayLines.clear();
    res.ok = true;
    res.status = QFileInfo(pdf).fileName();
    return res;
}

} // namespace taviron
