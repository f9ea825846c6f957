// The main window's part of the database window's "load image": the picture of a stored
// measurement becomes the working image, as a loaded container would.

#include "app/value_text.h"
#include "app/view_model.h"
#include "config/language_ids.h"
#include "database/db_image_load.h"
#include "ui/main_window.h"
#include "ui/page_structure.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

bool TFrmMain::LoadStoredImage(DbTable t, qint64 id) {
    if (!DBStore || !DBStore->isOpen()) {
        message("TAVIRON", windowText(&lang, WindowText::NoDatabase).toStdString());
        return false;
    }
    // No live frames (a running capture is abandoned), no sharpness panel, no camera brightness
    // controls.
    if (stopLiveView())
        message("TAVIRON", windowText(&lang, WindowText::CaptureStoppedByLoad).toStdString());
    BusyScope busyCursor(*this);
    ImageFileOptions o;
    o.homeDir = HomeDir.toStdString();
    o.serialNo = SerialNo.toStdString();
    o.structGamma = GetVal(structure->GammaEdit->text().toStdString());
    const StoredImageLoad r = loadStoredImage(wb, *DBStore, t, id, o);
    if (!r.ok) {
        message("TAVIRON", r.message.toStdString());
        return false;
    }
    // A new image: the manual and line modes and the result of the previous one end, as with a
    // loaded file.
    endManualAndLineModes();
    ShowEmpty();
    if (r.structGamma) structure->GammaEdit->setText(structGammaText(*r.structGamma));
    if (r.pageChanged && wb.page <= PG_FILM) Analyzepages->setCurrentIndex(wb.page);
    DrawHist();
    setStatus(5, r.status);
    ZoomOn = 1;
    UpdateImage();
    const int page = t == DbTable::Mask    ? PG_LAMS
                     : t == DbTable::Plate ? PG_PLATE
                     : t == DbTable::Film  ? PG_FILM
                                           : PG_STRUCTURE;
    SharpResImgClick(page);
    ImgCaptured = true;
    return true;
}

} // namespace taviron
