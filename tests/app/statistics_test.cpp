/*
 * Checks the statistics list that collects measurement records: which records it accepts, how it
 * averages them with a sample deviation and rounds counts, and how class stepping replaces a
 * result's record. It also checks how the grid and the tab-separated export show the values in
 * each unit mode, and how saving reports failures. Records enter through AddStatistic or
 * collectToggle, and statGrid, statisticsText and SaveStatistik all read the same list, so a unit
 * change after collecting changes only the output. Captions come from the English language file,
 * loaded once and shared by every test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

#include "app/statistics.h"
#include "config/language.h"

namespace taviron {
namespace {

const Language& english() {
    // A function-local static loads the language file on first use, and later calls return the
    // same object.
    static const Language l = [] {
        Language x;
        x.loadFile(QStringLiteral(TAVIRON_SOURCE_DIR "/data/LANGUAGE/English.txt"));
        return x;
    }();
    return l;
}

TMessung rec(MType t, double dotArea = 0) {
    TMessung m;
    m.aType = t;
    m.DotArea = dotArea;
    return m;
}

Units unitsMode(int mode, int digits = 2) {
    Units u;
    u.applyMode(mode);
    u.Digits = digits;
    return u;
}

// The two plate dot records of the worked example.
Statistics plateExample() {
    Statistics s;
    for (int i = 0; i < 2; ++i) {
        TMessung m = rec(MT_PLATEDOT, i ? 12 : 10);
        m.LCM = i ? 52 : 50;
        m.Alpha = 45;
        m.EdgeFaktor = 110.2;
        m.DiamAvg = i ? 22 : 20;
        m.StdDevDiam = 1.5;
        s.AddStatistic(m);
    }
    return s;
}

// The deviation divides by n - 1. For 20, 22 and 27 the mean is 23 and the squares sum to 9 + 1 +
// 16 = 26, so 26 / 2 = 13 gives √13; a single value gives 0.
TEST(Statistics, meanAndSampleDeviation) {
    struct Case {
        std::vector<double> values;
        double mean, dev;
    } cases[] = {
        {{10, 12}, 11, std::sqrt(2.0)},
        {{7.25}, 7.25, 0},
        {{20, 22, 27}, 23, std::sqrt(13.0)},
        {{52345.678, 52345.678, 52345.678}, 52345.678, 0},
    };
    for (const Case& c : cases) {
        Statistics s;
        for (double v : c.values) {
            TMessung m = rec(MT_LAMSWSI, v);
            m.SizeAvg = v;
            // A negative copy in LineLenght checks that the last real field is averaged and spread
            // the same way.
            m.LineLenght = -v; // the last real field too
            s.AddStatistic(m);
        }
        SCOPED_TRACE(c.values.size());
        EXPECT_NEAR(s.av.DotArea, c.mean, 1e-9);
        EXPECT_NEAR(s.av.LineLenght, -c.mean, 1e-9);
        EXPECT_NEAR(s.StdSum.SizeAvg, c.dev, 1e-9);
        EXPECT_NEAR(s.StdSum.LineLenght, c.dev, 1e-9);
        if (c.dev == 0) {
            // Identical large values must give a deviation of exactly zero, with no rounding
            // residue from the subtraction.
            EXPECT_EQ(s.StdSum.SizeAvg, 0.0); // exactly, not rounding noise
        }
        EXPECT_EQ(s.av.aType, MT_LAMSWSI);
    }
}

TEST(Statistics, countsRoundHalfToEven) {
    struct Case {
        std::vector<int32_t> counts;
        int32_t mean, dev;
    } cases[] = {{{3, 4}, 4, 1}, {{2, 3}, 2, 1}, {{5, 5, 5}, 5, 0}, {{1, 2, 9}, 4, 4}};
    for (const Case& c : cases) {
        Statistics s;
        for (int32_t v : c.counts) {
            TMessung m = rec(MT_LAMSWSI);
            m.CountAvg = v;
            m.CountG = v;
            m.CountK = v;
            s.AddStatistic(m);
        }
        EXPECT_EQ(s.av.CountAvg, c.mean) << c.counts.size();
        EXPECT_EQ(s.av.CountK, c.mean);
        EXPECT_EQ(s.StdSum.CountG, c.dev);
    }
    // Large counts sum without overflow.
    Statistics big;
    for (int i = 0; i < 3; ++i) {
        TMessung m = rec(MT_LAMSWSI);
        m.CountAvg = 2'000'000'000;
        big.AddStatistic(m);
    }
    EXPECT_EQ(big.av.CountAvg, 2'000'000'000);
    EXPECT_EQ(big.StdSum.CountAvg, 0);
}

TEST(Statistics, appendDecision) {
    Statistics s;
    EXPECT_TRUE(s.AddStatistic(rec(MT_PLATEDOT, 1)));
    // The first record fixes the list type; a record of another type is refused and not counted.
    EXPECT_FALSE(s.AddStatistic(rec(MT_LAMSDOT, 2))); // other type dropped
    EXPECT_EQ(s.StatCount, 1);
    for (int i = 1; i < StatCapacity; ++i)
        EXPECT_TRUE(s.AddStatistic(rec(MT_PLATEDOT, 1)));
    // StatCapacity records fill the list; one more is refused, and the slot just past the last
    // stays empty.
    EXPECT_FALSE(s.AddStatistic(rec(MT_PLATEDOT, 1))); // the 101st
    EXPECT_EQ(s.StatCount, StatCapacity);
    EXPECT_EQ(s.StatMess[StatCapacity].aType, MT_NONE);

    // New list with collecting on: any type starts the next list.
    s.StatActive = true;
    // newList with collecting on keeps StatActive and leaves the list without a type, so the next
    // record of any type starts it.
    s.newList();
    EXPECT_TRUE(s.StatActive);
    EXPECT_TRUE(s.AddStatistic(rec(MT_FILMDOT, 3)));
    EXPECT_EQ(s.type(), MT_FILMDOT);
    EXPECT_EQ(s.ownerPage(), PG_NONE);

    s.removeLast();
    // removeLast on an empty list changes nothing, and an empty list has a default mean record.
    s.removeLast(); // on an empty list
    EXPECT_EQ(s.StatCount, 0);
    EXPECT_EQ(s.av, TMessung{});
}

TEST(Statistics, classSteppingReplacesOnlyItsOwnRecord) {
    Statistics s;
    s.AddStatistic(rec(MT_PLATEDOT, 10), 1);
    s.AddStatistic(rec(MT_PLATEDOT, 20), 2);
    // Stepping the classes of result 2 replaces its record.
    s.stepClass(rec(MT_PLATEDOT, 21), 2);
    s.stepClass(rec(MT_PLATEDOT, 22), 2);
    ASSERT_EQ(s.StatCount, 2);
    EXPECT_EQ(s.StatMess[1].DotArea, 22);

    // Result 3 was dropped (other type): stepping its classes keeps the list whole.
    s.AddStatistic(rec(MT_PLATELINE, 5), 3);
    // Result 3 was refused, so its step neither replaces result 2's record nor adds one.
    s.stepClass(rec(MT_PLATELINE, 6), 3);
    ASSERT_EQ(s.StatCount, 2);
    EXPECT_EQ(s.StatMess[0].DotArea, 10);
    EXPECT_EQ(s.StatMess[1].DotArea, 22);

    // A full list: the step of a dropped result does not remove the 100th record.
    Statistics full;
    for (int i = 0; i < StatCapacity; ++i)
        full.AddStatistic(rec(MT_PLATEDOT, i), 7);
    full.AddStatistic(rec(MT_PLATEDOT, 500), 8);
    // On a full list, a step for the refused result 8 leaves the 100th record as it was.
    full.stepClass(rec(MT_PLATEDOT, 501), 8);
    EXPECT_EQ(full.StatCount, StatCapacity);
    EXPECT_EQ(full.StatMess[StatCapacity - 1].DotArea, StatCapacity - 1);

    // After Remove the step adds rather than replacing the record before it.
    s.removeLast();
    // After removeLast the last record belongs to result 1, so the step for result 2 adds a new
    // record, and the count goes back to 2.
    s.stepClass(rec(MT_PLATEDOT, 30), 2);
    ASSERT_EQ(s.StatCount, 2);
    EXPECT_EQ(s.StatMess[0].DotArea, 10);
}

TEST(Statistics, collectDecisionPerPage) {
    struct Case {
        MType listType; // MT_NONE: empty list
        int page;
        MType current;
        bool fits;
    } cases[] = {
        {MT_NONE, PG_LAMS, MT_LAMSWSI, true},         {MT_NONE, PG_LAMS, MT_LAMSLINE, true},
        {MT_NONE, PG_LAMS, MT_PLATEDOT, false},       {MT_NONE, PG_PLATE, MT_PLATEDOT, true},
        {MT_NONE, PG_PLATE, MT_PLATELINE, true},      {MT_NONE, PG_PLATE, MT_PLATEWSI, false},
        {MT_NONE, PG_STRUCTURE, MT_PLATEWSI, true},   {MT_NONE, PG_STRUCTURE, MT_PLATEMG, true},
        {MT_NONE, PG_STRUCTURE, MT_FILMDOT, false},   {MT_NONE, PG_LAMS, MT_NONE, false},
        {MT_PLATEDOT, PG_LAMS, MT_PLATEDOT, true},    {MT_PLATEDOT, PG_PLATE, MT_NXPixel, false},
        {MT_LAMSDOT, PG_STRUCTURE, MT_LAMSDOT, true}, {MT_FILMDOT, PG_LAMS, MT_FILMDOT, true},
    };
    for (const Case& c : cases) {
        Statistics s;
        if (c.listType != MT_NONE) s.AddStatistic(rec(c.listType));
        const int before = s.StatCount;
        EXPECT_EQ(collectFits(s, c.page, c.current), c.fits)
            << int(c.listType) << " " << c.page << " " << int(c.current);
        // collectToggle adds the record exactly when collectFits says it fits.
        EXPECT_EQ(s.collectToggle(c.page, rec(c.current)), c.fits);
        EXPECT_EQ(s.StatCount, before + (c.fits ? 1 : 0));
        // A second press switches collecting off and adds nothing.
        EXPECT_FALSE(s.collectToggle(c.page, rec(c.current)));
        EXPECT_EQ(s.StatCount, before + (c.fits ? 1 : 0));
    }
}

TEST(StatisticsGrid, plateExampleInMil) {
    const Statistics s = plateExample();
    const StatCaptions caps{{"DotAreaCapPlate", "Dot Area"},
                            {"LCMLabelPlate", "L/Inch"},
                            {"DotDiameterCapPlate", "Dot Diameter"}};
    // Column 0 holds titles, 1 means and 2 deviations; row 0 heads them with the record count. In
    // mil mode the mean of 51 L/cm shows as 51 × 2.54 = 129.54, and 21 µm as 21 / 25.4 ≈ 0.83. The
    // dot area deviation √2 shows with three decimals, one more than Digits.
    const StatGrid g = statGrid(s, PG_PLATE, unitsMode(UM_INCH_MIL), caps, &english());
    const char* expected[3][6] = {
        {"# 2", "Dot Area", "L/Inch", "Dot Diameter", "Alpha", "Edge Factor"},
        {"Mean", "11.00", "129.54", " 0.83", "45.00", "110.20"},
        {"Std. Dev.", "1.414", "3.592", " 0.06", "0.000", "0.000"},
    };
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(g.at(c, r).toStdString(), expected[c][r]) << c << "," << r;
    // The other pages show only the headings.
    for (int page : {PG_LAMS, PG_STRUCTURE}) {
        // A plate list on a LAMS or structure page shows only the column headings, with no count
        // and no values.
        const StatGrid o = statGrid(s, page, unitsMode(UM_INCH_MIL), caps, &english());
        EXPECT_EQ(o.at(0, 0), QString());
        EXPECT_EQ(o.at(1, 0), QStringLiteral("Mean"));
        EXPECT_EQ(o.at(1, 1), QString());
    }
}

TEST(StatisticsGrid, rowsOfEveryTypeGroupInEveryUnitMode) {
    // One record pair per type: every real field 10 and 12 (mean 11, deviation √2).
    struct Case {
        MType type;
        int page;
        int mode;
        int row;
        const char* title;
        const char* mean;
        const char* dev;
    } cases[] = {
        {MT_LAMSWSI, PG_LAMS, 0, 2, "L/cm", "11.00", "1.414"},
        {MT_LAMSWSI, PG_LAMS, 1, 2, "L/Inch", "27.94", "3.592"},
        {MT_LAMSWSI, PG_LAMS, 2, 3, "Alpha", "11.00", "1.414"},
        {MT_LAMSMG, PG_LAMS, 1, 2, "Line Width", " 0.43", "0.056"},
        {MT_LAMSMG, PG_LAMS, 2, 3, "±Line Width", "11.00", "1.414"},
        {MT_LAMSMG, PG_LAMS, 0, 4, "F1", "11.00", "1.414"},
        {MT_LAMSMG, PG_LAMS, 2, 5, "F2", "27.94", "3.592"},
        {MT_LAMSDOT, PG_LAMS, 0, 4, "Edge Factor", "11.00", "1.414"},
        {MT_LAMSDOT, PG_LAMS, 1, 5, "", "", ""},
        {MT_LAMSLINE, PG_LAMS, 1, 1, "Line Width", " 0.43", "0.056"},
        {MT_LAMSLINE, PG_LAMS, 0, 2, "", "", ""},
        {MT_NXBURL, PG_PLATE, 2, 3, "Dot Diameter", "11.00", " 1.41"},
        {MT_PLATESDOT, PG_PLATE, 0, 5, "Edge Factor", "11.00", "1.414"},
        {MT_PLATELINE, PG_PLATE, 1, 1, "Line Width", " 0.43", "0.056"},
        {MT_PLATEWSI, PG_STRUCTURE, 1, 1, "Dot Area", "11.00", "1.414"},
        {MT_PLATEWSI, PG_STRUCTURE, 1, 2, "", "", ""},
        {MT_PLATEWSIAREA, PG_STRUCTURE, 2, 2, "L/Inch", "27.94", "3.592"},
        {MT_PLATEMG, PG_STRUCTURE, 1, 3, "±Line Width", " 0.43", "0.056"},
    };
    for (const Case& c : cases) {
        Statistics s;
        for (double v : {10.0, 12.0}) {
            TMessung m;
            m.aType = c.type;
            m.DotArea = m.LCM = m.Alpha = m.EdgeFaktor = m.LineWidth = m.LineTol = m.Freq1 =
                m.Freq2 = m.DiamAvg = v;
            s.AddStatistic(m);
        }
        // No captions from the window: the language's texts stand in.
        const StatGrid g = statGrid(s, c.page, unitsMode(c.mode), {}, &english());
        SCOPED_TRACE(::testing::Message()
                     << "type " << int(c.type) << " mode " << c.mode << " row " << c.row);
        EXPECT_EQ(g.at(0, 0).toStdString(), "# 2");
        EXPECT_EQ(g.at(0, c.row).toStdString(), c.title);
        EXPECT_EQ(g.at(1, c.row).toStdString(), c.mean);
        EXPECT_EQ(g.at(2, c.row).toStdString(), c.dev);
    }
    // Films have no grid.
    Statistics film;
    // A film list yields an empty grid on every page.
    film.AddStatistic(rec(MT_FILMDOT, 3));
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE})
        EXPECT_EQ(statGrid(film, page, Units{}, {}, &english()).at(0, 0), QString());
}

TEST(StatisticsGrid, captionsOfThePageAndDigits) {
    Statistics s;
    s.AddStatistic(rec(MT_LAMSMG, 10));
    const StatCaptions caps{{"DotAreaCapMask", "Pattern Area"}, {"LineWidthLabel", "LW"}};
    // Captions given by key replace the language texts, and the tolerance row puts "±" in front of
    // the line width caption. With Digits 3 the mean shows three decimals and the deviation four.
    const StatGrid g = statGrid(s, PG_LAMS, unitsMode(0, 3), caps, &english());
    EXPECT_EQ(g.at(0, 1), QStringLiteral("Pattern Area"));
    EXPECT_EQ(g.at(0, 3), QStringLiteral("±LW"));
    EXPECT_EQ(g.at(0, 0), QStringLiteral("# 1"));
    EXPECT_EQ(g.at(1, 1).toStdString(), "10.000");
    EXPECT_EQ(g.at(2, 1).toStdString(), "0.0000");
}

TEST(StatisticsGrid, nanFieldShowsNan) {
    Statistics s;
    s.AddStatistic(rec(MT_PLATEWSI, 10));
    s.AddStatistic(rec(MT_PLATEWSI, std::numeric_limits<double>::quiet_NaN()));
    const StatGrid g = statGrid(s, PG_STRUCTURE, Units{}, {}, &english());
    // One NaN record makes both the mean and the deviation NaN, shown as "NAN"; the export line
    // shows "NAN" followed by the percent sign.
    EXPECT_EQ(g.at(1, 1), QStringLiteral("NAN"));
    EXPECT_EQ(g.at(2, 1), QStringLiteral("NAN"));
    const QByteArray t = statisticsText(s, Units{}, &english());
    EXPECT_TRUE(t.contains("\r\n\tNAN%\r\n")) << t.toStdString();
}

// --- export

struct Parsed {
    bool bom = false;
    bool crlf = true;
    QStringList lines;
};

Parsed parse(const QByteArray& bytes) {
    Parsed p;
    p.bom = bytes.startsWith("\xEF\xBB\xBF");
    // The first three bytes are skipped whether or not they hold the BOM, so the checks on lines
    // need bom to be true.
    const QString text = QString::fromUtf8(bytes.mid(3));
    // crlf holds only if the text ends in CR LF and every LF belongs to a CR LF pair.
    p.crlf = text.endsWith(QStringLiteral("\r\n")) &&
             text.count(QLatin1Char('\n')) == text.count(QStringLiteral("\r\n"));
    p.lines = text.split(QStringLiteral("\r\n"));
    // Splitting on CR LF leaves an empty string after the final line end, which is dropped here.
    p.lines.removeLast(); // after the last CR LF
    return p;
}

TEST(StatisticsExport, plateExampleByteForByte) {
    const QByteArray t = statisticsText(plateExample(), unitsMode(UM_INCH_MIL), &english());
    // The header and each record line start with a tab; dot area carries "%" and alpha a UTF-8
    // degree sign. In mil mode 50 L/cm becomes 127.00 L/Inch, 20 µm becomes 20 / 25.4 ≈ 0.79 mil,
    // and the deviation 1.5 µm becomes 0.06 mil.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "\tDot Area\tL/Inch\tAlpha\tEdge Factor\tDot Diameter\tStandard "
                                "Dev.\r\n"
                                "\t10.00%\t127.00\t45.00\xC2\xB0\t110.20\t0.79\t0.06\r\n"
                                "\t12.00%\t132.08\t45.00\xC2\xB0\t110.20\t0.87\t0.06\r\n";
    EXPECT_EQ(t, expected);
    // Metric: lines per cm and µm as stored.
    const Parsed p = parse(statisticsText(plateExample(), unitsMode(UM_METRIC), &english()));
    EXPECT_EQ(p.lines[0], QStringLiteral("\tDot Area\tL/cm\tAlpha\tEdge Factor\tDot "
                                         "Diameter\tStandard Dev."));
    EXPECT_EQ(p.lines[1], QStringLiteral("\t10.00%\t50.00\t45.00°\t110.20\t20.00\t1.50"));
}

TEST(StatisticsExport, pixelPatternHeadInMilAndMicron) {
    Statistics s;
    TMessung m = rec(MT_LAMSWSI, 30);
    m.DSTol = 12.5; // rounds to the even 12
    m.SizeAvg = 645.16;
    m.CountAvg = 17;
    s.AddStatistic(m);
    const Parsed mil = parse(statisticsText(s, unitsMode(UM_INCH_MIL), &english()));
    EXPECT_EQ(mil.lines[0],
              QStringLiteral("TOL ±12%\tDot Area\tL/Inch\tAlpha\t# AVG\tØ mil\tmil²"
                             "\t# >\tØ mil\tmil²\t# <\tØ mil\tmil²\tσ Ø mil\tσ mil²"));
    EXPECT_EQ(mil.lines[1].split(QLatin1Char('\t'))[4], QStringLiteral("17"));
    EXPECT_EQ(mil.lines[1].split(QLatin1Char('\t'))[6], QStringLiteral("1.00"));
    const Parsed um = parse(statisticsText(s, unitsMode(UM_INCH_MICRON), &english()));
    EXPECT_EQ(um.lines[0], QStringLiteral("TOL ±12%\tDot Area\tL/Inch\tAlpha\t# AVG\tØ µm\tµm²"
                                          "\t# >\tØ µm\tµm²\t# <\tØ µm\tµm²\tσ Ø µm\tσ µm²"));
    EXPECT_EQ(um.lines[1].split(QLatin1Char('\t'))[6], QStringLiteral("645.16"));
}

TEST(StatisticsExport, everyTypeReadsBack) {
    for (int mode : {0, 1, 2}) {
        const Units u = unitsMode(mode);
        for (int t = MT_LAMSWSI; t < MT_END; ++t) {
            Statistics s;
            std::vector<TMessung> recs;
            for (int i = 0; i < 3; ++i) {
                TMessung m;
                m.aType = MType(t);
                m.DotArea = 10.123 + i;
                m.LCM = 60.456 + i;
                m.Alpha = 7.5 + i;
                m.EdgeFaktor = 120.3 + i;
                m.LineWidth = 40.1 + i;
                m.LineTol = 2.2 + i;
                m.Freq1 = 100.7 + i;
                m.Freq2 = 200.9 + i;
                m.Periode1 = 99.4 + i;
                m.Periode2 = 49.6 + i;
                m.DiamAvg = 30.3 + i;
                m.DiamG = 33.3 + i;
                m.DiamK = 27.3 + i;
                m.StdDevDiam = 1.7 + i;
                m.SizeAvg = 720.1 + i;
                m.SizeG = 870.1 + i;
                m.SizeK = 580.1 + i;
                m.StdDevSize = 80.8 + i;
                m.CountAvg = 40 + i;
                m.CountG = 9 + i;
                m.CountK = 11 + i;
                s.AddStatistic(m);
                recs.push_back(m);
            }
            SCOPED_TRACE(::testing::Message() << "type " << t << " mode " << mode);
            const Parsed p = parse(statisticsText(s, u, &english()));
            EXPECT_TRUE(p.bom);
            EXPECT_TRUE(p.crlf);
            ASSERT_EQ(p.lines.size(), 4);
            const qsizetype cols = p.lines[0].split(QLatin1Char('\t')).size();
            // L turns L/cm into L/Inch outside metric mode. D turns µm into mil and A turns µm²
            // into mil², both only in mode 1.
            const double L = mode == 0 ? 1 : 2.54, D = mode == 1 ? 1 / 25.4 : 1,
                         A = mode == 1 ? 1 / 645.16 : 1;
            for (int i = 0; i < 3; ++i) {
                const QStringList f = p.lines[i + 1].split(QLatin1Char('\t'));
                // Every record line has as many fields as the header.
                EXPECT_EQ(f.size(), cols) << p.lines[i + 1].toStdString();
                EXPECT_EQ(f[0], QString()); // every record line starts with a tab
                std::vector<double> want;
                const TMessung& m = recs[size_t(i)];
                switch (t) {
                case MT_LAMSWSI:
                    want = {m.DotArea,          m.LCM * L,       m.Alpha,
                            double(m.CountAvg), m.DiamAvg * D,   m.SizeAvg * A,
                            double(m.CountG),   m.DiamG * D,     m.SizeG * A,
                            double(m.CountK),   m.DiamK * D,     m.SizeK * A,
                            m.StdDevDiam * D,   m.StdDevSize * A};
                    break;
                case MT_LAMSMG:
                case MT_PLATEMG:
                    want = {m.DotArea,      m.LineWidth * D, m.LineTol * D, m.Freq1,
                            m.Periode1 * D, m.Freq2,         m.Periode2 * D};
                    break;
                case MT_LAMSDOT:
                    want = {m.DotArea, m.LCM * L, m.Alpha, m.EdgeFaktor};
                    break;
                case MT_LAMSLINE:
                case MT_PLATELINE:
                    want = {m.LineWidth * D};
                    break;
                case MT_PLATEDOT:
                case MT_PLATESDOT:
                case MT_NXPixel:
                case MT_NXBURL:
                    want = {m.DotArea,    m.LCM * L,     m.Alpha,
                            m.EdgeFaktor, m.DiamAvg * D, m.StdDevDiam * D};
                    break;
                case MT_PLATEWSI:
                case MT_PLATEWSIAREA:
                    want = {m.DotArea};
                    break;
                default:
                    break; // films and calibration: empty lines
                }
                // Only the type decides the columns; types without a case give a line holding just
                // the leading empty field.
                ASSERT_EQ(f.size(), qsizetype(want.size() + 1));
                for (size_t k = 0; k < want.size(); ++k) {
                    QString v = f[qsizetype(k + 1)];
                    v.remove(QLatin1Char('%')).remove(QStringLiteral("°"));
                    bool ok = false;
                    // 0.005 is half a unit in the second decimal, so any value printed with two
                    // decimals passes.
                    EXPECT_NEAR(v.toDouble(&ok), want[k], 0.005 + 1e-9) << k;
                    EXPECT_TRUE(ok) << v.toStdString();
                }
            }
        }
    }
}

TEST(StatisticsExport, unitsSwitchedAfterCollecting) {
    const Statistics s = plateExample();
    const StatGrid metric = statGrid(s, PG_PLATE, unitsMode(0), {}, &english());
    const StatGrid mil = statGrid(s, PG_PLATE, unitsMode(1), {}, &english());
    // The grid is built from the stored records with the units passed in: the same list shows
    // 51.00 L/cm in metric and 129.54 L/Inch in mil, and the mean diameter of 21 µm stays 21.00 in
    // metric.
    EXPECT_EQ(metric.at(1, 2).toStdString(), "51.00");
    EXPECT_EQ(mil.at(1, 2).toStdString(), "129.54");
    EXPECT_EQ(metric.at(1, 3).toStdString(), "21.00");
    EXPECT_NE(statisticsText(s, unitsMode(0), &english()),
              statisticsText(s, unitsMode(1), &english()));
}

TEST(StatisticsSave, writesAtomicallyOrSaysWhy) {
    QTemporaryDir tmp;
    const Statistics s = plateExample();
    const Units u = unitsMode(0);
    QString error;

    // Non-ASCII path: written as the bytes of the export.
    const QString good = tmp.filePath(QStringLiteral("Prüfung µ.txt"));
    // A path with non-ASCII characters must be written, and the file must hold exactly the bytes
    // of statisticsText.
    ASSERT_TRUE(SaveStatistik(s, good, u, &english(), error)) << error.toStdString();
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), statisticsText(s, u, &english()));
    f.close();

    // An empty list writes nothing.
    EXPECT_TRUE(SaveStatistik(Statistics{}, tmp.filePath(QStringLiteral("empty.txt")), u,
                              &english(), error));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("empty.txt"))));

    QFile plain(tmp.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep");
    plain.close();
    QDir(tmp.path()).mkdir(QStringLiteral("folder"));
    const QString bad[] = {
        tmp.filePath(QStringLiteral("missing/stat.txt")), // a missing folder
        tmp.filePath(QStringLiteral("plain/stat.txt")),   // a folder that is a regular file
        tmp.filePath(QStringLiteral("folder")),           // a path that is a folder
    };
    for (const QString& path : bad) {
        error.clear();
        EXPECT_FALSE(SaveStatistik(s, path, u, &english(), error)) << path.toStdString();
        // Each failure returns false with the path, in native separators, in the error text;
        // afterwards the folder is still a folder and the plain file still holds "keep".
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("folder"))).isDir());
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), QByteArray("keep"));

    // Rewriting keeps a whole file: the new list replaces the old one.
    Statistics one;
    one.AddStatistic(rec(MT_PLATELINE, 0));
    // Saving over an existing file leaves only the new list's export in it.
    ASSERT_TRUE(SaveStatistik(one, good, u, &english(), error));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), statisticsText(one, u, &english()));
}

} // namespace
} // namespace taviron
