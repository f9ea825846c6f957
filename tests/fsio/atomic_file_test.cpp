// The one atomic writer: what it replaces, what it never follows, what it leaves behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fsio/atomic_file.h"

using namespace taviron;
namespace fs = std::filesystem;

namespace {

// Scratch gives each test its own new folder under /tmp through mkdtemp and removes it with
// everything in it on destruction, so the temporary-file counts see only that test's files.
struct Scratch {
    fs::path dir;
    Scratch() {
        char t[] = "/tmp/fsio_test_XXXXXX";
        // mkdtemp fills in the XXXXXX inside t itself, so t has to be a writable array rather than
        // a string literal; the result is copied into dir before t goes away.
        dir = ::mkdtemp(t);
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload of remove_all reports failures instead of throwing, so cleanup
        // cannot throw out of the destructor.
        fs::remove_all(dir, ec);
    }
};

std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // The default-constructed iterator is the end of the stream; a missing file gives an empty
    // string because the stream fails at once.
    return {std::istreambuf_iterator<char>(f), {}};
}

void writeText(const fs::path& p, const std::string& s) {
    // The temporary ofstream is closed at the end of this statement, so the bytes are written
    // before the next line reads, links or renames the file; an existing file is truncated.
    std::ofstream(p, std::ios::binary) << s;
}

// Names in a folder that are temporary files of the writer.
int tempFiles(const fs::path& dir) {
    // Only the direct entries of dir are counted, and isAtomicTempName decides what counts as a
    // temporary file of the writer.
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (isAtomicTempName(e.path().filename().string())) ++n;
    return n;
}

FsResult put(const fs::path& p, const std::string& s, FinalLink l = FinalLink::Replace,
             const BeforeCommit& hook = {}) {
    // The bytes go by pointer and length, so the whole string is written, zero bytes included.
    return writeFileAtomic(p.string(), s.data(), s.size(), l, hook);
}

TEST(Fsio_AtomicWrite, replacesTheFileKeepsItsModeAndLeavesNoTemporaryFile) {
    Scratch s;
    const fs::path f = s.dir / "a.bin";
    ASSERT_TRUE(put(f, "first").ok);
    // Masking with perms::all drops the set-uid, set-gid and sticky bits; a newly created file is
    // expected to come out as 0644.
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    ::chmod(f.c_str(), 0640 | S_ISUID);
    // The file is now 0640 with set-uid; the replacement has to take over the permission bits but
    // not set-uid.
    ASSERT_TRUE(put(f, "second").ok);
    EXPECT_EQ(readAll(f), "second");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // 07777 keeps the permission and special bits, so 0640 means the 04000 set-uid bit was
    // dropped.
    EXPECT_EQ(st.st_mode & 07777, 0640u); // mode kept, set-uid not
    EXPECT_EQ(tempFiles(s.dir), 0);
}

