// The Structure page of the real window, driven offscreen: rendered images are loaded through
// the Load operation and the page's buttons run the pattern analysis, the line structure and
// the multibeam stripes; the reference image goes into the program folder and comes back at the
// next start.

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <memory>

#include "app/result_labels.h"
#include "synth/synth_files.h"
#include "ui/main_window.h"
#include "ui/page_structure.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Test fixture: a temporary program folder, a window started on it, and the truth of the last
// rendered image. home is declared before w, so the window is destroyed before the temporary
// folder is removed.
struct StructureWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    // Filled by load and overwritten by each later call; tests compare measured values with it.
    synth::Truth truth;

    StructureWindow() {
        app();
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    // Renders one exposure (no series, ideal noise 1.0) for the Structure page, writes it to
    // sample.TVN in the program folder and opens it through the window; each call replaces both
    // the file and truth. Failures are recorded with EXPECT, so the test goes on after them.
    void load(const synth::Scene& scene) {
        synth::Exposure ex;
        ex.series = false;
        ex.idealNoise = 1.0;
        const synth::SynthImage img = synth::makeImage(scene, synth::Camera{}, ex, PG_STRUCTURE);
        truth = img.truth;
        const QString fn = home.path() + QStringLiteral("/sample.TVN");
        EXPECT_TRUE(synth::writeTvn(img, fn.toStdString()).ok);
        EXPECT_TRUE(w->LoadImageFile(fn));
    }
    QString text(const char* label) const {
        return w->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    // isVisibleTo asks whether the widget would be visible if the window were shown, so panels can
    // be checked offscreen without showing the window.
    bool shown(const QWidget* p) const { return p->isVisibleTo(w.get()); }
    // The result line built from the labels the window shows.
    std::string windowResultLine() const {
        ResultLabels labels;
        // A field may name several labels joined by '+': for "A+B" the first pass takes A and
        // leaves "B", the second finds no '+' and takes B, then the field is empty. Labels the
        // window lacks are skipped, so the line is built only from what the window shows, and
        // tests compare it with the line built from the model.
        for (std::string_view field : resultLineFields(w->wb.MESSTYPE))
            while (!field.empty()) {
                const size_t plus = field.find('+');
                const std::string name(field.substr(0, plus));
                if (auto* l = w->findChild<QLabel*>(QString::fromStdString(name)))
                    labels.set(name, l->text().toStdString());
                field =
                    plus == std::string_view::npos ? std::string_view{} : field.substr(plus + 1);
            }
        return GetMessString(w->wb.MESSTYPE, labels);
    }
    TFrmMain* operator->() { return w.get(); }
};

// One plate scene serves every test; kind picks which pattern is rendered. The line value 40 is
// the period lineStructure expects, and the stripe width 480 is what the multibeam result label
// must end with.
synth::Scene plate(synth::PatternKind kind) {
    synth::Scene s;
    s.kind = kind;
    s.material = synth::plateMaterial();
    s.cells = {17.73, 45, 10, synth::DotShape::Square, false};
    s.lines = {40, 12, 30, 0};
    s.multibeam.stripeWidthUm = 480;
    s.multibeam.stripePeriodUm = 5000;
    s.blurSigma = 1.0;
    return s;
}

} // namespace

TEST(Ui_Structure, pageControls) {
    StructureWindow w;
    StructurePage* p = w->structure;
    EXPECT_TRUE(p->AreaRBPlate->isChecked());
    EXPECT_FALSE(p->LocalDensbtn->isVisibleTo(w.w.get()));
    EXPECT_NE(w->findChild<QLabel*>(QStringLiteral("DotAreaCapStruct")), nullptr);
    // Without an image the buttons do nothing.
    p->AnalyzeStructurebtn->click();
    p->StructureStreifen->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_NONE);
}

TEST(Ui_Structure, patternAnalysis) {
    StructureWindow w;
    w.load(plate(synth::PatternKind::MicroCells));
    // Cleared first, so the 564 checked below can only come from the analysis.
    w->structure->WSILcmPlate->setText(QString());
    w->structure->AnalyzeStructurebtn->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_PLATEWSIAREA);
    EXPECT_EQ(w->structure->WSILcmPlate->text(), QStringLiteral("564"));
    EXPECT_TRUE(w.text("SStructAreaREs").endsWith(QLatin1Char('%')));
    // The tolerance is 1.5 percentage points around the dark share the renderer reports.
    EXPECT_NEAR(w->wb.MyMess.DotArea, w.truth.darkShare, 1.5);
    EXPECT_TRUE(w.shown(w->structure->PlateStructAreaPanel));
    EXPECT_TRUE(w.shown(w->structure->StructLCMPanel));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
}

TEST(Ui_Structure, lineStructure) {
    StructureWindow w;
    w.load(plate(synth::PatternKind::Lines));
    w->structure->StructAutoLine->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_PLATEMG);
    EXPECT_TRUE(w.shown(w->structure->PlateLineStructPanel));
    EXPECT_TRUE(w.text("PeriodePlate").contains(QStringLiteral(" - ")));
    // Within 3 percent of 40, that is 40 ± 1.2.
    EXPECT_NEAR(w->wb.MyMess.Periode1, 40, 0.03 * 40);
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
}

TEST(Ui_Structure, multibeamStripesAndTheirPictures) {
    StructureWindow w;
    w.load(plate(synth::PatternKind::Multibeam));
    w->structure->StructureStreifen->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_PLATEWSI);
    // The accepted range runs from stripeDarkShare − 5 up to stripeDarkShare.
    EXPECT_NEAR(w->wb.MyMess.DotArea, w.truth.stripeDarkShare - 2.5, 2.5);
    EXPECT_TRUE(w.shown(w->structure->PlateStructPanel));
    EXPECT_FALSE(w.shown(w->structure->PlateStructAreaPanel));
    const int width = w->structure->StripImage->image().width();
    EXPECT_GE(width, 212);
    EXPECT_LE(width, 299);
    EXPECT_EQ(w->structure->PlateStructHist->image().size(), QSize(105, 147));
    EXPECT_TRUE(w.text("StructResLabel").endsWith(QStringLiteral(" 480µm")));
    EXPECT_TRUE(QFileInfo::exists(w.home.path() + QStringLiteral("/STRUCTIMG.bmp")));
    EXPECT_TRUE(QFileInfo::exists(w.home.path() + QStringLiteral("/SOBEL.bmp")));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
}

TEST(Ui_Structure, referenceImageKeptForTheNextStart) {
    StructureWindow w;
    const QImage empty = w->structure->StructRefImg->image();
    w.load(plate(synth::PatternKind::MicroCells));
    w->structure->SaveRefImg->click();
    EXPECT_TRUE(
        QFileInfo::exists(w.home.path() + QStringLiteral("/TAVIRONStructureReference.bmp")));
    const QImage saved = w->structure->StructRefImg->image();
    EXPECT_FALSE(saved.isNull());
    EXPECT_NE(saved, empty);
    // The next start shows it again.
    TFrmMain again(w.home.path());
    ASSERT_TRUE(again.FirstActivation());
    EXPECT_EQ(again.structure->StructRefImg->image(), saved);
}
