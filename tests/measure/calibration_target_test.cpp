// Calibration page: measuring rendered calibration targets, rescaling the image scale, deriving
// the edge weight, and the refusals that keep the scale as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/value_text.h"
#include "config/service_password.h"
#include "mask_test_util.h"
#include "measure/calibration.h"
#include "measure/mask_measure.h"

namespace taviron {
namespace {

// The scale the workbench holds before calibration. Targets are rendered at other true scales, and
// calibration has to move from this value to theirs.
constexpr double ProgramScale = 43000;

struct Target {
    testing::RenderedImage img;
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    CalibrationState state;
    NullProgress sink;
    // Valid only after renderAndLoad has filled img.
    Workbench& wb() { return *img.wb; }
};

// A target rendered at the true scale and loaded into a workbench whose scale is the program's.
std::unique_ptr<Target> loadTarget(const synth::Scene& scene, double noise = 1.0) {
    // The image is rendered at the scene's true scale. The workbench scale is then overwritten
    // with ProgramScale, and that difference is what calibration must measure.
    auto t = std::make_unique<Target>();
    t->img = testing::renderAndLoad(scene, 3, noise);
    t->wb().units.PixelperInch = ProgramScale;
    t->state.unlocked = true;
    t->state.ScreenEdit = "50";
    return t;
}

// Ruling in lines per centimetre and dot area in percent; the defaults are 50 and 9.5.
synth::Scene target(double truePpi, double ruling = 50, double area = 9.5) {
    synth::Scene s = synth::calibrationTarget(ruling, area);
    s.PixelperInch = truePpi;
    return s;
}

// Parses the label text, so the value the operator reads is what gets checked.
double shownDotArea(const Workbench& wb) {
    return GetVal(wb.labels.text("CalDotArea"));
}

struct ScaleCase {
    const char* name;
    double truePpi;
    int dust = 0;
    int missing = 0;
    double noise = 1.0;
    // Relative tolerance in percent: 0.2 at 41500 allows ±83 pixels per inch.
    double tolPercent = 0.2;
};

class Calibration_Scale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Calibration_Scale, derivesTheTrueScaleFromTheTarget) {
    const ScaleCase c = GetParam();
    synth::Scene s = target(c.truePpi);
    s.dust = c.dust;
    s.screen.missingDots = c.missing;
    s.seed = 11;
    auto t = loadTarget(s, c.noise);
    // Measuring the target must succeed first; it switches the measurement type to MT_CALDOT and
    // fills the shown dot area.
    ASSERT_TRUE(CalTargetbtnClick(t->wb(), *t->ctx, t->state, true, nullptr, t->sink).ok);
    EXPECT_EQ(t->wb().MESSTYPE, MT_CALDOT);
    EXPECT_EQ(t->wb().MyMess.aType, MT_CALDOT);
    EXPECT_NEAR(shownDotArea(t->wb()), 9.5, 1.0);
    EXPECT_NEAR(t->wb().MyMess.DotArea, 9.5, 1.0);

