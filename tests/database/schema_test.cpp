/*
 * Checks the mapping between measurement records and the table columns they are stored in. A
 * record goes to a column list through recordColumns and comes back through recordFromColumns. One
 * parameterised test runs that round trip for each value column, where the stored text carries the
 * unit. The plain tests cover rounded integer columns, type-name lookup, job data and counts, and
 * the rule that each table refuses names that are not its own columns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database/db_schema.h"

namespace taviron {
namespace {

// Looks up a column by name with a linear scan. A missing column is recorded with ADD_FAILURE
// rather than a fatal assertion, so the test goes on with a null QVariant and reports its later
// checks too.
QVariant columnOf(const std::vector<std::pair<QString, QVariant>>& row, const char* name) {
    for (const auto& [k, v] : row)
        if (k == QString::fromUtf8(name)) return v;
    ADD_FAILURE() << "no column " << name;
    return {};
}

// One round-trip case. The pointer-to-member field lets a single test body write and read back
// whichever double of TMessung the case names. stored is the exact text expected in the column,
// and readBack is the number parsed back out of it.
struct ValueCase {
    DbTable table;
    MType type;
    double TMessung::*field;
    double value;
    const char* column;
    const char* stored;
    double readBack;
};

class ValueColumns : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueColumns, StoreAsUnitTextAndReadBack) {
    const ValueCase& c = GetParam();
    TMessung m;
    m.aType = c.type;
    // Only the chosen field is set. Every other member keeps its default, so the row also shows
    // how defaults are written.
    m.*c.field = c.value;
    const auto row = recordColumns(c.table, m, {}, {});
    EXPECT_EQ(columnOf(row, c.column).toString(), QString::fromUtf8(c.stored));
    TMessung back;
    QString pdf;
    TJobDesc job;
    recordFromColumns(c.table, row, back, pdf, job);
    EXPECT_EQ(back.aType, c.type);
    // For a NaN expectation the read-back may be NaN or zero, because the stored "NAN" text is
    // accepted either way.
    if (std::isnan(c.readBack))
        EXPECT_TRUE(std::isnan(back.*c.field) || back.*c.field == 0);
    else
        EXPECT_DOUBLE_EQ(back.*c.field, c.readBack);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Records, ValueColumns,
    ::testing::Values(
        ValueCase{DbTable::Plate, MT_PLATEDOT, &TMessung::DotArea, 12.3456, "DOTAREA", "12.35%",
                  12.35},
        ValueCase{DbTable::Mask, MT_LAMSDOT, &TMessung::SizeAvg, 1234.567, "AVGSize",
                  "1234.60\u00B5m\u00B2", 1234.6},
        ValueCase{DbTable::Film, MT_FILMDOT, &TMessung::Alpha, 45, "ANGLE", "45.00\u00B0", 45},
        ValueCase{DbTable::Mask, MT_LAMSDOT, &TMessung::DiamG, 21.5, "GDiameter", "21.50\u00B5m",
                  21.5},
        ValueCase{DbTable::Splate, MT_PLATEWSIAREA, &TMessung::DotArea, 33.333, "Structure",
                  "33.33%", 33.33},
        ValueCase{DbTable::Splate, MT_PLATEWSI, &TMessung::DotArea, 33.333, "Structure", "33.33",
                  33.33},
        ValueCase{DbTable::Splate, MT_PLATEMG, &TMessung::LineTol, 7.5, "Line Structure", "7.50%",
                  7.5},
        ValueCase{DbTable::Plate, MT_PLATEDOT, &TMessung::LCM, NaN, "LCM", "NAN", NaN},
        ValueCase{DbTable::Plate, MT_PLATEDOT, &TMessung::LCM, -INFINITY, "LCM", "NAN", NaN}));

// Integer columns round half to even and saturate. 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
// NaN and infinity give 0, and 1e12 is clamped to 2147483647, the largest 32-bit int.
TEST(RecordColumns, RoundedIntegersHalvesToEven) {
    const struct {
        double v;
        qint64 stored;
    } cases[] = {{2.5, 2}, {3.5, 4},      {-2.5, -2},        {10.49, 10},
                 {NaN, 0}, {INFINITY, 0}, {1e12, 2147483647}};
    for (const auto& c : cases) {
        TMessung m;
        m.DSTol = c.v;
        m.LineLenght = c.v;
        const auto row = recordColumns(DbTable::Plate, m, {}, {});
        EXPECT_EQ(columnOf(row, "SizeTol").toLongLong(), c.stored) << c.v;
        EXPECT_EQ(columnOf(row, "LineLen").toLongLong(), c.stored) << c.v;
    }
}

// The lookup is exact and case sensitive. The lower-case spelling, the empty text, "INVALID" and
// any unknown name all give MT_NONE.
TEST(RecordColumns, TypeNamesReadBack) {
    const struct {
        const char* name;
        MType type;
    } cases[] = {{"CALIBRATION", MT_CALDOT}, {"PLATE DOT AREA", MT_PLATEDOT}, {"NONE", MT_NONE},
                 {"INVALID", MT_NONE},       {"plate dot area", MT_NONE},     {"", MT_NONE},
                 {"SOMETHING ELSE", MT_NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(typeFromName(QString::fromUtf8(c.name)), c.type) << c.name;
}

TEST(RecordColumns, JobDataCountsAndColumnsOfEachTable) {
    TMessung m;
    m.aType = MT_LAMSDOT;
    m.CountAvg = 120;
    m.CountG = 7;
    m.CountK = -3;
    // The job's last field holds quotes and SQL syntax. It must come back unchanged, which shows
    // that column values are carried as data.
    const TJobDesc job{"J1", "P2", "Op", "x' OR 1=1; --"};
    const auto row = recordColumns(DbTable::Mask, m, QStringLiteral("/r/a.pdf"), job);
    TMessung back;
    QString pdf;
    TJobDesc jobBack;
    recordFromColumns(DbTable::Mask, row, back, pdf, jobBack);
    EXPECT_EQ(jobBack, job);
    EXPECT_EQ(pdf, QStringLiteral("/r/a.pdf"));
    EXPECT_EQ(back.CountAvg, 120);
    EXPECT_EQ(back.CountG, 7);
    // A negative count survives the round trip. The counts are checked only for the mask table,
    // which is the one with these columns.
    EXPECT_EQ(back.CountK, -3);
    EXPECT_EQ(columnOf(row, "Algorithm").toString(), QStringLiteral("MASK DOT AREA"));
    // Every column a record writes is a column of its table, and the plate table has no mask
    // columns.
    for (DbTable t : {DbTable::Mask, DbTable::Plate, DbTable::Splate, DbTable::Film})
        for (const auto& [name, v] : recordColumns(t, m, {}, {}))
            EXPECT_NE(findColumn(t, name), nullptr)
                << tableName(t).toStdString() << " " << name.toStdString();
    // findColumn returns null for a column of another table and for a name with quotes appended. A
    // caller can therefore use it to accept a name before that name reaches SQL.
    EXPECT_EQ(findColumn(DbTable::Plate, QStringLiteral("AVGCount")), nullptr);
    EXPECT_EQ(findColumn(DbTable::Plate, QStringLiteral("DOTAREA\"; DROP")), nullptr);
    EXPECT_EQ(tableColumns(DbTable::Film).size(), tableColumns(DbTable::Plate).size());
}

} // namespace
} // namespace taviron
