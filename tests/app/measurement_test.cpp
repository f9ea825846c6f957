/*
 * Checks the measurement record and how it becomes text. The type table maps each stored type to a
 * name and a result letter; an out-of-range type reads as the end marker. Each record type has its
 * own list of labels. GetMessString joins the letter and those labels' texts, each followed by a
 * tab, into one result line. Unit mode changes only the label texts, while the record keeps its
 * metric values. ResultLabels keeps each name at its first position and answers empty text for
 * names it lacks.
 */
#include <gtest/gtest.h>

#include "app/measurement.h"
#include "app/result_labels.h"
#include "app/units.h"
#include "app/value_text.h"
#include "app/workbench.h"

namespace taviron {
namespace {

TEST(Measurement_Types, namesAndLettersFollowTheStoredOrder) {
    EXPECT_EQ(MTYPENAMES.size(), 19u);
    EXPECT_EQ(MTYPENAMES[MT_NONE], "NONE");
    EXPECT_EQ(MTYPENAMES[MT_PLATESDOT], "PLATE DOT AREA ST");
    EXPECT_EQ(MTYPENAMES[MT_NXBURL], "PLATE BURL");
    EXPECT_EQ(MTYPENAMES[MT_FILMSDOT], "FILM MINI DOTS");
    EXPECT_EQ(MTYPENAMES[MT_CALDOT], "CALIBRATION");
    EXPECT_EQ(MTYPENAMES[MT_END], "INVALID");
    EXPECT_EQ(resultLetter(MT_NONE), 'A');
    EXPECT_EQ(resultLetter(MT_PLATEDOT), 'F');
    EXPECT_EQ(resultLetter(MT_END), 'S');
    // a stored type byte outside the table is the end marker, never an out-of-range read
    EXPECT_EQ(mtypeName(200), "INVALID");
    EXPECT_EQ(toMType(-1), MT_END);
}

TEST(Measurement_Record, clearResetsEveryField) {
    TMessung m;
    m.aType = MT_FILMDOT;
    m.DotArea = 12;
    m.LineLenght = 3;
    m.CountK = 7;
    m.clear();
    // After clear the record equals a default-constructed one, not just the fields set above.
    EXPECT_EQ(m, TMessung{});
    EXPECT_EQ(m.aType, MT_NONE);
    EXPECT_EQ(m.CountK, 0);
}

// Fills the plate labels from a record the way the plate page shows them.
void showPlateDot(const TMessung& m, const Units& u, ResultLabels& labels) {
    // The expectations below fix the unit factors. 54 L/cm reads 54.00 in metric and 137.16 L/Inch
    // (54 × 2.54) in inch/mil. A diameter of 20.1 reads 20.10 in metric and 0.79 mil (20.1 /
    // 25.4).
    labels.set("PlateDotAreaRes", SetVal(u.Digits, m.DotArea) + "%");
    labels.set("PlateLCMResult", SetVal(u.Digits, m.LCM * 2.54 / u.LUnits));
    labels.set("PlateAlphaRes", SetVal(u.Digits, m.Alpha) + "\xC2\xB0");
    labels.set("PlateDotDiameterRes", SetVal(u.Digits, m.DiamAvg * u.DUnits / 25.4));
    labels.set("EFRes", SetVal(u.Digits, m.EdgeFaktor));
}

TEST(Measurement_ResultLine, plateDotRecordGivesLabelsAndLine) {
    Workbench wb;
    // Two digits, so every value shows two decimals, e.g. 12.34 and 110.20.
    wb.units.Digits = 2;
    applyUnitLabels(wb.units, wb.labels);
    wb.MyMess.aType = MT_PLATEDOT;
    wb.MyMess.DotArea = 12.34;
    wb.MyMess.LCM = 54;
    wb.MyMess.Alpha = 45;
    wb.MyMess.DiamAvg = 20.1;
    wb.MyMess.EdgeFaktor = 110.2;
    wb.MESSTYPE = MT_PLATEDOT;
    showPlateDot(wb.MyMess, wb.units, wb.labels);

    EXPECT_EQ(wb.labels.text("PlateDotAreaRes"), "12.34%");
    EXPECT_EQ(wb.labels.text("LCMLabelPlate"), "L/cm");
    EXPECT_EQ(wb.labels.text("DDPlateUnit"), "\xC2\xB5m");
    // The line is the type's letter F, then the five plate fields in order. Each field, units
    // included, ends with a tab.
    EXPECT_EQ(GetMessString(wb), "F\t12.34%\t54.00L/cm\t45.00\xC2\xB0\t20.10\xC2\xB5m\t110.20\t");

    // the same record in inch/mil: only the display changes, the record stays metric
    wb.units.applyMode(UM_INCH_MIL);
    applyUnitLabels(wb.units, wb.labels);
    showPlateDot(wb.MyMess, wb.units, wb.labels);
    EXPECT_EQ(GetMessString(wb), "F\t12.34%\t137.16L/Inch\t45.00\xC2\xB0\t 0.79mil\t110.20\t");
    // The record still holds 54 L/cm after the unit switch.
    EXPECT_DOUBLE_EQ(wb.MyMess.LCM, 54);
}

TEST(Measurement_ResultLine, fieldListsPerType) {
    ResultLabels l;
    for (auto& [name, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"MaskDotAreaRes", "50.00%"},
                                                                    {"LineWidthRes", "20.00"},
                                                                    {"FreqLabel", "100.0"},
                                                                    {"PeriodeLabel", "99.0"},
                                                                    {"SStructAreaREs", "33.00%"},
                                                                    {"SLCMResult", "88.00"},
                                                                    {"StructLCMLabel", "L/cm"},
                                                                    {"SAlphaRes", "10.00\xC2\xB0"},
                                                                    {"FilmLineWidthRes", "7.50"}})
        l.set(name, text);
    struct Case {
        MType t;
        std::string line;
    };
    // Types without fields give their letter and two tabs.
    const Case cases[] = {
        {MT_NONE, "A\t\t"},
        {MT_CALDOT, "R\t\t"},
        {MT_END, "S\t\t"},
        {MT_LAMSMG, "C\t50.00%\t20.00\t100.0\t99.0\t"},
        {MT_PLATEWSIAREA, "L\t33.00%\t88.00L/cm\t10.00\xC2\xB0\t"},
        {MT_FILMLINE, "Q\t7.50\t"},
        {MT_PLATELINE, "J\t\t"}, // label never set: empty field
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMessString(c.t, l), c.line) << int(c.t);

    // the pixel pattern line has 13 fields and then an empty one: it ends with two tabs
    const std::string wsi = GetMessString(MT_LAMSWSI, l);
    // 15 tabs: one after the letter, one after each of the 13 fields, and one after the trailing
    // empty field.
    EXPECT_EQ(std::count(wsi.begin(), wsi.end(), '\t'), 15);
    EXPECT_EQ(wsi.substr(wsi.size() - 2), "\t\t");
    EXPECT_EQ(wsi.substr(0, 9), "B\t50.00%\t");
}

TEST(Measurement_Labels, setKeepsFirstOrderAndReplaces) {
    ResultLabels l;
    l.set("b", "1");
    l.set("a", "2");
    // Setting an existing name replaces its text but keeps the place it first took, so b stays
    // ahead of a.
    l.set("b", "3");
    ASSERT_EQ(l.entries().size(), 2u);
    EXPECT_EQ(l.entries()[0].first, "b");
    EXPECT_EQ(l.text("b"), "3");
    EXPECT_EQ(l.text("missing"), "");
    EXPECT_FALSE(l.contains("missing"));
}

} // namespace
} // namespace taviron