    const CalOutcome o = CalibbtnClick(t->wb(), *t->ctx, t->state);
    ASSERT_TRUE(o.ok) << o.reason;
    const double ppi = t->wb().units.PixelperInch;
    // For the noisy large case, 44500 · 0.5 / 100 = ±222.5 pixels per inch.
    EXPECT_NEAR(ppi, c.truePpi, c.truePpi * c.tolPercent / 100);
    // The label shows the new scale with two decimals, as SetVal formats it.
    EXPECT_EQ(t->wb().labels.text("PPIValLabel"), SetVal(2, ppi));
    // The ruling shown afterwards is the target's, up to the rounding of the shown value.
    EXPECT_NEAR(GetVal(t->wb().labels.text("CalLCMREs")), 50.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Targets, Calibration_Scale,
                         ::testing::Values(ScaleCase{"small", 41500}, ScaleCase{"program", 43000},
                                           ScaleCase{"large", 44500},
                                           ScaleCase{"dustNoiseMissing", 41500, 3, 3, 3.0, 0.5},
                                           ScaleCase{"dustNoiseMissingLarge", 44500, 3, 3, 3.0,
                                                     0.5}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Calibration, partExampleRescalesByTheShownRuling) {
    // A shown ruling of 49.50 L/cm with 43000 pixels per inch and a 50 L/cm target.
    Workbench wb;
    // The raw pointer is kept to wire the fields by hand, and owner frees it.
    AnalysisContext* ctx = new AnalysisContext;
    std::unique_ptr<AnalysisContext> owner(ctx);
    CalibrationState st;
    st.unlocked = true;
    st.ScreenEdit = "50";
    TSortedDotList cls;
    // 430000 / 1257.3 ≈ 342.0 pixels per screen period, which is what 49.5 L/cm looks like at
    // 43000 pixels per inch.
    cls.distance = 43000 * 10 / (49.5 * 25.4);
    ctx->ActAlternative = &cls;
    // The state records which class, result generation and scale the measurement belongs to, so
    // CalibbtnClick accepts this hand-made measurement as current.
    st.targetClass = &cls;
    st.targetGeneration = ctx->ResultGeneration;
    st.targetScale = wb.units.PixelperInch;
    wb.labels.set("CalLCMREs", "49.50");
    ASSERT_TRUE(CalibbtnClick(wb, *ctx, st).ok);
    // New scale = old scale · target ruling / shown ruling: 43000 · 50 / 49.5 = 43434.34.
    EXPECT_EQ(wb.labels.text("PPIValLabel"), "43434.34");
    EXPECT_NEAR(wb.units.PixelperInch, 50 * 43000 / 49.5, 1e-9);
}

TEST(Calibration, invertedTargetShowsTheDarkShare) {
    synth::Scene s = target(43000, 50, 90.5);
    s.screen.elements = synth::Elements::Holes;
    auto t = loadTarget(s);
    ASSERT_TRUE(CalTargetbtnClick(t->wb(), *t->ctx, t->state, true, nullptr, t->sink).ok);
    ASSERT_NE(t->ctx->ActAlternative, nullptr);
    // Holes make the dark area the background, and the shown 90.5 % is the dark share.
    EXPECT_FALSE(t->ctx->ActAlternative->isBlack);
    EXPECT_NEAR(shownDotArea(t->wb()), 90.5, 1.0);
    ASSERT_TRUE(CalibbtnClick(t->wb(), *t->ctx, t->state).ok);
    EXPECT_NEAR(t->wb().units.PixelperInch, 43000, 43000 * 0.002);
}

TEST(Calibration, refusesWithoutAnImage) {
    Workbench wb;
    auto ctx = std::make_unique<AnalysisContext>();
    CalibrationState st;
    NullProgress sink;
    const CalOutcome o = CalTargetbtnClick(wb, *ctx, st, false, nullptr, sink);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.reason.empty());
    // The generation counter staying at 0 shows no analysis result was produced.
    EXPECT_EQ(ctx->ResultGeneration, 0u);
}

// --- refusals: the scale and its label stay as they were

enum class Between { Nothing, MaskAnalysis, ForeignScale, Locked };

struct RefusalCase {
    const char* name;
    synth::Scene scene;
    const char* reason; // part of the reason the operator reads
    const char* screen = "50";
    // Step run between measuring and calibrating, to make the measurement stale or the state
    // locked.
    Between between = Between::Nothing;
    double noise = 1.0;
};

// Film material with no pattern, so no screen can be found.
synth::Scene blank() {
    synth::Scene s;
    s.kind = synth::PatternKind::Blank;
    s.material = synth::filmMaterial();
    return s;
}

synth::Scene oneBlob() {
    // A 2 L/cm screen: one dot of about 1.4 mm fills the middle of the image.
    synth::Scene s = target(43000, 2, 9.5);
    return s;
}

// Substrings searched for in the refusal reason.
const char* const NoScreen = "No screen was found";
const char* const BadRuling = "no positive number";
const char* const Stale = "Measure the calibration target first";

class Calibration_Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Calibration_Refused, keepsTheScale) {
    const RefusalCase c = GetParam();
    auto t = loadTarget(c.scene, c.noise);
    t->state.ScreenEdit = c.screen;
    ASSERT_TRUE(CalTargetbtnClick(t->wb(), *t->ctx, t->state, true, nullptr, t->sink).ok);
    // The label is set to a known text so it can be compared unchanged after the refusal.
    t->wb().labels.set("PPIValLabel", SetVal(2, ProgramScale));
    switch (c.between) {
    case Between::Nothing:
        break;
    case Between::MaskAnalysis: {
        MaskParams p;
        MaskView v;
        AnalyzeMaskbtnClick(t->wb(), *t->ctx, p, v, t->sink);
        break;
    }
    case Between::ForeignScale:
        // The scale now differs from the one recorded when the target was measured.
        t->wb().units.PixelperInch = 43100; // a container of another device was loaded
        break;
    case Between::Locked:
        t->state.unlocked = false;
        break;
    }
    const double before = t->wb().units.PixelperInch;
    const std::string shown = t->wb().labels.text("PPIValLabel");
    const CalOutcome o = CalibbtnClick(t->wb(), *t->ctx, t->state);
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.reason.find(c.reason), std::string::npos) << o.reason;
    EXPECT_EQ(t->wb().units.PixelperInch, before);
    EXPECT_EQ(t->wb().labels.text("PPIValLabel"), shown);
}

