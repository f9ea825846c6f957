#pragma once
// Folder listing with a wildcard mask: the language list of the settings window and the device
// configuration files of the device selection.

#include <QList>
#include <QString>
#include <QStringList>

namespace taviron {

// True when the whole of aString matches aPattern: "*" matches any run of characters (also
// none), "?" exactly one character, every other character only itself (case matters; callers
// lower-case both sides).
bool Like(QStringView aString, QStringView aPattern);

// Fills fileList with the entries of rootFolder whose lower-cased names match the lower-cased
// mask, in the order the file system returns them (the list is not sorted). "." and ".." and
// any entry named exactly "STATISTICS" are skipped. Folders are added (tag 1) when
// addFolderNames is set and either ignoreMaskAtFolderNames is set or the name matches; with
// recurse their contents are searched the same way. Files (tag 0) are added as path + name with
// addPathName, else without their last four characters with delExtension, else as the name.
// Symbolic links to folders are never followed, so a link cycle cannot recurse for ever. Tags
// go to 'tags' in step with fileList when it is given.
void FindAllFiles(QStringList& fileList, const QString& rootFolder, const QString& mask,
                  bool recurse, bool addFolderNames, bool ignoreMaskAtFolderNames, bool addPathName,
                  bool delExtension, QList<int>* tags = nullptr);

} // namespace taviron
