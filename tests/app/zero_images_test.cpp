// The five zero images are written as one set: all new or, after a failure at any step, all old.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <set>

#include "app/workbench.h"
#include "app/zero_images.h"

using namespace taviron;
namespace fs = std::filesystem;

namespace {

const int Pages[] = {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM, PG_NONE};

Plane zeroPlane(uint32_t base) {
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            p.setValue(x, y, base + uint32_t(x + y));
    return p;
}

std::string fileBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Every entry of the folder with its content ("<dir>" for a folder).
std::map<std::string, std::string> folder(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        m[e.path().filename().string()] = e.is_directory() ? "<dir>" : fileBytes(e.path());
    return m;
}

TEST(ZeroImages, SetIsWrittenWholeAndReadsBack) {
    QTemporaryDir dir;
    const fs::path home = dir.path().toStdString();
    const Plane z = zeroPlane(5000);
    ASSERT_TRUE(SaveZeroImages(home, z).ok);
    std::set<std::string> names;
    for (int page : Pages) {
        names.insert(zeroImageName(page));
        Plane back;
        const ZeroImageLoad l = LoadZeroImage(home, page, back);
        ASSERT_TRUE(l.found && l.result.ok) << zeroImageName(page) << l.result.message;
        EXPECT_EQ(back, z);
    }
    std::set<std::string> present;
    for (const auto& [n, bytes] : folder(home))
        present.insert(n);
    EXPECT_EQ(present, names); // no temporary or kept file is left
}

// A failure at any step of writing the set: the old files stay as they were, no new or
// temporary file is left.
TEST(ZeroImages, FailureAtAnyStepKeepsEveryOldFile) {
    struct Case {
        const char* name;
        bool withOldFiles;
        int failWriteAt = 0;   // the n-th write fails
        int garbleWriteAt = 0; // the n-th write stores other bytes
        int failReplaceAt = 0; // the n-th rename fails
        int folderAt = -1;     // this file name is taken by a folder
    } cases[] = {
        {"third write fails", true, 3},
        {"first write fails", true, 1},
        {"second file reads back wrong", true, 0, 2},
        {"third rename fails", true, 0, 0, 3},
        {"last rename fails", true, 0, 0, 5},
        {"third rename fails, no old files", false, 0, 0, 3},
        {"a name is a folder", true, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const fs::path home = dir.path().toStdString();
        if (c.withOldFiles) {
            ASSERT_TRUE(SaveZeroImages(home, zeroPlane(2000)).ok);
        }
        if (c.folderAt >= 0) {
            fs::remove(zeroImageFile(home, Pages[c.folderAt]));
            fs::create_directory(zeroImageFile(home, Pages[c.folderAt]));
        }
        const auto before = folder(home);

        ZeroFileOps ops = ZeroFileOps::system();
        int writes = 0, replaces = 0;
        const auto write = ops.write;
        ops.write = [&](AtomicFile& tmp, const std::vector<uint8_t>& bytes) {
            ++writes;
            if (writes == c.failWriteAt) return IoResult::failure("disk full");
            if (writes == c.garbleWriteAt) {
                std::vector<uint8_t> other = bytes;
                other[other.size() / 2] ^= 0xFF;
                return write(tmp, other);
            }
            return write(tmp, bytes);
        };
        const auto replace = ops.replace;
        ops.replace = [&](AtomicFile& file) {
            if (++replaces == c.failReplaceAt) return IoResult::failure("device busy");
            return replace(file);
        };
        const IoResult r = SaveZeroImages(home, zeroPlane(9000), ops);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(folder(home), before);
    }
}

} // namespace
