/*
 * Maps each WindowText to a spot in the language file: a section name, a line offset below that
 * section's header, and an English fallback. windowText finds the header line and checks that no
 * later section's header lies between it and the wanted line. It returns the translated line
 * unless that line is blank. Otherwise, and when no language is given or the section is missing,
 * it returns the English text.
 */
#include "ui/window_messages.h"

#include <array>
#include <string_view>

#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {

struct Spot {
    const char* section;
    int offset;
    const char* english;
};

using lang::FRMSETTEXT, lang::MAINTEXT, lang::WINDOWMESSAGES;
namespace m = lang::maintext;

// The array is sized by WindowText::Count and indexed by the enum's value, so its rows must keep
// the enum's order. The WINDOWMESSAGES offsets run from 1 to 17.
constexpr std::array<Spot, size_t(WindowText::Count)> Spots = {{
    {WINDOWMESSAGES, 1, "There is no image to measure: capture an image (F3) or load one first."},
    {WINDOWMESSAGES, 2, "The manual \"%1\" cannot be shown: it is missing or no PDF document."},
    {WINDOWMESSAGES, 3, "This record was stored without a report."},
    {WINDOWMESSAGES, 4, "Choose a record in the table first."},
    {WINDOWMESSAGES, 5, "The capture was stopped because an image was loaded."},
    {WINDOWMESSAGES, 6,
     "No dots were found in this image. Check the zero image, the focus and the page."},
    {WINDOWMESSAGES, 7, "Sample is moving"},
    {WINDOWMESSAGES, 8, "Calibration Certification"},
    {WINDOWMESSAGES, 9, "The service password has not been entered."},
    {WINDOWMESSAGES, 10,
     "Measure the calibration target first: no target measurement is shown, or the image, the "
     "analysis or the image scale changed since it was measured."},
    {WINDOWMESSAGES, 11, "No screen was found on the target (no grid period)."},
    {WINDOWMESSAGES, 12, "The target has no screen period."},
    {WINDOWMESSAGES, 13, "The target dots have no edge pixels."},
    {WINDOWMESSAGES, 14, "There is no active configuration file."},
    {WINDOWMESSAGES, 15, "The image \"%1\" was not loaded: %2"},
    {WINDOWMESSAGES, 16, "The image \"%1\" was not saved: %2"},
    {WINDOWMESSAGES, 17, "The database reported an error: %1"},
    {MAINTEXT, m::CannotOpen, "Cannot open %1"},
    {MAINTEXT, m::NoImageToReport, "There is no image to report: capture or load one first."},
    {MAINTEXT, m::ReportNotWritten, "The report cannot be written: %1"},
    {MAINTEXT, m::NoDatabase, "No database is open."},
    {MAINTEXT, m::PathTooLong, "The path \"%1\" is longer than 254 characters."},
    {MAINTEXT, m::CertificateNotWritten, "The certificate cannot be written: %1"},
    {MAINTEXT, m::SerialInvalid,
     "The serial number \"%1\" may contain only letters, digits, \"-\" and \"_\"; no certificate "
     "was written."},
    {MAINTEXT, m::CalibrationCaption, "CALIBRATION"},
    {FRMSETTEXT, lang::frmsettext::ListeningOn, "Listening on %1"},
    {FRMSETTEXT, lang::frmsettext::NotListening, "Not listening"},
}};
// The build fails while that section's line count differs from the 17 rows above.
static_assert(lang::windowmessages::Lines == 17);

// True when `line` is the header of a section that follows `section`: a file whose section is
// shorter than ours must not lend the next section's lines. (Earlier headers may recur as texts:
// "Camera" stands in MAINTEXT.)
bool isLaterHeader(const char* section, const QString& line) {
    // later becomes true once the walk passes `section` itself, so only headers listed after it
    // are tested. The comparison ignores case.
    bool later = false;
    for (const auto& s : lang::Sections) {
        if (later && line.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return true;
        later = later || std::string_view(s.name) == section;
    }
    return false;
}

} // namespace

QString windowText(const Language* lang, WindowText t) {
    const Spot& s = Spots[size_t(t)];
    // IndexOf gives the header's line; -1, also returned for a null language, goes straight to the
    // English text.
    const int head = lang ? lang->IndexOf(QLatin1String(s.section)) : -1;
    if (head >= 0 && head + s.offset < lang->count()) {
        bool inside = true;
        // Every line from head + 1 through the wanted one is checked: with offset 3, none of
        // head+1, head+2 and head+3 may be a later section's header.
        for (int k = 1; k <= s.offset && inside; ++k)
            inside = !isLaterHeader(s.section, lang->GetLanguageString(head + k));
        const QString text = lang->GetLanguageString(head + s.offset);
        // A line holding only spaces counts as missing.
        if (inside && !text.trimmed().isEmpty()) return text;
    }
    return QString::fromUtf8(s.english);
}

} // namespace taviron