// Empty, non-numeric, zero and negative ruling texts all give the BadRuling reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, Calibration_Refused,
    ::testing::Values(
        RefusalCase{"blankFilm", blank(), NoScreen}, RefusalCase{"oneBlob", oneBlob(), NoScreen},
        RefusalCase{"noise", blank(), NoScreen, "50", Between::Nothing, 20.0},
        RefusalCase{"ruling180", target(43000, 180, 30), "period of the target is 94"},
        RefusalCase{"ruling28", target(43000, 28, 9.5), NoScreen},
        RefusalCase{"emptyRuling", target(41500), BadRuling, ""},
        RefusalCase{"textRuling", target(41500), BadRuling, "abc"},
        RefusalCase{"zeroRuling", target(41500), BadRuling, "0"},
        RefusalCase{"negativeRuling", target(41500), BadRuling, "-50"},
        RefusalCase{"maskAnalysisBetween", target(41500), Stale, "50", Between::MaskAnalysis},
        RefusalCase{"foreignContainerBetween", target(41500), Stale, "50", Between::ForeignScale},
        RefusalCase{"locked", target(41500), "password", "50", Between::Locked}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Calibration, aSecondCalibrationActsOnTheCalibratedScale) {
    auto t = loadTarget(target(41500));
    ASSERT_TRUE(CalTargetbtnClick(t->wb(), *t->ctx, t->state, true, nullptr, t->sink).ok);
    ASSERT_TRUE(CalibbtnClick(t->wb(), *t->ctx, t->state).ok);
    // The second click starts from the calibrated scale. Its shown ruling already matches the
    // target, so the factor is close to 1: within 2e-4, that is about ±8 at 41500.
    const double once = t->wb().units.PixelperInch;
    // Again on the same measurement: the shown ruling now equals the target's.
    ASSERT_TRUE(CalibbtnClick(t->wb(), *t->ctx, t->state).ok);
    EXPECT_NEAR(t->wb().units.PixelperInch, once, once * 2e-4);
}

// --- password

