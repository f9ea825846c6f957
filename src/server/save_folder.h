#pragma once
// The save root of the network server and the folders peers name below it. The root is opened
// once as a folder descriptor; every save walks from there to the named folder one name at a
// time without following a link, and writes the file inside that folder's descriptor. A folder
// swapped for a link while a save runs therefore cannot send the file outside the root.
//
// A peer may only write into the root and the folders below it: a relative folder lies under
// the root, an absolute one must begin with the root's path; "..", drive letters, control
// characters, links and folders that do not exist are refused.

#include <QString>

#include <cstdint>
#include <vector>

#include "fsio/atomic_file.h"

namespace taviron {

// The folder text of a save command, checked and made relative to the root.
struct SaveFolder {
    bool ok = false;
    QString folder; // relative to the root, "/" separated; empty: the root itself (ok)
    QString reason; // why it was refused (not ok)
};

// text is the folder as the peer sent it; "\" separates folders like "/". rootPaths are the
// texts an absolute folder may begin with (the root as configured and its real path).
SaveFolder resolveSaveFolder(const std::vector<QString>& rootPaths, const QString& text);

class SaveRoot {
public:
    // Opens the folder (created when missing) as the root. False, with the reason, when it
    // cannot be made or is no folder.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return bool(fd_); }
    const QString& path() const { return path_; }

    // Writes bytes as the file name in the folder the peer named, atomically. False with the
    // reason in 'reason'.
    bool save(const QString& folderText, const char* name, const std::vector<uint8_t>& bytes,
              QString* reason) const;

private:
    UniqueFd fd_;
    QString path_;
    std::vector<QString> paths_; // as configured and real, without a trailing "/"
};

} // namespace taviron