TEST(Fsio_AtomicWrite, aLinkAtTheTargetIsReplacedAndItsTargetsModeNotTaken) {
    Scratch s;
    const fs::path outside = s.dir / "outside";
    writeText(outside, "keep me");
    ::chmod(outside.c_str(), 04755);
    const fs::path link = s.dir / "TAVIRONSTREAM.bmp";
    fs::create_symlink(outside, link);
    ASSERT_TRUE(put(link, "picture").ok);
    // is_symlink looks at the name itself rather than at what it points to: with Replace the link
    // becomes a regular file, and the file it named keeps its bytes.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readAll(link), "picture");
    EXPECT_EQ(readAll(outside), "keep me");
    struct stat st {};
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(Fsio_AtomicWrite, followingALinkRewritesTheFileItNames) {
    Scratch s;
    const fs::path real = s.dir / "real.ini";
    writeText(real, "old");
    fs::create_symlink(real, s.dir / "TAVIRON.INI");
    // With Follow the write goes through the link into real.ini, and the link itself stays in
    // place.
    ASSERT_TRUE(put(s.dir / "TAVIRON.INI", "new", FinalLink::Follow).ok);
    EXPECT_TRUE(fs::is_symlink(s.dir / "TAVIRON.INI"));
    EXPECT_EQ(readAll(real), "new");
}

TEST(Fsio_AtomicWrite, everyFailureKeepsTheOldFileAndRemovesTheTemporaryOne) {
    Scratch s;
    const fs::path f = s.dir / "keep.txt";
    writeText(f, "old");
    // A hook that returns false stops the write before the new file takes the name.
    const FsResult abandoned = put(f, "new", FinalLink::Replace, [] { return false; });
    EXPECT_FALSE(abandoned.ok);
    EXPECT_EQ(readAll(f), "old");
    EXPECT_EQ(tempFiles(s.dir), 0);

    fs::create_directory(s.dir / "folder");
    // A folder as the target and a target whose parent folder is missing both fail, and neither
    // leaves a temporary file behind.
    EXPECT_FALSE(put(s.dir / "folder", "x").ok);
    EXPECT_FALSE(put(s.dir / "missing" / "x", "x").ok);
    EXPECT_EQ(tempFiles(s.dir), 0);
}

// openFolderBelow resolves a relative path under an open root folder. An empty path, ".", doubled
// slashes and a trailing slash are accepted. Any link is refused, even inner, which points back
// inside root, and so is any "..", even one that lands back in root. Missing folders are refused
// too.
TEST(Fsio_Folders, walkingBelowARootRefusesLinksDotDotAndMissingFolders) {
    Scratch s;
    fs::create_directories(s.dir / "root" / "a" / "b");
    fs::create_directories(s.dir / "elsewhere");
    fs::create_directory_symlink(s.dir / "elsewhere", s.dir / "root" / "link");
    fs::create_directory_symlink(s.dir / "root" / "a", s.dir / "root" / "inner");
    UniqueFd root;
    ASSERT_TRUE(openFolder((s.dir / "root").string(), root).ok);
    const struct {
        const char* rel;
        bool ok;
    } cases[] = {
        {"", true},      {"a", true},         {"a/b/", true},    {"./a//b", true},
        {"link", false}, {"inner/b", false},  {"a/../a", false}, {"..", false},
        {"nope", false}, {"a/b/nope", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        UniqueFd out;
        const FsResult r = openFolderBelow(root.get(), c.rel, out);
        EXPECT_EQ(r.ok, c.ok) << r.reason;
        // On success out holds an open descriptor, and on failure it holds none.
        EXPECT_EQ(bool(out), c.ok);
    }
    UniqueFd out;
    // The reason names the part of the path that was refused.
    EXPECT_NE(openFolderBelow(root.get(), "link", out).reason.find("link"), std::string::npos);
}

TEST(Fsio_Files, specialFilesAreNamedAndNeverOpened) {
    Scratch s;
    const fs::path fifo = s.dir / "db.abs";
    // Opening a FIFO for reading with no writer would block, so these checks returning at all
    // shows the function inspects the FIFO without opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(notRegularFileReason(fifo.string()), "not a regular file (a FIFO)");
    EXPECT_EQ(notRegularFileReason("/dev/null"), "not a regular file (a device)");
    EXPECT_EQ(notRegularFileReason(s.dir.string()), "not a regular file (a folder)");
    writeText(s.dir / "plain", "x");
    EXPECT_EQ(notRegularFileReason((s.dir / "plain").string()), "");
    // A missing path gets the same empty reason as a plain file, so a caller has to detect absence
    // some other way.
    EXPECT_EQ(notRegularFileReason((s.dir / "missing").string()), "");
}

} // namespace

// Written in pieces: nothing shows under the name before commit(); dropped, the old file stays
// and no temporary file is left.
TEST(Fsio_AtomicFile, piecesTakeTheNameOnlyAtCommitAndADroppedFileLeavesNothing) {
    Scratch s;
    const fs::path f = s.dir / "export.txt";
    writeText(f, "old");
    {
        AtomicFile a;
        ASSERT_TRUE(a.open(f.string()).ok);
        ASSERT_TRUE(a.write("new ", 4).ok);
        ASSERT_TRUE(a.write("rows", 4).ok);
        EXPECT_EQ(readAll(f), "old");
        // open makes one temporary file in the target's folder, and the writes go there while the
        // name still shows the old content.
        EXPECT_EQ(tempFiles(s.dir), 1);
    }
    // Leaving the scope without commit() removes the temporary file and keeps the old content.
    EXPECT_EQ(readAll(f), "old");
    EXPECT_EQ(tempFiles(s.dir), 0);

    AtomicFile a;
    ASSERT_TRUE(a.open(f.string()).ok);
    ASSERT_TRUE(a.write("new ", 4).ok);
    // The move carries the open temporary file along, so the later writes and commit() go on
    // through moved.
    AtomicFile moved = std::move(a); // the temporary file goes with the move
    ASSERT_TRUE(moved.write("rows", 4).ok);
    ASSERT_TRUE(moved.commit().ok);
    EXPECT_EQ(readAll(f), "new rows");
    EXPECT_EQ(tempFiles(s.dir), 0);
    // After commit() the object takes no more bytes.
    EXPECT_FALSE(moved.write("x", 1).ok); // committed: no more bytes
}

TEST(Fsio_AtomicFile, aFileKeptAsideSurvivesItsReplacementAndCanBePutBack) {
    Scratch s;
    writeText(s.dir / "BGLAMS.nbr", "old");
    UniqueFd dir;
    ASSERT_TRUE(openFolder(s.dir.string(), dir).ok);
    std::string aside;
    // keepAsideAt renames the existing file to a temporary-style name in the same folder and
    // returns that name in aside, so the old content lives on under that name.
    ASSERT_TRUE(keepAsideAt(dir.get(), "BGLAMS.nbr", aside).ok);
    EXPECT_TRUE(isAtomicTempName(aside));
    ASSERT_TRUE(writeFileAt(dir.get(), "BGLAMS.nbr", "new", 3).ok);
    EXPECT_EQ(readAll(s.dir / aside), "old");
    // A renameat inside one folder replaces the new file in a single step, which puts the kept
    // copy back.
    ASSERT_EQ(::renameat(dir.get(), aside.c_str(), dir.get(), "BGLAMS.nbr"), 0);
    EXPECT_EQ(readAll(s.dir / "BGLAMS.nbr"), "old");
    EXPECT_FALSE(keepAsideAt(dir.get(), "missing", aside).ok);
}
