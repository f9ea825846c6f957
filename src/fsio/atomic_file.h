#pragma once
// Files written atomically through folder descriptors. The bytes go into a new temporary file
// in the target folder (created exclusively, never through a link), are flushed to disk and
// renamed over the target inside the same folder descriptor: a reader sees the old file or the
// new one, never a part, and a folder swapped for a link while the write runs cannot send the
// file elsewhere. The temporary file is removed on every failure. The target name is looked at
// without following a link: a target that is a link is replaced by the new file, its mode is
// not taken over.
//
// Plain POSIX, no Qt, so that every library that writes files can use the one writer.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace taviron {

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    int release();
    void reset(int fd = -1);
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// What went wrong, without the file's name (the caller adds it).
struct FsResult {
    bool ok = true;
    std::string reason;
    static FsResult success() { return {}; }
    static FsResult failure(std::string r) { return {false, std::move(r)}; }
};

// Opens a folder named by the program or the operator (links in the path are followed).
FsResult openFolder(const std::string& path, UniqueFd& out);

// Opens the folder rel below the folder base, one name at a time, never following a link.
// "/" separates names; empty names and "." are skipped (so "" is base itself); ".." is refused.
FsResult openFolderBelow(int base, std::string_view rel, UniqueFd& out);

// How a target path that is a link is treated.
enum class FinalLink {
    Replace, // the link is replaced by the new file (files the program makes)
    Follow,  // the file the link names is replaced (files the operator may have linked)
};

// Hooks for tests: runs just before the rename; false abandons the write as a crash would.
using BeforeCommit = std::function<bool()>;

// A file written atomically in pieces: open() creates the temporary file beside the target,
// write() appends to it, commit() syncs it and renames it over the target. A file dropped
// without commit() (or after abandon()) leaves the target as it was and no temporary file.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(AtomicFile&& o) noexcept;
    AtomicFile& operator=(AtomicFile&& o) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the file name (no "/") in the folder dir (the descriptor is duplicated).
    FsResult openAt(int dir, const std::string& name);
    // Starts the file at path; its folders are the caller's, the last name as finalLink says.
    FsResult open(const std::string& path, FinalLink finalLink = FinalLink::Replace);
    bool isOpen() const { return bool(file_); }

    FsResult write(const void* data, size_t size);
    // Syncs and closes the temporary file without giving it its name (commit() does this too):
    // a set of files can be made ready before any of them replaces its target.
    FsResult finish();
    // The temporary file's descriptor while it is open for reading and writing (read-backs).
    int fd() const { return file_.get(); }
    const std::string& name() const { return name_; }

    FsResult commit(const BeforeCommit& beforeCommit = {});
    // Removes the temporary file; the target stays as it was.
    void abandon();

private:
    FsResult fail(const char* what, int err);

    UniqueFd dir_;
    UniqueFd file_;
    std::string name_, tmp_;
    unsigned mode_ = 0644;
    bool finished_ = false;
};

// Keeps the file name in dir reachable under a second, new temporary name as well (a hard
// link), so it can be put back after name was replaced. aside is the second name.
FsResult keepAsideAt(int dir, const std::string& name, std::string& aside);

// Writes size bytes as the file name (no "/") in the folder dir, atomically.
FsResult writeFileAt(int dir, const std::string& name, const void* data, size_t size,
                     const BeforeCommit& beforeCommit = {});

// Writes the file at path atomically. The folders of the path are the caller's (links in them
// are followed); the last name is handled as FinalLink says.
FsResult writeFileAtomic(const std::string& path, const void* data, size_t size,
                         FinalLink finalLink = FinalLink::Replace,
                         const BeforeCommit& beforeCommit = {});

// True when the name in dir is a temporary file of this writer (tests, clean-ups).
bool isAtomicTempName(std::string_view name);

// Why a path cannot be opened as a regular file for reading: empty when it is a regular file
// or does not exist; else "not a regular file (a FIFO)" and the like. Looked at without
// opening, so a FIFO never blocks the caller.
std::string notRegularFileReason(const std::string& path);

} // namespace taviron
