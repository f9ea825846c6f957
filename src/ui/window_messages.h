#pragma once
// The windows' own refusals and notices: why a command did not run, what went wrong, and the few
// texts the windows draw themselves. One lookup for all of them: each text sits at a fixed line
// of a language file section ("WINDOWMESSAGES", or "MAINTEXT" for the older messages of the main
// window) and has an English text, shown when the file lacks the line (an older or shorter
// translation).

#include <QString>

namespace taviron {

class Language;

enum class WindowText : int {
    // Section "WINDOWMESSAGES", at offsets 1, 2, ...
    NoImage,              // an analysis or the report without an image
    ManualMissing,        // %1 the manual file
    NoReportStored,       // the database row has no report file
    NoRowChosen,          // a database command without a chosen row
    CaptureStoppedByLoad, // an image was loaded while a capture ran
    NothingFound,         // the analysis found no dots in the image
    SampleMoving,         // drawn into the live view while the sample moves
    CertificateTitle,     // the title of the calibration certificate
    CalLocked,            // calibration: the service password was not entered
    CalStaleTarget,       // calibration: no current target measurement
    CalNoGrid,            // calibration: no grid period on the target
    CalNoPeriod,          // calibration: the class has no screen period
    CalNoEdges,           // calibration: the target's dots have no edge pixels
    CalNoConfiguration,   // calibration: no active configuration file
    ImageNotLoaded,       // %1 the file, %2 the reason in the file reader's words
    ImageNotSaved,        // %1 the file, %2 the reason
    DatabaseError,        // %1 what the database said
    // Section "MAINTEXT", at its own offsets.
    CannotOpen,
    NoImageToReport,
    ReportNotWritten, // %1 the reason
    NoDatabase,
    PathTooLong,           // %1 the path
    CertificateNotWritten, // %1 the reason
    SerialInvalid,         // %1 the serial number
    CalibrationCaption,    // caption of the calibration page's messages
    // Section "FRMSETTEXT".
    ListeningOn, // the server page: %1 address and port
    NotListening,
    Count
};

QString windowText(const Language* lang, WindowText t);

} // namespace taviron
