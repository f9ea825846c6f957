// The report of the FILM, Structure and calibration pages prints what the window shows: after
// every procedure the panels the workbench names are exactly the panels the window shows, and
// the value table of the report holds exactly their rows. The distance measured with the ruler
// is drawn into the report's picture as the view draws it.

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/view_model.h"
#include "reports/measurement_report.h"
#include "reports/report_canvas.h"
#include "reports/workbench_report.h"
#include "synth/synth_files.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_film.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/ui_builders.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

using Names = std::set<std::string, std::less<>>;
using Rows = std::vector<std::pair<QString, QString>>; // caption, value (+ " " + unit)

struct PageWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    explicit PageWindow(const QByteArray& ini = {}) {
        app();
        if (!ini.isEmpty()) home.writeFile(QStringLiteral("TAVIRON.INI"), ini);
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    void load(const synth::Scene& scene, int page) {
        synth::Exposure ex;
        ex.series = false;
        ex.idealNoise = 1.0;
        const synth::SynthImage img = synth::makeImage(scene, synth::Camera{}, ex, page);
        const QString fn = home.path() + QStringLiteral("/sample.TVN");
        ASSERT_TRUE(synth::writeTvn(img, fn.toStdString()).ok);
        ASSERT_TRUE(w->LoadImageFile(fn));
    }
    TFrmMain* operator->() { return w.get(); }