TEST(Calibration, passwordUnlocksOnlyWithTheStoredDigest) {
    // A default Config holds a stored digest; only the exact-case password matches it. Empty input
    // and a cancelled dialog (nullopt) are refused. The state follows each attempt, so a failed
    // one leaves the page locked.
    Config cfg;
    CalibrationState st;
    struct {
        std::optional<QString> typed;
        bool unlocked;
    } const cases[] = {{QStringLiteral("Qm7Zupo"), true},
                       {QStringLiteral("qm7zupo"), false},
                       {QStringLiteral("QM7ZUPO"), false},
                       {QString(), false},
                       {std::nullopt, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(UnlockCalibration(st, c.typed, cfg), c.unlocked)
            << c.typed.value_or("cancel").toStdString();
        EXPECT_EQ(st.unlocked, c.unlocked);
    }
    // After the digest is replaced, only the new password unlocks and the old one is refused.
    cfg.CALPASSWORD = passwordDigest(u"new secret");
    EXPECT_TRUE(UnlockCalibration(st, QStringLiteral("new secret"), cfg));
    EXPECT_FALSE(UnlockCalibration(st, QStringLiteral("Qm7Zupo"), cfg));
}

TEST(Calibration, openFillsTheEditsFromTheConfiguration) {
    Workbench wb;
    wb.units.PixelperInch = 42123.456;
    CalibrationState st;
    st.unlocked = true;
    Config cfg;
    cfg.REFLCM = QStringLiteral("48.0");
    cfg.REFDOT = QStringLiteral("10.5");
    // The edits get the configuration texts as they are, the serial comes from the argument, and
    // the page is locked again. The scale is shown rounded to two decimals: 42123.456 becomes
    // "42123.46".
    OpenCalibration(wb, st, cfg, QStringLiteral("00042"));
    EXPECT_EQ(st.SerialEdit, "00042");
    EXPECT_EQ(st.ScreenEdit, "48.0");
    EXPECT_EQ(st.CalDotAreaEdit, "10.5");
    EXPECT_FALSE(st.unlocked);
    EXPECT_EQ(wb.labels.text("PPIValLabel"), "42123.46");
}

// --- edge weight

TEST(Calibration, edgeWeightSolvesTheNominalArea) {
    // The weight w solves (area + w · edge) / d² = share. For example (900 + 1 · 100) / 100² = 0.1
    // gives w = 1. Here 0 and 4 are accepted and a negative or 9 are refused; zero edge pixels or
    // a zero period give no weight.
    struct {
        double area, edge, d, share;
        std::optional<double> w;
    } const cases[] = {
        {900, 100, 100, 0.1, 1.0},            // (900 + 100) / 100² = 10 %
        {1000, 100, 100, 0.1, 0.0},           // already right
        {500, 100, 100, 0.09, 4.0},           // upper end
        {1000, 100, 100, 0.05, std::nullopt}, // would be negative
        {100, 100, 100, 0.1, std::nullopt},   // would be 9
        {900, 0, 100, 0.1, std::nullopt},     // no edge pixels
        {900, 100, 0, 0.1, std::nullopt},     // no period
    };
    for (const auto& c : cases) {
        const std::optional<double> w = edgeWeightFor(c.area, c.edge, c.d, c.share);
        ASSERT_EQ(w.has_value(), c.w.has_value()) << c.area << " " << c.share;
        if (w) {
            EXPECT_NEAR(*w, *c.w, 1e-12);
        }
    }
}

// The weight derived from a target makes the mask analysis of screens rendered with the same
// optics read their dot area.
class Calibration_EdgeWeight : public ::testing::TestWithParam<double> {};

TEST_P(Calibration_EdgeWeight, makesMaskScreensReadTheirDotArea) {
    const double blur = GetParam();
    synth::Scene s = target(43000);
    s.blurSigma = blur;
    // The target is blurred like the screens below, so the derived weight matches their optics.
    auto t = loadTarget(s);
    t->state.CalDotAreaEdit = "9.5";
    ASSERT_TRUE(CalTargetbtnClick(t->wb(), *t->ctx, t->state, true, nullptr, t->sink).ok);
    const CalOutcome o = CalEdgebtnClick(t->wb(), *t->ctx, t->state);
    ASSERT_TRUE(o.ok) << o.reason;
    ASSERT_TRUE(t->state.EdgeWeight);
    const double w = *t->state.EdgeWeight;
    EXPECT_EQ(t->wb().values.ADDEDGE, w);
    // The weight becomes ADDEDGE at once and is shown with three decimals.
    EXPECT_EQ(t->wb().labels.text("CalEdgeLabel"), SetVal(3, w));

    // At 50 % the mask procedure reads the dots 0.3 to 0.5 points small whatever the weight
    // (a weight of 1 moves that reading by only about one point), so it gets a wider margin.
    const std::pair<double, double> screens[] = {{10.0, 0.3}, {50.0, 0.6}, {90.0, 0.3}};
    for (const auto& [area, tol] : screens) {
        testing::RenderedImage img =
            testing::renderAndLoad(testing::lamsScreen(60, 15, area, blur));
        // Each renderAndLoad builds its own workbench, so the derived weight must be set on it
        // before the mask analysis.
        img.wb->values.ADDEDGE = w;
        auto ctx = std::make_unique<AnalysisContext>();
        MaskParams p;
        MaskView v;
        NullProgress sink;
        AnalyzeMaskbtnClick(*img.wb, *ctx, p, v, sink);
        EXPECT_NEAR(img.wb->MyMess.DotArea, img.truth.dotArea, tol)
            << "area " << area << " blur " << blur << " weight " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Optics, Calibration_EdgeWeight, ::testing::Values(0.8, 1.6));

TEST(Calibration, edgeWeightRefusals) {
    auto t = loadTarget(target(43000));
    t->state.CalDotAreaEdit = "abc";
    // With no target measured yet, the click is refused before the nominal text matters.
    EXPECT_FALSE(CalEdgebtnClick(t->wb(), *t->ctx, t->state).ok); // nothing measured
    ASSERT_TRUE(CalTargetbtnClick(t->wb(), *t->ctx, t->state, true, nullptr, t->sink).ok);
    const double before = t->wb().values.ADDEDGE;
    // Unparsable, empty, 0, 100, negative and 60 nominal areas are refused. ADDEDGE keeps its
    // value and no weight is stored.
    for (const char* nominal : {"abc", "", "0", "100", "-5", "60"}) {
        t->state.CalDotAreaEdit = nominal;
        const CalOutcome o = CalEdgebtnClick(t->wb(), *t->ctx, t->state);
        EXPECT_FALSE(o.ok) << nominal;
        EXPECT_FALSE(o.reason.empty());
        EXPECT_EQ(t->wb().values.ADDEDGE, before);
        EXPECT_FALSE(t->state.EdgeWeight);
    }
    t->state.CalDotAreaEdit = "9.5";
    // A valid nominal area is still refused while the page is locked.
    t->state.unlocked = false;
    EXPECT_FALSE(CalEdgebtnClick(t->wb(), *t->ctx, t->state).ok);
}

} // namespace
} // namespace taviron
