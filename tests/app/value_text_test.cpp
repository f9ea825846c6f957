/*
 * Checks how numbers turn into text and back. SetVal and MFTStr format reals, IsVal, GetVal and
 * GetValue read them, textToInt reads integers and realToProfileText writes reals that read back
 * exactly. A failed read must leave its output variable as it was, and German locale settings must
 * not change the point in output.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

#include "app/value_text.h"

namespace taviron {
namespace {

TEST(ValueText_SetVal, table) {
    struct Case {
        int digits;
        double r;
        const char* text;
    };
    // SetVal pads on the left to five characters, as in " 3.14" and "  0.0", and grows beyond that
    // for "110.20". Halves round to even (2.5 gives 2, 3.5 gives 4), digit counts of 7 and -1 give
    // four decimals, and -0.001 loses its sign.
    const Case cases[] = {
        {2, 3.14159, " 3.14"}, {1, 123.46, "123.5"},     {0, 2.5, "2"},     {0, 3.5, "4"},
        {0, -2.5, "-2"},       {7, 1, "1.0000"},         {-1, 1, "1.0000"}, {3, 0.5, "0.500"},
        {2, 12.34, "12.34"},   {2, 110.2, "110.20"},     {1, 0, "  0.0"},   {2, -0.001, " 0.00"},
        {2, -1.5, "-1.50"},    {0, 1e10, "10000000000"}, {2, NAN, "NAN"},   {2, -INFINITY, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetVal(c.digits, c.r), c.text) << c.digits << " " << c.r;
}

TEST(ValueText_IsVal, table) {
    struct Case {
        const char* text;
        bool ok;
        double v;
    };
    // IsVal allows leading blanks, a sign, a comma, an exponent and a unit right after the number.
    // It refuses trailing blanks, a lone sign or exponent, inf, nan, hex, and 1e999, which lies
    // beyond the double range.
    const Case cases[] = {
        {"12,5%", true, 12.5},
        {"45.0\xC2\xB0", true, 45},
        {"310\xC2\xB5m\xC2\xB2", true, 310},
        {"20.1\xC2\xB5m", true, 20.1},
        {"12 \xC2\xB5m", false, 0}, // the blank before the unit stays
        {"  -3.5", true, -3.5},
        {"+2e3", true, 2000},
        {"1,5E-2", true, 0.015},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"3.0 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1e", false, 0},
        {"abc", false, 0},
        {"1,2,3", false, 0}, // only the first comma becomes a point
        {"1.5%%", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1e999", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(IsVal(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        else
            EXPECT_EQ(v, -99) << c.text; // a failed conversion leaves v alone
        // GetVal gives IsVal's number, or 0 where IsVal fails.
        EXPECT_DOUBLE_EQ(GetVal(c.text), c.ok ? c.v : 0.0) << c.text;
    }
}

TEST(ValueText_GetValue, removesNoUnit) {
    double v = 0;
    EXPECT_TRUE(GetValue("564", v));
    EXPECT_EQ(v, 564);
    EXPECT_TRUE(GetValue("0,25", v));
    EXPECT_EQ(v, 0.25);
    // GetValue strips no unit, so any suffix makes it fail.
    EXPECT_FALSE(GetValue("12%", v));
    EXPECT_FALSE(GetValue("45\xC2\xB0", v));
}

TEST(ValueText_MFTStr, table) {
    struct Case {
        FloatFormat f;
        int precision, digits;
        double v;
        const char* text;
    };
    // For ffFixed, precision caps the significant digits and digits sets the decimals: 1.23456789
    // rounds to 1.235 and is then padded to six decimals. A number with more integer digits than
    // the precision switches to exponent form. For ffGeneral and ffExponent, digits is the least
    // number of exponent digits.
    const Case cases[] = {
        {ffFixed, 15, 2, 1.5, "1.50"},
        {ffFixed, 15, 0, 2.4, "2"},
        {ffFixed, 4, 6, 1.23456789, "1.235000"}, // precision limits the significant digits
        {ffFixed, 3, 2, 12345.0, "1.23E4"},      // integer part longer than the precision
        {ffFixed, 15, 3, -0.0004, "0.000"},
        {ffGeneral, 15, 0, 43434.343434343434, "43434.3434343434"},
        {ffGeneral, 15, 0, 0.5, "0.5"},
        {ffGeneral, 15, 0, 100, "100"},
        {ffGeneral, 15, 0, 0.00001, "0.00001"},
        {ffGeneral, 15, 0, 0.000001, "1E-6"},
        {ffGeneral, 3, 2, 123456, "1.23E05"},
        {ffGeneral, 15, 0, 0, "0"},
        {ffExponent, 4, 2, 43000, "4.300E+04"},
        {ffExponent, 3, 0, -0.00125, "-1.25E-3"},
        {ffExponent, 3, 3, 0, "0.00E+000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MFTStr(c.f, c.precision, c.digits, c.v), c.text) << c.v;
}

TEST(ValueText_Locale, germanSettingsStillGiveAPoint) {
    const QLocale oldQt;
    const std::locale oldStd;
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // a C++ locale whose decimal separator is a comma, whether or not de_DE is installed
    struct Comma : std::numpunct<char> {
        Comma() : std::numpunct<char>(1) {} // owned here, not by the locale
        char do_decimal_point() const override { return ','; }
    };
    // The facet is static and made with a reference count of 1, so no locale deletes it and it
    // outlives the global locale that points to it.
    static Comma comma;
    std::locale::global(std::locale(std::locale::classic(), &comma));
    // Without de_DE.UTF-8 the C locale stays as it was, and the test still runs.
    const bool haveGermanC = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

    EXPECT_EQ(SetVal(2, 3.14159), " 3.14");
    EXPECT_EQ(MFTStr(ffFixed, 15, 2, 1.5), "1.50");
    EXPECT_EQ(MFTStr(ffExponent, 4, 2, 43000), "4.300E+04");
    double v = 0;
    EXPECT_TRUE(IsVal("1.25", v));
    EXPECT_EQ(v, 1.25);
    EXPECT_TRUE(IsVal("1,25", v));
    EXPECT_EQ(v, 1.25);
    EXPECT_TRUE(IsVal(realToProfileText(43434.343434343434), v));
    EXPECT_EQ(v, 43434.343434343434);

    // The locales are restored in reverse order, so later tests run under the ones they started
    // with.
    std::setlocale(LC_ALL, oldC.c_str());
    std::locale::global(oldStd);
    QLocale::setDefault(oldQt);
    if (!haveGermanC)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed; checked with Qt and C++ locales only";
}

TEST(ValueText_ProfileText, realsReadBackExactly) {
    // EXPECT_EQ asks for the exact double, so values such as 1.9 need enough written digits.
    for (double r : {43000.0, 43434.343434343434, 1.9, -2.9, 1e-7, 123456789.123}) {
        double v = 0;
        ASSERT_TRUE(IsVal(realToProfileText(r), v)) << realToProfileText(r);
        EXPECT_EQ(v, r);
    }
    EXPECT_NE(realToProfileText(43000).find('e'), std::string::npos); // scientific notation
}

TEST(ValueText_Int, plainIntegersOnly) {
    struct Case {
        const char* text;
        bool ok;
        int v;
    };
    // textToInt accepts leading blanks and one sign. It refuses trailing blanks, decimals, a
    // second sign and values outside the int range, though -2147483648 still fits.
    const Case cases[] = {{"0", true, 0},
                          {" 2", true, 2},
                          {"-7", true, -7},
                          {"+3", true, 3},
                          {"2 ", false, 0},
                          {"1.0", false, 0},
                          {"--5", false, 0},
                          {"", false, 0},
                          {"x", false, 0},
                          {"99999999999", false, 0},
                          {"-2147483648", true, INT32_MIN}};
    for (const Case& c : cases) {
        int v = 12345;
        EXPECT_EQ(textToInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.v : 12345) << c.text;
    }
}

} // namespace
} // namespace taviron