    // The page panels the window shows (the flag the widget carries; the page may be another
    // tab than the current one).
    Names visiblePanels() const {
        Names v;
        for (const char* n : pagePanelNames()) {
            const auto* p = w->findChild<QWidget*>(QString::fromLatin1(n));
            if (p && !p->isHidden()) v.insert(n);
        }
        return v;
    }
    // Caption and value texts of the rows of the shown panels among `panels`, read from the
    // widgets.
    Rows shownRows(std::initializer_list<const char*> panels) const {
        Rows rows;
        for (const char* n : panels) {
            const auto* p = w->findChild<ResultPanel*>(QString::fromLatin1(n));
            if (!p || p->isHidden()) continue;
            QGridLayout* g = p->grid();
            for (int r = 0; r < g->rowCount(); ++r) {
                const auto label = [&](int col) -> QLabel* {
                    QLayoutItem* it = g->itemAtPosition(r, col);
                    return it ? qobject_cast<QLabel*>(it->widget()) : nullptr;
                };
                if (!label(0) || !label(1)) continue;
                QString value = label(1)->text();
                if (QLabel* unit = label(2)) value += QLatin1Char(' ') + unit->text();
                rows.emplace_back(label(0)->text(), value);
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// The rows the report's value table prints: caption at x, value at x + 2 dx on one baseline.
Rows reportRows(const MeasurementReport& r) {
    RecordingCanvas c;
    CopyPageData(c, r, 200, 12, 24, 100);
    std::map<double, std::pair<QString, QString>> byLine;
    for (const RecordingCanvas::Call& t : c.ofKind(RecordingCanvas::Op::Text)) {
        if (t.rect.x() == 24) byLine[t.rect.y()].first = t.text;
        if (t.rect.x() == 224) byLine[t.rect.y()].second = t.text;
    }
    Rows rows;
    for (const auto& [y, row] : byLine)
        rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

synth::Scene filmScreen() {
    synth::Scene s;
    s.kind = synth::PatternKind::Screen;
    s.material = synth::filmMaterial();
    s.screen.rulingLcm = 60;
    s.screen.angleDeg = 15;
    s.screen.dotArea = 30;
    s.blurSigma = 1.0;
    return s;
}

synth::Scene structurePlate(synth::PatternKind kind) {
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

struct Step {
    const char* name;
    std::function<void(TFrmMain&)> run;
    Names expected; // the panels the page shows afterwards (empty: none)
};

void checkSteps(PageWindow& pw, const std::vector<Step>& steps,
                std::initializer_list<const char*> reportPanels) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run(*pw.w);
        EXPECT_EQ(pw->wb.panels.shown, s.expected);
        EXPECT_EQ(pw.visiblePanels(), pw->wb.panels.shown);
        const Rows shown = pw.shownRows(reportPanels);
        EXPECT_EQ(reportRows(pw->pageReport()), shown);
        EXPECT_FALSE(shown.empty());
    }
}

} // namespace

TEST(Ui_PageReport, filmProceduresPanelsAndReportRows) {
    PageWindow pw;
    pw.load(filmScreen(), PG_FILM);
    pw->Analyzepages->setCurrentIndex(TAB_FILM);
    pw->rulingQuery = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("61"));
    };
    const Names dots{"FilmDotAreaPanel", "FilmDotDetailsPanel"};
    FilmPage* f = pw->film;
    checkSteps(pw,
               {
                   {"Analyze", [f](TFrmMain&) { f->AnalyzeFilmbtn->click(); }, dots},
                   {"Mini dots", [f](TFrmMain&) { f->AnalyseKFilmbtn->click(); }, dots},
                   {"Cluster", [f](TFrmMain&) { f->KFilmClusterbtn->click(); }, dots},
                   {"Alternative", [f](TFrmMain&) { f->FilmAlternative->click(); }, dots},
                   {"Fix", [f](TFrmMain&) { f->FixFScreenbtn->click(); }, dots},
                   {"Manual on", [f](TFrmMain&) { f->ManFilmbtn->click(); }, dots},
                   {"Manual off", [f](TFrmMain&) { f->ManFilmbtn->click(); }, dots},
                   {"Line mode",
                    [f](TFrmMain&) { f->FilmLinebtn->click(); },
                    {"FilmDotDetailsPanel", "FilmLineWidthPanel"}},
               },
               {"FilmDotAreaPanel", "FilmLineWidthPanel"});
}

TEST(Ui_PageReport, burlAnalysisShowsThePlatePanel) {
    PageWindow pw;
    pw.load(filmScreen(), PG_PLATE);
    pw->Analyzepages->setCurrentIndex(TAB_PLATE);
    PlatePage* p = pw->plate;
    checkSteps(pw, {{"Burls", [p](TFrmMain&) { p->KodakDotbtn->click(); }, {"PDotAreaPanel"}}},
               {"PDotAreaPanel", "PLinePanel"});
    EXPECT_EQ(pw->wb.MESSTYPE, MT_NXBURL);
}

TEST(Ui_PageReport, structureProceduresPanelsAndReportRows) {
    PageWindow pw;
    pw.load(structurePlate(synth::PatternKind::MicroCells), PG_STRUCTURE);
    pw->Analyzepages->setCurrentIndex(TAB_STRUCTURE);
    StructurePage* s = pw->structure;
    const auto structurePanels = {"PlateStructPanel", "PlateStructAreaPanel", "StructLCMPanel",
                                  "PlateLineStructPanel"};
    checkSteps(
        pw,
        {
            {"Pattern analysis",
             [s](TFrmMain&) { s->AnalyzeStructurebtn->click(); },
             {"PlateStructAreaPanel", "StructLCMPanel"}},
            {"Line structure",
             [s](TFrmMain&) { s->StructAutoLine->click(); },
             {"PlateLineStructPanel", "PlateStructAreaPanel"}},
            {"Stripes", [s](TFrmMain&) { s->StructureStreifen->click(); }, {"PlateStructPanel"}},
            {"Pattern analysis again",
             [s](TFrmMain&) { s->AnalyzeStructurebtn->click(); },
             {"PlateStructAreaPanel", "StructLCMPanel"}},
        },
        structurePanels);
}

TEST(Ui_PageReport, calibrationTargetHidesTheResultPanels) {
    PageWindow pw("[TAVIRON]\nCALON=70958\n");
    pw.load(filmScreen(), PG_FILM);
    pw->Analyzepages->setCurrentIndex(TAB_FILM);
    pw->film->AnalyzeFilmbtn->click();
    ASSERT_FALSE(pw.visiblePanels().empty());
    pw->CalTargetbtnClick();
    EXPECT_EQ(pw->wb.MESSTYPE, MT_CALDOT);
    // Only the film's empty detail panel, which no emptying hides, stays.
    EXPECT_EQ(pw->wb.panels.shown, Names{"FilmDotDetailsPanel"});
    EXPECT_EQ(pw.visiblePanels(), pw->wb.panels.shown);
    // The film report made now would print no rows, as the page shows none.
    pw->Analyzepages->setCurrentIndex(TAB_FILM);
    EXPECT_TRUE(reportRows(pw->pageReport()).empty());
}

// --- the distance ruler in the report's picture -------------------------------------------------

namespace {

bool isAqua(QRgb p) {
    return qRed(p) < 60 && qGreen(p) > 200 && qBlue(p) > 200;
}
// Pixels that differ between two pictures of one size, inside or outside a box.
int differing(const QImage& a, const QImage& b, QRect box, bool inside) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (box.contains(x, y) == inside && a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

const QImage* reportImage(const RecordingCanvas& c) {
    for (const RecordingCanvas::Call& call : c.calls())
        if (call.op == RecordingCanvas::Op::Image && call.rect == QRectF(80, 180, 450, 360))
            return &call.image;
    return nullptr;
}

} // namespace

TEST(Ui_PageReport, distanceRulerIsDrawnIntoTheReportPicture) {
    PageWindow pw;
    TFrmMain& w = *pw.w;
    ASSERT_TRUE(w.LoadImageFile(writeMaskTvn(pw.home.path())));
    w.Analyzepages->setCurrentIndex(TAB_LAMS);
    w.AnalyzeMaskbtnClick();
    ASSERT_EQ(w.wb.MESSTYPE, MT_LAMSDOT);
    const QImage before = reportPicture(w.wb);

    // At 1:1 the report's picture is the view's picture, ruler and text included.
    w.AnalyseImageMouseDown({100, 301}, Qt::LeftButton, Qt::NoModifier);
    w.AnalyseImageMouseUp({400, 301}, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(w.wb.rulers.size(), 1u);
    EXPECT_EQ(QString::fromStdString(w.wb.rulers[0].text), w.status(0));
    RecordingCanvas c;
    drawMeasurementReport(c, QStringLiteral("DejaVu Sans"), w.pageReport());
    const QImage* pic = reportImage(c);
    ASSERT_NE(pic, nullptr);
    const QImage shown = pic->convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, w.AnalyseImage->image().convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(isAqua(shown.pixel(150, 301)));
    EXPECT_TRUE(isAqua(shown.pixel(380, 301)));
    // Only the line and the length text at its midpoint (250, 301) were added.
    EXPECT_EQ(differing(shown, before, QRect(100, 280, 301, 42), false), 0);
    EXPECT_GT(differing(shown, before, QRect(200, 280, 100, 42), true), 150);

    // Drawn at zoom 2 the ruler stands at its image points in the 1:1 picture.
    w.ZoombtnClick();
    ASSERT_EQ(w.ZoomOn, 2);
    EXPECT_TRUE(w.wb.rulers.empty()); // the redrawn view holds no ruler any more
    w.AnalyseImageMouseDown({1000, 1400}, Qt::LeftButton, Qt::NoModifier);
    w.AnalyseImageMouseUp({1000, 1800}, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(w.wb.rulers.size(), 1u);
    const QImage zoomed = reportPicture(w.wb);
    EXPECT_TRUE(isAqua(zoomed.pixel(500, 720)));
    EXPECT_TRUE(isAqua(w.AnalyseImage->image().pixel(1000, 1440)));
    // The first ruler went with the redraw; the new one lies on x = 500, y 700 .. 900.
    EXPECT_EQ(differing(zoomed, before, QRect(440, 690, 121, 221), false), 0);

    // A new measurement clears it as it clears the view.
    w.AnalyzeMaskbtnClick();
    EXPECT_TRUE(w.wb.rulers.empty());
}
