#pragma once
// The main window's own refusals and notices: why a command did not run. Each text is read from
// the section "WINDOWMESSAGES" of the language file when the file holds it, else the English text
// below is shown.

#include <QString>

namespace taviron {

class Language;

enum class WindowText : int {
    NoImage = 1,          // an analysis or the report without an image
    ManualMissing,        // %1 the manual file
    NoReportStored,       // the database row has no report file
    NoRowChosen,          // a database command without a chosen row
    CaptureStoppedByLoad, // an image was loaded while a capture ran
    NothingFound,         // the analysis found no dots in the image
    Lines = NothingFound,
};

QString windowText(const Language* lang, WindowText t);

} // namespace taviron
