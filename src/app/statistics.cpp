/*
 * Collects measurement records of one type into a fixed-capacity list, keeps their mean and sample
 * deviation, and presents them as a three-column grid for a page and as a tab-separated UTF-8 text
 * file. Adding, removing or clearing records each call CalcStat again. A generation number marks
 * the record added last, so a class step can replace that record instead of adding a second one.
 * The grid and the export read the same list but choose rows and units through separate tables:
 * row layouts with page captions for the grid, head and record lines for the file.
 */
#include "app/statistics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

#include "app/value_text.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "fsio/atomic_file.h"
#include "imaging/geometry.h"

namespace taviron {

namespace {

// Radicands below this are rounding noise of identical values.
constexpr double StdCutOff = 1e-10;

// The real fields averaged by CalcStat. A field left out here keeps its default value in both the
// mean and the deviation record.
constexpr double TMessung::*RealFields[] = {
    &TMessung::DotArea,   &TMessung::LCM,        &TMessung::Alpha,   &TMessung::EdgeFaktor,
    &TMessung::LineWidth, &TMessung::LineTol,    &TMessung::Freq1,   &TMessung::Freq2,
    &TMessung::Periode1,  &TMessung::Periode2,   &TMessung::DiamAvg, &TMessung::DiamG,
    &TMessung::DiamK,     &TMessung::StdDevDiam, &TMessung::SizeAvg, &TMessung::SizeG,
    &TMessung::SizeK,     &TMessung::StdDevSize, &TMessung::DSTol,   &TMessung::LineLenght,
};

// Counts are summed in 64 bits and their mean and deviation rounded back to int32.
constexpr int32_t TMessung::*CountFields[] = {&TMessung::CountAvg, &TMessung::CountG,
                                              &TMessung::CountK};

// Sample deviation from the sum of squared deviations; NaN stays NaN so that a broken record
// shows as "NAN" rather than as a deviation of 0.
double sampleDeviation(double sq, int n) {
    // One record has no sample deviation, so n of 0 or 1 gives 0. Example: values 2 and 4 give sq
    // 2, variance 2 and a deviation of about 1.414.
    if (n <= 1) return 0;
    const double v = sq / (n - 1);
    if (std::isnan(v)) return v;
    // A variance below 1e-10 (a deviation below 1e-5) is shown as 0.
    return v >= StdCutOff ? std::sqrt(v) : 0.0;
}

// English texts of the language entries read here, for a language list without "MEASRESULT".
QString defaultMeasText(int offset) {
    // Unknown offsets come back as their number, so a missing text shows up instead of staying
    // blank.
    switch (offset) {
    case lang::measresult::DotArea:
        return QStringLiteral("Dot Area");
    case lang::measresult::DotDiameter:
        return QStringLiteral("Dot Diameter");
    case lang::measresult::EdgeFactor:
        return QStringLiteral("Edge Factor");
    case lang::measresult::LineWidth:
        return QStringLiteral("Line Width");
    case lang::measresult::Alpha:
        return QStringLiteral("Alpha");
    case lang::measresult::StandardDev:
        return QStringLiteral("Standard Dev.");
    case lang::measresult::PatternArea:
        return QStringLiteral("Pattern Area");
    case lang::measresult::StatColumnMean:
        return QStringLiteral("Mean");
    case lang::measresult::StatColumnStdDev:
        return QStringLiteral("Std. Dev.");
    case lang::measresult::FrequencyHeading:
        return QStringLiteral("Frequency");
    case lang::measresult::PeriodHeading:
        return QStringLiteral("Cycle");
    default:
        return QString::number(offset);
    }
}

// A null language, or one without MEASRESULT, gets the English defaults. When the section exists,
// every offset is read from it.
QString T(const Language* lang, int offset) {
    const QString section = QString::fromLatin1(lang::MEASRESULT);
    if (lang && lang->hasSection(section)) return lang->text(section, offset);
    return defaultMeasText(offset);
}

// --- grid rows

enum class Conv { None, Ruling, Length };

struct GridRow {
    const char* label; // caption label of the page; nullptr for a literal title
    const char* literal;
    bool plusMinus; // "±" + the caption
    double TMessung::*field;
    Conv conv;
    bool devAtDigits; // deviation with Digits decimals instead of Digits + 1
};

// rows tells how many of the five slots are used. Unused slots are zero-initialised and never
// read.
struct GridLayout {
    int rows;
    GridRow row[5];
};

// Shorthand for a row captioned by a page label without a "±" prefix.
constexpr GridRow R(const char* label, double TMessung::*f, Conv c = Conv::None,
                    bool devAtDigits = false) {
    return GridRow{label, nullptr, false, f, c, devAtDigits};
}

constexpr GridLayout LamsWsiRows{3,
                                 {R("DotAreaCapMask", &TMessung::DotArea),
                                  R("LCMlabelMask", &TMessung::LCM, Conv::Ruling),
                                  R("AlphaCapMask", &TMessung::Alpha)}};
// Shared by both pattern types. The third row shows LineTol under the line width caption with "±"
// in front, and F1 and F2 are fixed titles rather than labels.
constexpr GridLayout PatternRows{
    5,
    {R("DotAreaCapMask", &TMessung::DotArea),
     R("LineWidthLabel", &TMessung::LineWidth, Conv::Length),
     GridRow{"LineWidthLabel", nullptr, true, &TMessung::LineTol, Conv::Length, false},
     GridRow{nullptr, "F1", false, &TMessung::Freq1, Conv::Ruling, false},
     GridRow{nullptr, "F2", false, &TMessung::Freq2, Conv::Ruling, false}}};
constexpr GridLayout LamsDotRows{
    4,
    {R("DotAreaCapMask", &TMessung::DotArea), R("LCMlabelMask", &TMessung::LCM, Conv::Ruling),
     R("AlphaCapMask", &TMessung::Alpha), R("EdgefaktorTitle", &TMessung::EdgeFaktor)}};
constexpr GridLayout LamsLineRows{1, {R("LineWidthLabel", &TMessung::LineWidth, Conv::Length)}};
constexpr GridLayout PlateDotRows{
    5,
    {R("DotAreaCapPlate", &TMessung::DotArea), R("LCMLabelPlate", &TMessung::LCM, Conv::Ruling),
     R("DotDiameterCapPlate", &TMessung::DiamAvg, Conv::Length, true),
     R("AlphaCapPlate", &TMessung::Alpha), R("EdgeFactorCapPlate", &TMessung::EdgeFaktor)}};
constexpr GridLayout PlateLineRows{1,
                                   {R("PlateLineWidthLabel", &TMessung::LineWidth, Conv::Length)}};
constexpr GridLayout StructWsiRows{1, {R("DotCapStruct", &TMessung::DotArea)}};
constexpr GridLayout StructAreaRows{3,
                                    {R("DotAreaCapStruct", &TMessung::DotArea),
                                     R("StructLCMLabel", &TMessung::LCM, Conv::Ruling),
                                     R("AlphaCapStruct", &TMessung::Alpha)}};

// Types without a layout, film types among them, give nullptr. statGrid then shows only the column
// headings.
const GridLayout* gridLayout(MType t) {
    switch (t) {
    case MT_LAMSWSI:
        return &LamsWsiRows;
    case MT_LAMSMG:
    case MT_PLATEMG:
        return &PatternRows;
    case MT_LAMSDOT:
        return &LamsDotRows;
    case MT_LAMSLINE:
        return &LamsLineRows;
    case MT_PLATEDOT:
    case MT_PLATESDOT:
    case MT_NXPixel:
    case MT_NXBURL:
        return &PlateDotRows;
    case MT_PLATELINE:
        return &PlateLineRows;
    case MT_PLATEWSI:
        return &StructWsiRows;
    case MT_PLATEWSIAREA:
        return &StructAreaRows;
    default:
        return nullptr;
    }
}

// Ruling rows are multiplied by 2.54 in every mode from UM_INCH_MIL up, so 60 shows as 152.4.
// Length rows are divided by 25.4 only in UM_INCH_MIL, so 25.4 shows as 1.
double convert(double v, Conv c, const Units& u) {
    switch (c) {
    case Conv::Ruling:
        return u.SUnits >= UM_INCH_MIL ? v * 2.54 : v;
    case Conv::Length:
        return u.SUnits == UM_INCH_MIL ? v / 25.4 : v;
    case Conv::None:
    default:
        return v;
    }
}

// Caption of a row label when the page has none yet: the language text it normally carries.
QString fallbackCaption(std::string_view label, const Units& u, const Language* lang) {
    // The keys are tested in this order. A label matching none of them, such as DotAreaCapMask or
    // DotCapStruct, gets the dot area text.
    if (label.find("LCM") != std::string_view::npos) return QString::fromStdString(u.rulingUnit());
    if (label.find("Alpha") != std::string_view::npos) return T(lang, lang::measresult::Alpha);
    if (label.find("Edge") != std::string_view::npos) return T(lang, lang::measresult::EdgeFactor);
    if (label.find("LineWidth") != std::string_view::npos)
        return T(lang, lang::measresult::LineWidth);
    if (label.find("Diameter") != std::string_view::npos)
        return T(lang, lang::measresult::DotDiameter);
    return T(lang, lang::measresult::DotArea);
}

QString rowTitle(const GridRow& r, const Units& u, const StatCaptions& captions,
                 const Language* lang) {
    // Literal rows (F1, F2) use neither captions nor units.
    if (!r.label) return QString::fromLatin1(r.literal);
    // A caption the page supplied wins even when it is empty. The fallback applies only when the
    // label is missing from the map.
    const auto it = captions.find(std::string_view(r.label));
    const QString cap = it != captions.end() ? it->second : fallbackCaption(r.label, u, lang);
    return r.plusMinus ? QStringLiteral("±") + cap : cap;
}

// --- export

QString num(double v) {
    // Every exported number uses this one format.
    return QString::fromStdString(MFTStr(ffFixed, 5, 2, v));
}

// Holds the Units by reference, so it must not outlive them; statisticsText keeps it on its stack.
struct ExportUnits {
    const Units& u;
    // L converts rulings in every mode except UM_METRIC. A divides by 645.16 (25.4²), so areas
    // follow the same mil switch as D; P is D applied to periods.
    double L(double lcm) const { return u.SUnits == UM_METRIC ? lcm : lcm * 2.54; }
    double D(double um) const { return u.SUnits == UM_INCH_MIL ? um / 25.4 : um; }
    double A(double um2) const { return u.SUnits == UM_INCH_MIL ? um2 / 645.16 : um2; }
    double P(double um) const { return D(um); }
    QString ruling() const {
        // The ruling heading carries its own leading tab, like the headings built by t().
        return u.SUnits <= UM_METRIC ? QStringLiteral("\tL/cm") : QStringLiteral("\tL/Inch");
    }
    bool mil() const { return u.SUnits == UM_INCH_MIL; }
};

QString headLine(const Statistics& s, const ExportUnits& x, const Language* lang) {
    using namespace lang::measresult;
    const auto t = [lang](int n) { return QLatin1Char('\t') + T(lang, n); };
    switch (s.type()) {
    case MT_LAMSWSI: {
        // The size tolerance of the list's records, as the record store keeps it.
        const double tol = s.StatMess[0].DSTol;
        // A non-finite tolerance is written through SetVal instead of being rounded.
        const QString tolText = std::isfinite(tol) ? QString::number(roundEven(tol))
                                                   : QString::fromStdString(SetVal(0, tol));
        const QString u = x.mil() ? QStringLiteral("mil") : QStringLiteral("µm");
        QString h = QStringLiteral("TOL ±") + tolText + QLatin1Char('%') + t(DotArea) + x.ruling() +
                    t(Alpha);
        // Each '@' becomes the length unit, so with µm the second template reads "Ø µm" and the
        // third "µm²". With the TOL heading first, this type's head line has fifteen columns.
        for (const char* g : {"\t# AVG", "\tØ @", "\t@²", "\t# >", "\tØ @", "\t@²", "\t# <",
                              "\tØ @", "\t@²", "\tσ Ø @", "\tσ @²"})
            h += QString::fromUtf8(g).replace(QLatin1Char('@'), u);
        return h;
    }
    case MT_LAMSMG:
    case MT_PLATEMG: {
        const QString u = x.mil() ? QStringLiteral(" mil") : QStringLiteral(" µm");
        const QString pu = x.mil() ? QStringLiteral("mil") : QStringLiteral("µm");
        // Seven tab-led headings: pattern area, line width, its ± tolerance, then frequency and
        // period twice. They match the seven values recordLine writes for the pattern types.
        return t(PatternArea) + t(LineWidth) + u + QStringLiteral("\t±") + T(lang, LineWidth) + u +
               t(FrequencyHeading) + QStringLiteral(" 1") + t(PeriodHeading) +
               QStringLiteral(" 1") + pu + t(FrequencyHeading) + QStringLiteral(" 2") +
               t(PeriodHeading) + QStringLiteral(" 2") + pu;
    }
    case MT_LAMSDOT:
        return t(DotArea) + x.ruling() + t(Alpha) + t(EdgeFactor);
    case MT_LAMSLINE:
    case MT_PLATELINE:
        return t(LineWidth);
    case MT_PLATEDOT:
    case MT_PLATESDOT:
    case MT_NXPixel:
    case MT_NXBURL:
        return t(DotArea) + x.ruling() + t(Alpha) + t(EdgeFactor) + t(DotDiameter) + t(StandardDev);
    case MT_PLATEWSI:
    case MT_PLATEWSIAREA:
        return t(DotArea);
    default:
        return {};
    }
}

// Every field is written with a leading tab, so each line starts with an empty column. Under
// MT_LAMSWSI that empty column sits below the TOL heading, and the fourteen values sit below the
// fourteen tab-led headings.
QString recordLine(MType type, const TMessung& m, const ExportUnits& x) {
    QString l;
    const auto f = [&l](const QString& v) {
        l += QLatin1Char('\t');
        l += v;
    };
    const auto count = [&f](int32_t c) { f(QString::number(c)); };
    // Only the dot area carries a % sign and only the angle a ° sign; the other numbers are bare.
    const QString pc = num(m.DotArea) + QLatin1Char('%');
    const QString deg = num(m.Alpha) + QStringLiteral("°");
    switch (type) {
    case MT_LAMSWSI:
        f(pc), f(num(x.L(m.LCM))), f(deg);
        count(m.CountAvg), f(num(x.D(m.DiamAvg))), f(num(x.A(m.SizeAvg)));
        count(m.CountG), f(num(x.D(m.DiamG))), f(num(x.A(m.SizeG)));
        count(m.CountK), f(num(x.D(m.DiamK))), f(num(x.A(m.SizeK)));
        f(num(x.D(m.StdDevDiam))), f(num(x.A(m.StdDevSize)));
        break;
    case MT_LAMSMG:
    case MT_PLATEMG:
        f(pc), f(num(x.D(m.LineWidth))), f(num(x.D(m.LineTol)));
        // Frequencies are written unconverted; periods go through the length conversion.
        f(num(m.Freq1)), f(num(x.P(m.Periode1))), f(num(m.Freq2)), f(num(x.P(m.Periode2)));
        break;
    case MT_LAMSDOT:
        f(pc), f(num(x.L(m.LCM))), f(deg), f(num(m.EdgeFaktor));
        break;
    case MT_LAMSLINE:
    case MT_PLATELINE:
        f(num(x.D(m.LineWidth)));
        break;
    case MT_PLATEDOT:
    case MT_PLATESDOT:
    case MT_NXPixel:
    case MT_NXBURL:
        f(pc), f(num(x.L(m.LCM))), f(deg), f(num(m.EdgeFaktor)), f(num(x.D(m.DiamAvg)));
        f(num(x.D(m.StdDevDiam)));
        break;
    case MT_PLATEWSI:
    case MT_PLATEWSIAREA:
        f(pc);
        break;
    default:
        break;
    }
    return l;
}

} // namespace

// Relies on the MType order: each page's types form one contiguous range. Types outside the three
// ranges give PG_NONE.
int statPageOf(MType t) {
    if (t >= MT_LAMSWSI && t <= MT_LAMSLINE) return PG_LAMS;
    if (t >= MT_PLATEDOT && t <= MT_PLATELINE) return PG_PLATE;
    if (t >= MT_PLATEWSI && t <= MT_PLATEMG) return PG_STRUCTURE;
    return PG_NONE;
}

// The first record fixes the list's type. Later records are taken only while there is room and
// their type matches; otherwise they are dropped and false is returned. The statistics are
// recomputed either way.
bool Statistics::AddStatistic(const TMessung& rec, uint64_t generation) {
    bool added = false;
    if (StatCount <= 0) {
        StatMess[0] = rec;
        StatCount = 1;
        added = true;
    } else if (StatCount < StatCapacity && rec.aType == StatMess[0].aType) {
        StatMess[size_t(StatCount)] = rec;
        ++StatCount;
        added = true;
    }
    // lastGeneration moves only when the record was taken, so stepClass replaces the record that
    // is actually in the list.
    if (added) lastGeneration = generation;
    CalcStat();
    return added;
}

void Statistics::CalcStat(TMessung& mean, TMessung& stdsum) const {
    mean = TMessung{};
    stdsum = TMessung{};
    // StatCount is clamped to the capacity before it is used as an index bound.
    const int n = StatCount > StatCapacity ? StatCapacity : StatCount;
    if (n < 1) return;
    if (n == 1) {
        // A single record is its own mean, including its type, and the deviation stays all zero.
        mean = StatMess[0];
        return;
    }
    mean.aType = StatMess[0].aType;
    stdsum.aType = StatMess[0].aType;
    // Two passes (mean, then squared deviations): the one-pass form Q/n - m² cancels badly
    // and gives identical records a deviation of several thousandths.
    for (double TMessung::*f : RealFields) {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += StatMess[size_t(i)].*f;
        // Example: 9 and 11 give mean 10, q = 2 and a deviation of about 1.414.
        const double m = s / n;
        double q = 0;
        for (int i = 0; i < n; ++i) {
            const double d = StatMess[size_t(i)].*f - m;
            q += d * d;
        }
        mean.*f = m;
        stdsum.*f = sampleDeviation(q, n);
    }
    for (int32_t TMessung::*f : CountFields) {
        int64_t s = 0;
        for (int i = 0; i < n; ++i)
            s += StatMess[size_t(i)].*f;
        const double m = double(s) / n;
        double q = 0;
        for (int i = 0; i < n; ++i) {
            const double d = StatMess[size_t(i)].*f - m;
            q += d * d;
        }
        // Example: counts 3, 4 and 4 give a mean of 3.667 and a deviation of 0.577 before
        // roundEven turns them into int32.
        mean.*f = int32_t(roundEven(m));
        stdsum.*f = int32_t(roundEven(sampleDeviation(q, n)));
    }
}

void Statistics::removeLast() {
    // Drops the newest record and forgets the generation, so the next stepClass appends rather
    // than replaces. On an empty list only the recomputation runs.
    if (StatCount > 0) --StatCount;
    lastGeneration.reset();
    CalcStat();
}

void Statistics::newList() {
    // Old records stay in StatMess but are ignored at count 0. The next AddStatistic writes slot 0
    // and fixes a new type.
    StatCount = 0;
    lastGeneration.reset();
    CalcStat();
}

// An empty list accepts a record whose type belongs to the page. A filled list accepts only its
// own type, whatever the page.
bool collectFits(const Statistics& s, int page, MType current) {
    if (s.empty()) return statPageOf(current) == page;
    return current == s.type();
}

bool Statistics::collectToggle(int page, const TMessung& current, uint64_t generation) {
    // Switching on adds the current record at once, even if the list then turns out to be full.
    // Pressing while collecting, or when the record does not fit, switches collecting off.
    if (!StatActive && collectFits(*this, page, current.aType)) {
        StatActive = true;
        AddStatistic(current, generation);
    } else {
        StatActive = false;
    }
    return StatActive;
}

bool Statistics::stepClass(const TMessung& rec, uint64_t generation) {
    // If the last record came from this generation it is dropped first. Example: generation 7
    // added, stepClass with 7 replaces that record, stepClass with 8 appends a new one.
    if (StatCount > 0 && lastGeneration == generation) --StatCount;
    return AddStatistic(rec, generation);
}

// Every label named by the grid layouts above is in this list, each once.
const std::array<const char*, 15>& statCaptionLabels() {
    static const std::array<const char*, 15> names = {
        "DotAreaCapMask",   "LCMlabelMask",       "AlphaCapMask",        "EdgefaktorTitle",
        "LineWidthLabel",   "DotAreaCapPlate",    "LCMLabelPlate",       "DotDiameterCapPlate",
        "AlphaCapPlate",    "EdgeFactorCapPlate", "PlateLineWidthLabel", "DotCapStruct",
        "DotAreaCapStruct", "StructLCMLabel",     "AlphaCapStruct"};
    return names;
}

StatGrid emptyStatGrid(const Language* lang) {
    StatGrid g;
    // Cells are indexed [column][row]. Row 0 holds the headings and column 0 the row titles;
    // cells[0][0] receives the count only when rows are filled.
    g.cells[1][0] = T(lang, lang::measresult::StatColumnMean);
    g.cells[2][0] = T(lang, lang::measresult::StatColumnStdDev);
    return g;
}

StatGrid statGrid(const Statistics& s, int page, const Units& units, const StatCaptions& captions,
                  const Language* lang) {
    StatGrid g = emptyStatGrid(lang);
    // An empty list, or one collected on another page, shows only the headings.
    if (s.empty() || s.ownerPage() != page) return g;
    const GridLayout* layout = gridLayout(s.type());
    if (!layout) return g;
    // For example, "# 5" for five records.
    g.cells[0][0] = QStringLiteral("# ") + QString::number(s.StatCount);
    const int d = units.Digits;
    for (int r = 0; r < layout->rows; ++r) {
        const GridRow& row = layout->row[r];
        g.cells[0][size_t(r + 1)] = rowTitle(row, units, captions, lang);
        g.cells[1][size_t(r + 1)] =
            QString::fromStdString(SetVal(d, convert(s.av.*row.field, row.conv, units)));
        g.cells[2][size_t(r + 1)] = QString::fromStdString(
            SetVal(row.devAtDigits ? d : d + 1, convert(s.StdSum.*row.field, row.conv, units)));
    }
    return g;
}

QByteArray statisticsText(const Statistics& s, const Units& units, const Language* lang) {
    if (s.empty()) return {};
    const ExportUnits x{units};
    const QString crlf = QStringLiteral("\r\n");
    // The text starts with a byte order mark and uses CR LF line ends. The whole text is encoded
    // as UTF-8 at the end.
    QString text = QChar(0xFEFF) + headLine(s, x, lang) + crlf;
    const int n = s.StatCount > StatCapacity ? StatCapacity : s.StatCount;
    for (int i = 0; i < n; ++i)
        text += recordLine(s.type(), s.StatMess[size_t(i)], x) + crlf;
    return text.toUtf8();
}

bool SaveStatistik(const Statistics& s, const QString& path, const Units& units,
                   const Language* lang, QString& error) {
    error.clear();
    // An empty list writes nothing and reports success before any path check, even for an invalid
    // path.
    if (s.empty()) return true;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo fi(path);
    if (path.isEmpty()) {
        error = QStringLiteral("Cannot write the statistics: no file name given");
        return false;
    }
    // These checks give a specific message before any write is tried. The atomic writer's reason
    // covers only failures they do not catch.
    if (fi.isDir()) {
        error = QStringLiteral("Cannot write ") + shown + QStringLiteral(": it is a folder");
        return false;
    }
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists() || !dir.isDir()) {
        error =
            QStringLiteral("Cannot write ") + shown + QStringLiteral(": the folder ") +
            QDir::toNativeSeparators(fi.absolutePath()) +
            (dir.exists() ? QStringLiteral(" is not a folder") : QStringLiteral(" does not exist"));
        return false;
    }
    // The one atomic writer of the program; a link the operator chose is written through.
    const QByteArray bytes = statisticsText(s, units, lang);
    const FsResult r = writeFileAtomic(QFile::encodeName(path).toStdString(), bytes.constData(),
                                       size_t(bytes.size()), FinalLink::Follow);
    if (!r.ok) {
        error = QStringLiteral("Cannot write ") + shown + QStringLiteral(": ") +
                QString::fromStdString(r.reason);
        return false;
    }
    return true;
}

} // namespace taviron
