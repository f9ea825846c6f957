#pragma once
// The folder a save command names, resolved inside the save root. A peer may only write into
// the root and the folders below it: a relative folder lies under the root, an absolute one must
// lie inside it; "..", drive letters, control characters and folders whose real path (links
// resolved) leaves the root are refused, and so is a folder that does not exist.

#include <QString>

namespace taviron {

struct SaveFolder {
    bool ok = false;
    QString folder; // canonical path of the folder (ok)
    QString reason; // why it was refused (not ok)
};

// text is the folder as the peer sent it; "\" separates folders like "/".
SaveFolder resolveSaveFolder(const QString& root, const QString& text);

} // namespace taviron
