#pragma once
// The preferences of the settings window without the widgets: what the window shows when it
// opens (read from the active configuration file) and what its close stores and applies.

#include <QString>
#include <QStringList>

#include <array>

#include "app/units.h"
#include "config/config.h"
#include "config/profile.h"

namespace taviron {

// The values the window's controls show.
struct SettingsForm {
    int unitMode = UM_METRIC; // Screenrulinggrp: 0 "mm / µm", 1 "Inch / mil", 2 "Inch / µm"
    int digitsIndex = 1;      // Digitsgrp: 0 one decimal, 1 two decimals, -1 no entry selected
    QString gravureText;      // GravurewidthEdit
    bool sharp = false;       // Sharpbx
    std::array<std::array<QString, 2>, 4> imgSeqCells; // ImgSeqGrid [page][first, last]
    int waitImg = 2;                                   // ImgWait
};

// The two Digitsgrp entries (1 and 2 decimals) of a unit mode; any mode other than 0 and 1 gets
// the texts of "Inch / µm".
std::array<QString, 2> digitsEntries(int unitMode);

// The entries of the daily backup time list: 0 the text for "never", then the 48 half hours of
// the day from midnight in 12-hour form ("12:00 AM", "00:30 AM", "01:00 AM", ... "11:30 PM").
QStringList backUpTimeEntries(const QString& never);

// Opens the window: the unit mode as applied, then "DIGITS", "MULTIBEAM", "SHOWSHARP", the
// capture sequence table and "WAITIMG" read from the file into the program values (out-of-range
// values get their defaults as at start, the table is range-checked), and the form showing them.
// "DIGITS" 3 has no entry in the form (digitsIndex -1).
SettingsForm loadSettings(const Profile& cf, Units& units, ProgramValues& values);

struct SettingsStore {
    bool ok = true;
    QString error; // names the file and the reason when the configuration could not be written
};

// Closes the window: takes the form into the program values and units and writes the capture
// sequence table, "WAITIMG", "DIGITS", "MULTIBEAM", "SHOWSHARP", "UNITS_mm", "TCPIP" and
// "Language" in one atomic write, also into cfg. What the operator typed that is no number (a
// table cell, the gravure width, or a width of 0 or less) keeps the previous value, and the form
// is updated to show what was stored. No Digits entry keeps Digits.
SettingsStore storeSettings(SettingsForm& form, const QString& sprache, bool tcpip, Profile& cf,
                            Config& cfg, Units& units, ProgramValues& values);

} // namespace taviron
