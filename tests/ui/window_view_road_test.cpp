// The window's Load leaves the smoothing of the loaded planes to the display pipeline that
// follows, and runs that pipeline through a memo; what it shows must still be, byte for byte,
// what loading with smoothing and then running the pipeline afresh gives.

#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/value_text.h"
#include "app/view_model.h"
#include "app/view_pipeline.h"
#include "app/workbench_io.h"
#include "ui/main_window.h"
#include "ui/page_structure.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// The planes the window's old road showed: Load with smoothing, then the pipeline of the page.
void referenceRoad(const TFrmMain& w, int pageBefore, const QString& fn, Workbench& ref) {
    ref.page = pageBefore;
    ImageFileOptions io;
    io.homeDir = w.HomeDir.toStdString();
    io.serialNo = w.SerialNo.toStdString();
    io.structGamma = limitStructGamma(GetVal(w.structure->GammaEdit->text().toStdString()));
    ASSERT_TRUE(loadImageFile(ref, fn.toStdString(), io).ok);
    ref.page = pageOfTab(w.Analyzepages->currentIndex());
    DisplaySettings s;
    s.brPos = w.DisplayBrBar->value();
    s.gammaPos = w.DisplayGammaBar->value();
    s.sharp = w.SharpSpinEdit->value();
    s.structGamma = clampStructGamma(GetVal(w.structure->GammaEdit->text().toStdString()));
    RunDisplayPipeline(ref, s);
}

} // namespace

TEST(Ui_WindowViewRoad, loadShowsThePlanesOfTheFullRoad) {
    app();
    TempHome home;
    const QString mask = writeMaskTvn(home.path(), 12, 3.5, 0);
    const QString plate = writeMaskTvn(home.path(), 40, 11, 1);
    Plane photo(ImWidth, ImHeight);
    uint32_t seed = 7;
    for (size_t i = 0; i < photo.byteSize(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        photo.data()[i] = uint8_t(seed >> 24);
    }
    const QString picture = home.path() + QStringLiteral("/photo.PNG");
    ASSERT_TRUE(SaveBmpAsPNG(photo, picture.toStdString()).ok);

    struct Case {
        const char* name;
        int tab;
        QString file;
    };
    const Case cases[] = {
        {"mask on the LAMS page", TAB_LAMS, mask},
        {"plate container switches from LAMS to Plate", TAB_LAMS, plate},
        {"mask on the Film page", TAB_FILM, mask},
        {"mask on the Camera page (no display values)", TAB_CAMERA, mask},
        {"picture on the Calibration page (no display values)", TAB_CALIBRATION, picture},
        {"picture on the Structure page", TAB_STRUCTURE, picture},
    };
    TFrmMain w(home.path());
    ASSERT_TRUE(w.FirstActivation());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.Analyzepages->setCurrentIndex(c.tab);
        const int pageBefore = pageOfTab(w.Analyzepages->currentIndex());
        ASSERT_TRUE(w.LoadImageFile(c.file));
        auto ref = std::make_unique<Workbench>();
        referenceRoad(w, pageBefore, c.file, *ref);
        EXPECT_EQ(w.wb.page, ref->page);
        EXPECT_TRUE(w.wb.dbmp == ref->dbmp);
        EXPECT_TRUE(w.wb.rbmp == ref->rbmp);
        EXPECT_TRUE(w.wb.ibmp == ref->ibmp);
    }
}

TEST(Ui_WindowViewRoad, analyzeAfterLoadMatchesAFreshRefresh) {
    // F4 refreshes the view through the memo the Load filled; moving the brightness bar away and
    // back makes the memo compute again, so the second F4 runs on freshly computed planes.
    app();
    TempHome home;
    TFrmMain w(home.path());
    ASSERT_TRUE(w.FirstActivation());
    ASSERT_TRUE(w.LoadImageFile(writeMaskTvn(home.path(), 12, 3.5, 0)));
    w.Analyze1->trigger();
    const TMessung first = w.wb.MyMess;
    const Plane shown = w.wb.rbmp;
    EXPECT_GT(first.DotArea, 0);

    const int br = w.DisplayBrBar->value();
    w.DisplayBrBar->setValue(br == 0 ? 1 : 0);
    w.UpdateImage();
    w.DisplayBrBar->setValue(br);
    w.UpdateImage();
    w.Analyze1->trigger();
    EXPECT_TRUE(w.wb.MyMess == first);
    EXPECT_TRUE(w.wb.rbmp == shown);
}
