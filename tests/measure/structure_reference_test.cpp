// The structure reference image in a temporary program folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "measure/structure_reference.h"

namespace taviron {
namespace {

// Each test gets its own folder under the system temp directory, named from two random numbers so
// parallel or repeated runs do not share a reference file.
struct RefFolder : ::testing::Test {
    std::filesystem::path home;
    RefFolder() {
        std::random_device rd;
        home = std::filesystem::temp_directory_path() /
               ("taviron-ref-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(home);
    }
    ~RefFolder() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::filesystem::remove_all(home, ec);
    }
    // Fills all three channels with the same diagonal ramp, wrapped into a byte by & 0xFF. The
    // seed shifts the ramp, so pattern(8, 8, 2) and pattern(8, 8, 3) differ at every pixel.
    static Plane pattern(int w, int h, int seed) {
        Plane p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    p.at(x, y, c) = uint8_t((x * 7 + y * 3 + seed) & 0xFF);
        return p;
    }
    // Pictures of different size count as different; otherwise only the first three channels are
    // compared.
    static bool samePixels(const Plane& a, const Plane& b) {
        if (!a.sameSize(b)) return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    if (a.at(x, y, c) != b.at(x, y, c)) return false;
        return true;
    }
};

using Structure_Reference = RefFolder;

TEST_F(Structure_Reference, savedAndOpenedAgain) {
    EXPECT_EQ(structureReferenceFile(home).filename(), "TAVIRONStructureReference.bmp");
    const Plane dbmp = pattern(64, 48, 1);
    Plane shown;
    // A successful save also copies the saved picture into shown, which is checked next.
    ASSERT_TRUE(SaveStructureReference(dbmp, home, shown).ok);
    EXPECT_TRUE(samePixels(shown, dbmp));
    Plane opened;
    const ReferenceLoad r = OpenStructureReference(home, opened);
    EXPECT_TRUE(r.loaded);
    EXPECT_TRUE(r.io.ok);
    EXPECT_TRUE(samePixels(opened, dbmp));
}

// A missing reference is not an error: io stays ok, loaded is false and the picture passed in is
// left as it was.
TEST_F(Structure_Reference, missingFileLoadsNothingQuietly) {
    Plane shown = pattern(8, 8, 2);
    const ReferenceLoad r = OpenStructureReference(home, shown);
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(r.io.ok);
    EXPECT_TRUE(samePixels(shown, pattern(8, 8, 2)));
}

TEST_F(Structure_Reference, corruptFileGivesAMessageAndKeepsThePicture) {
    // The file begins with the usual "BM" bitmap signature, so the load gets past the signature
    // and must fail on the content.
    std::ofstream(structureReferenceFile(home), std::ios::binary) << "BM not a bitmap";
    Plane shown = pattern(8, 8, 3);
    const ReferenceLoad r = OpenStructureReference(home, shown);
    EXPECT_FALSE(r.loaded);
    EXPECT_FALSE(r.io.ok);
    EXPECT_FALSE(r.io.message.empty());
    EXPECT_TRUE(samePixels(shown, pattern(8, 8, 3)));
}

TEST_F(Structure_Reference, failedSaveKeepsTheOldFileAndPicture) {
    Plane shown;
    ASSERT_TRUE(SaveStructureReference(pattern(16, 16, 4), home, shown).ok);
    const Plane before = shown;
    // Saving an empty plane fails, and neither the shown picture nor the earlier file is replaced;
    // the reopened file still matches the first save.
    EXPECT_FALSE(SaveStructureReference(Plane{}, home, shown).ok);
    EXPECT_TRUE(samePixels(shown, before));
    Plane opened;
    ASSERT_TRUE(OpenStructureReference(home, opened).loaded);
    EXPECT_TRUE(samePixels(opened, before));
    // A folder that does not exist takes nothing.
    EXPECT_FALSE(SaveStructureReference(pattern(16, 16, 5), home / "missing", shown).ok);
    // The save does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(home / "missing"));
}

} // namespace
} // namespace taviron
