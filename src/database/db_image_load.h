#pragma once
// Loading the picture of a stored measurement back into the workbench (the database window's
// "load image" command). Everything is read and converted first: a row without a picture, a
// damaged picture or one of another size leaves the workbench as it was.

#include <QString>

#include <optional>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "database/database_store.h"

namespace taviron {

struct StoredImageLoad {
    bool ok = false;
    QString message;                   // why nothing was loaded
    QString status;                    // file name part of "PDF" for status panel 5
    std::optional<double> structGamma; // GammaEdit written back (two decimals), STRUCTURE page
    bool headerMatched = false;        // the picture carried a container header
    bool pageChanged = false;          // the header selected its page of acquisition (wb.page)
};

// Reads the picture of row id of table t as a container: with a matching header the display
// image is built with its gain and offset (and the structure page's gamma), an image of another
// device brings its scale, a page of acquisition below 4 becomes the workbench page, and the
// threshold runs over 0..10000; without one the display image takes gain 255 and offset 0 and
// the threshold runs over 0..255. dbmp is copied to rbmp; the measurement is reset.
StoredImageLoad loadStoredImage(Workbench& wb, DatabaseStore& store, DbTable t, qint64 id,
                                const ImageFileOptions& opt);

} // namespace taviron
