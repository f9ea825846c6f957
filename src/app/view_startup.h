#pragma once
// Texts and files of the main window's start-up: the window caption, the product names of the
// brands, the manual shown by Help, and the second-instance warning.

#include <QString>

namespace taviron {

// Product display name and tagline of a brand (0..4; anything else counts as brand 0).
QString productName(int brand);
QString productTagline(int brand);

// Version of the program as "major.minor.release.build", or "?" when none is set.
QString programVersion();

// Caption: name + " " + tagline + " sn" + serial number + " v" + version.
QString windowCaption(int brand, const QString& serialNo, const QString& version);

// The manual in the chosen language when that file exists, else the English one.
QString manualFile(const QString& homeDir, const QString& sprache);

// Lock file that marks a running instance in the program folder.
QString instanceLockFile(const QString& homeDir);
inline QString alreadyRunningText() { return QStringLiteral("TAVIRON.exe already running..."); }

} // namespace taviron
