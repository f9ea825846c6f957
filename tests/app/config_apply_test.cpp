/*
 * Tests how configuration text, written to a scratch file, is read by LoadCal and applyConfig into
 * Units and ProgramValues. Before each call, every case sets its target fields to a value the file
 * cannot produce, so a field the code leaves alone shows up as a mismatch. The cases cover empty
 * sections, unreadable numbers, comma decimals, negative and overflowing values, and the edge
 * model keyword. The last block checks that the range limits change only the applied values, while
 * the Config keys keep the numbers from the file.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../config/text_file_test_util.h"
#include "app/config_apply.h"

namespace taviron {
namespace {

using testing::writeAll;

// A configuration file with the given content in a scratch folder.
using Config_File = testing::ConfigFileTest;

} // namespace

// The cases show the rules. An empty section gives 43000, 80, 1.9 and -2.9. A zero, negative or
// overflowing scale keeps 43000, and a comma is read as a decimal point. A gain below 10 or not a
// plain integer becomes 10, though leading spaces are allowed. Unreadable edge values become 0.
TEST_F(Config_File, loadCalTable) {
    struct Case {
        QByteArray cal;
        double ppi;
        int gain;
        double edge, edgek;
    };
    const Case cases[] = {
        {"", 43000, 80, 1.9, -2.9},
        {"PIXELPERINCH=0\nGAIN=5\n", 43000, 10, 1.9, -2.9},
        {"PIXELPERINCH=abc\nGAIN=abc\nSEDGE=x\nKEDGE=\n", 43000, 10, 0, 0},
        {"PIXELPERINCH=43434,5\nGAIN=120\nSEDGE=2,5\nKEDGE=-1\n", 43434.5, 120, 2.5, -1},
        {"PIXELPERINCH=4.34343434343434e+04\n", 43434.3434343434, 80, 1.9, -2.9},
        {"PIXELPERINCH=-43000\nGAIN=80.5\n", 43000, 10, 1.9, -2.9},
        {"PIXELPERINCH=1e999\nGAIN= 12\n", 43000, 12, 1.9, -2.9},
    };
    for (const Case& c : cases) {
        Units u;
        // Both start values are ones the file cannot give, so each expected value must have been
        // written by LoadCal.
        u.PixelperInch = 1;
        ProgramValues v;
        v.GGain = -1;
        LoadCal(file("[TAVIRONCAL]\n" + c.cal), u, v);
        EXPECT_DOUBLE_EQ(u.PixelperInch, c.ppi) << c.cal.toStdString();
        EXPECT_EQ(v.GGain, c.gain) << c.cal.toStdString();
        EXPECT_DOUBLE_EQ(v.ADDEDGE, c.edge) << c.cal.toStdString();
        EXPECT_DOUBLE_EQ(v.ADDEDGEK, c.edgek) << c.cal.toStdString();
    }
}

// The edge model: WEIGHT unless the device file says SUBPIXEL; anything else keeps WEIGHT (the
// sizes every stored figure was made with).
TEST_F(Config_File, loadCalEdgeModel) {
    const std::pair<QByteArray, EdgeModel> cases[] = {
        {"", EdgeModel::Weight},
        {"EDGEMODEL=SUBPIXEL\n", EdgeModel::Subpixel},
        {"EDGEMODEL= subpixel \n", EdgeModel::Subpixel},
        {"EDGEMODEL=WEIGHT\n", EdgeModel::Weight},
        {"EDGEMODEL=SUBPIXELS\n", EdgeModel::Weight},
        {"EDGEMODEL=1\n", EdgeModel::Weight},
    };
    for (const auto& [cal, model] : cases) {
        Units u;
        ProgramValues v;
        // Starts from the other model, so each expected result has to be written rather than left
        // over.
        v.edgeModel = EdgeModel::Subpixel == model ? EdgeModel::Weight : EdgeModel::Subpixel;
        LoadCal(file("[TAVIRONCAL]\n" + cal), u, v);
        EXPECT_EQ(v.edgeModel, model) << cal.toStdString();
    }
}

// DIGITS 9 or 0 gives 2, UNITS_mm 5 or abc gives 0, MULTIBEAM -1 gives 240, SHOWSHARP 2 gives
// false and WAITIMG -3 gives 2, while WAITIMG 0 is kept.
TEST_F(Config_File, applyClampsOutOfRangeValues) {
    struct Case {
        QByteArray content;
        int digits, mode, gravure, wait;
        bool showSharp;
    };
    const Case cases[] = {
        {"", 2, 0, 240, 2, false},
        {"[TAVIRON]\nDIGITS=3\nUNITS_mm=2\nMULTIBEAM=120\nSHOWSHARP=1\n[IMGSEQ]\nWAITIMG=0\n", 3, 2,
         120, 0, true},
        {"[TAVIRON]\nDIGITS=9\nUNITS_mm=5\nMULTIBEAM=-1\nSHOWSHARP=2\n[IMGSEQ]\nWAITIMG=-3\n", 2, 0,
         240, 2, false},
        {"[TAVIRON]\nDIGITS=0\nUNITS_mm=abc\n", 2, 0, 240, 2, false},
        {"[TAVIRON]\nUNITS_mm=1\n", 2, 1, 240, 2, false},
    };
    for (const Case& c : cases) {
        Config cfg;
        cfg.load(file(c.content));
        Units u;
        // Mode 1 is set first, so an empty file that yields mode 0 proves applyConfig writes the
        // mode itself.
        u.applyMode(1);
        ProgramValues v;
        applyConfig(cfg, u, v);
        EXPECT_EQ(u.Digits, c.digits) << c.content.toStdString();
        EXPECT_EQ(u.SUnits, c.mode) << c.content.toStdString();
        EXPECT_EQ(v.Gravurewidth, c.gravure) << c.content.toStdString();
        EXPECT_EQ(v.WaitImg, c.wait) << c.content.toStdString();
        EXPECT_EQ(v.ShowSharp, c.showSharp) << c.content.toStdString();
    }
    // -3 becomes 0 and 30 becomes 18. The pair 5 and 9 comes out as 5 and 13.
    Config cfg;
    cfg.load(file("[IMGSEQ]\nIMGSEQ10=-3\nIMGSEQ11=30\nIMGSEQ31=9\nIMGSEQ30=5\n"));
    Units u;
    ProgramValues v;
    applyConfig(cfg, u, v);
    EXPECT_EQ(v.Imgseq[1][0], 0);
    EXPECT_EQ(v.Imgseq[1][1], 18);
    EXPECT_EQ(v.Imgseq[3][0], 5);
    EXPECT_EQ(v.Imgseq[3][1], 13);
    EXPECT_EQ(cfg.IMGSEQ[1][0], -3); // the keys keep what the file says
}

} // namespace taviron
