// The statistics tabs of the real window, driven offscreen: records collected from the LAMS
// and Plate analyses, the shared list seen from the other pages, the owner pictures, the class
// step, a page change and the export through an injected file chooser.

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

#include "app/type_icons.h"
#include "app/view_model.h"
#include "synth/synth_files.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/stat_tab.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

struct Window {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    Window() {
        app();
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    TFrmMain* operator->() { return w.get(); }
    std::array<StatTab*, 3> tabs() { return {w->MaskStat, w->PlateStat, w->StructStat}; }
    bool anyToggleDown() {
        for (StatTab* t : tabs())
            if (t->StatPlus->isChecked()) return true;
        return false;
    }
};

bool sameImage(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

TEST(Ui_Statistics, gridIsBuiltAsTheTabNeedsIt) {
    Window w;
    const QTableWidget* g = w->PlateStat->Grid;
    EXPECT_EQ(g->objectName(), QStringLiteral("PlateGrid"));
    EXPECT_EQ(g->rowCount(), 6);
    EXPECT_EQ(g->columnCount(), 3);
    EXPECT_EQ(g->columnWidth(2), 94);
    EXPECT_EQ(g->rowHeight(5), 18);
    EXPECT_EQ(g->font().pixelSize(), 12);
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w->MaskStat->OwnerImg->size(), QSize(48, 48));
    // The row-0 headings of an empty list, and hints from the language file.
    for (StatTab* t : w.tabs()) {
        EXPECT_EQ(t->cell(1, 0), w->lang.text(QStringLiteral("MEASRESULT"), 26));
        EXPECT_EQ(t->cell(0, 0), QString());
        EXPECT_FALSE(t->StatSave->toolTip().isEmpty());
    }
    for (const char* name : {"NewStatbtn", "StatPPlusbtn", "StatSDelbtn", "StatPDFbtn",
                             "StatPSavebtn", "StatStructImg", "StructGrid"})
        EXPECT_TRUE(w->findChild<QWidget*>(QString::fromLatin1(name))) << name;
}

TEST(Ui_Statistics, lamsCollectRemoveNewAndPageChange) {
    Window w;
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    w->Analyzepages->setCurrentIndex(TAB_LAMS);
    w->lams->AnalyzeMaskbtn->click();
    ASSERT_EQ(w->wb.MyMess.aType, MT_LAMSDOT);

    // Collect: the current result becomes the first record; every toggle shows the state.
    w->MaskStat->StatPlus->click();
    EXPECT_TRUE(w->stats.StatActive);
    for (StatTab* t : w.tabs())
        EXPECT_TRUE(t->StatPlus->isChecked());
    w->lams->AnalyzeMaskbtn->click();
    EXPECT_EQ(w->MaskStat->cell(0, 0), QStringLiteral("# 2"));
    EXPECT_EQ(w->MaskStat->cell(0, 1), w->lams->DotAreaCapMask->text());
    // Two analyses of the same image: the mean is the shown value, the deviation 0.
    EXPECT_EQ(w->MaskStat->cell(1, 1).trimmed(),
              w->lams->MaskDotAreaRes->text().remove(QLatin1Char('%')).trimmed());
    EXPECT_EQ(w->MaskStat->cell(2, 1), QStringLiteral("0.000"));
    EXPECT_TRUE(sameImage(w->MaskStat->ownerIcon(), messIcon(MT_LAMSDOT)));
    EXPECT_TRUE(sameImage(w->PlateStat->ownerIcon(), notOwnerIcon()));
    EXPECT_TRUE(sameImage(w->StructStat->ownerIcon(), notOwnerIcon()));
    EXPECT_EQ(w->PlateStat->cell(0, 0), QString());

    w->PlateStat->StatDel->click(); // the list is shared: any page's button removes
    EXPECT_EQ(w->MaskStat->cell(0, 0), QStringLiteral("# 1"));

    // Export through the chooser: the bytes of the model.
    const QString out = w.home.path() + QStringLiteral("/stat.txt");
    int asked = 0;
    w->statFileChooser = [&] {
        ++asked;
        return std::optional<QString>(out);
    };
    w->StructStat->StatSave->click();
    EXPECT_EQ(asked, 1);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), statisticsText(w->stats, w->wb.units, &w->lang));
    f.close();

    // New on the Plate tab empties the LAMS grid too; collecting stays on.
    w->PlateStat->NewStat->click();
    EXPECT_EQ(w->MaskStat->cell(0, 0), QString());
    EXPECT_EQ(w->MaskStat->cell(1, 1), QString());
    EXPECT_TRUE(w->MaskStat->ownerIcon().isNull());
    EXPECT_TRUE(w->stats.StatActive);
    // An empty list exports nothing and asks for no file.
    w->MaskStat->StatSave->click();
    EXPECT_EQ(asked, 1);

    // A page change releases the toggles and stops collecting.
    w->Analyzepages->setCurrentIndex(TAB_PLATE);
    EXPECT_FALSE(w->stats.StatActive);
    EXPECT_FALSE(w.anyToggleDown());
    w->Analyzepages->setCurrentIndex(TAB_LAMS);
    w->lams->AnalyzeMaskbtn->click();
    EXPECT_EQ(w->stats.StatCount, 0);
}

TEST(Ui_Statistics, plateAnalysesClassStepAndWrongPage) {
    Window w;
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path(), 30, 10.0, 1)));
    ASSERT_EQ(w->Analyzepages->currentIndex(), TAB_PLATE);
    w->Analyze1->trigger();
    ASSERT_EQ(w->wb.MyMess.aType, MT_PLATEDOT);

    // A plate result does not start a list from the LAMS tab.
    w->MaskStat->StatPlus->click();
    EXPECT_FALSE(w->stats.StatActive);
    EXPECT_FALSE(w.anyToggleDown());
    EXPECT_EQ(w->stats.StatCount, 0);

    w->PlateStat->StatPlus->click();
    ASSERT_EQ(w->stats.StatCount, 1);
    // Stepping the classes replaces the record of this result.
    w->plate->Alternativebtn->click();
    w->plate->Alternativebtn->click();
    EXPECT_EQ(w->stats.StatCount, 1);
    EXPECT_EQ(w->stats.StatMess[0], w->wb.MyMess);
    EXPECT_EQ(w->PlateStat->cell(0, 0), QStringLiteral("# 1"));

    w->plate->AnalyzePlateBtn->click();
    EXPECT_EQ(w->stats.StatCount, 2);
    w->plate->ManPlatebtn->click(); // the manual mode adds nothing
    EXPECT_EQ(w->stats.StatCount, 2);
    EXPECT_TRUE(sameImage(w->PlateStat->ownerIcon(), messIcon(MT_PLATEDOT)));
    EXPECT_TRUE(sameImage(w->MaskStat->ownerIcon(), notOwnerIcon()));

    // A failed export keeps the previous file and reports instead of writing.
    const QString folder = w.home.path() + QStringLiteral("/LANGUAGE");
    w->statFileChooser = [&] { return std::optional<QString>(folder); };
    w->PlateStat->StatSave->click();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A new language retitles the grid from the list.
    ASSERT_TRUE(w->lang.LoadLanguage(w.home.path(), QStringLiteral("German")).ok);
    w->SetLanguage();
    EXPECT_EQ(w->PlateStat->cell(1, 0), w->lang.text(QStringLiteral("MEASRESULT"), 26));
    EXPECT_EQ(w->PlateStat->cell(0, 1), w->plate->DotAreaCapPlate->text());
    EXPECT_EQ(w->PlateStat->cell(0, 0), QStringLiteral("# 2"));
}

TEST(Ui_Statistics, everyMeasuredLineDragIsCollected) {
    Window w;
    // Light lines 30 µm wide every 100 µm, one centred on column 640.
    synth::Scene scene;
    scene.kind = synth::PatternKind::Lines;
    scene.material = synth::lamsMaterial();
    scene.lines = {100.0, 30.0, 90.0, 0.0};
    scene.blurSigma = 0.8;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const QString fn = w.home.path() + QStringLiteral("/lines.TVN");
    ASSERT_TRUE(
        synth::writeTvn(synth::makeImage(scene, synth::Camera{}, ex, 0), fn.toStdString()).ok);
    ASSERT_TRUE(w->LoadImageFile(fn));
    w->Analyzepages->setCurrentIndex(TAB_LAMS);
    w->lams->LineBtn->click();
    const auto drag = [&](QPoint from, QPoint to) {
        w->AnalyseImageMouseDown(from, Qt::LeftButton, Qt::NoModifier);
        w->AnalyseImageMouseUp(to, Qt::LeftButton, Qt::NoModifier);
    };
    drag({636, 500}, {644, 503});
    ASSERT_GT(w->wb.MyMess.LineWidth, 0);
    w->MaskStat->StatPlus->click(); // the measured line is the first record
    drag({636, 600}, {644, 602});
    EXPECT_EQ(w->MaskStat->cell(0, 0), QStringLiteral("# 2"));
    EXPECT_EQ(w->MaskStat->cell(0, 1),
              w->findChild<QLabel*>(QStringLiteral("LineWidthLabel"))->text());
    // A drag that finds no line adds nothing (its record would repeat the last width).
    drag({636, 500}, {1279, 1023});
    drag({5, 5}, {6, 6});
    EXPECT_EQ(w->stats.StatCount, 2);
}

} // namespace
