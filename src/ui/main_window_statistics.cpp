// The statistics tabs of the LAMS, Plate and Structure pages: one shared list of records, shown
// on the tab of the page that owns its type, the collect, new, remove and export buttons.

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/type_icons.h"
#include "config/language_ids.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/stat_tab.h"

namespace taviron {

namespace {
// Fills the tab with a zero-margin layout holding a new StatTab. Qt parenting gives both to the
// tab.
StatTab* addStatTab(QWidget* tab, const StatTabNames& names) {
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    auto* t = new StatTab(tab, names);
    l->addWidget(t);
    return t;
}
} // namespace

// The buttons of all three tabs act on the one shared list; only collect and the report use the
// tab's page. All grids start empty.
void TFrmMain::buildStatTabs() {
    MaskStat = addStatTab(lams->MaskStatTab, MaskStatNames);
    PlateStat = addStatTab(plate->PlateStatTab, PlateStatNames);
    StructStat = addStatTab(structure->StructStatTab, StructStatNames);
    const std::pair<StatTab*, int> tabs[] = {
        {MaskStat, PG_LAMS}, {PlateStat, PG_PLATE}, {StructStat, PG_STRUCTURE}};
    for (const auto& [t, page] : tabs) {
        // Structured bindings cannot be captured by lambdas before C++20, hence the plain copy p.
        const int p = page;
        connect(t->NewStat, &QPushButton::clicked, this, [this] { newStatClick(); });
        connect(t->StatPlus, &QPushButton::clicked, this, [this, p] { collectClick(p); });
        connect(t->StatDel, &QPushButton::clicked, this, [this] { removeStatClick(); });
        connect(t->StatSave, &QPushButton::clicked, this, [this] { SaveStatistik(); });
        connect(t->StatPDF, &QPushButton::clicked, this, [this, p] { statReportClick(p); });
    }
    ClearMaskGrid();
    ClearPlateGrid();
    ClearStructGrid();
}

StatTab* TFrmMain::statTab(int page) const {
    switch (page) {
    case PG_LAMS:
        return MaskStat;
    case PG_PLATE:
        return PlateStat;
    case PG_STRUCTURE:
        return StructStat;
    default:
        return nullptr;
    }
}

// Appends the current record with actx->ResultGeneration, then redraws every grid and owner icon.
void TFrmMain::AddStatistic() {
    stats.AddStatistic(wb.MyMess, actx->ResultGeneration);
    CalcShowStat();
    UpdateStatImgs();
}

// Steps the class with the current record instead of appending it, then redraws the grids and
// icons.
void TFrmMain::StepStatistic() {
    stats.stepClass(wb.MyMess, actx->ResultGeneration);
    CalcShowStat();
    UpdateStatImgs();
}

// Recomputes the statistics and gives each tab the grid for its own page. The row captions are
// read from the labels now, so they follow the shown language and units.
void TFrmMain::CalcShowStat() {
    const Language* l = lang.count() > 0 ? &lang : nullptr;
    // The row titles are the captions the page labels carry now.
    StatCaptions captions;
    for (const char* name : statCaptionLabels())
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
            captions.emplace(name, label->text());
    stats.CalcStat();
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE})
        if (StatTab* t = statTab(page)) t->setGrid(statGrid(stats, page, wb.units, captions, l));
}

void TFrmMain::UpdateStatImgs() {
    // With no owner, every tab's icon is cleared. Otherwise the owning tab shows the type icon and
    // the others show the not-owner icon.
    const int owner = stats.ownerPage();
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE}) {
        StatTab* t = statTab(page);
        if (!t) continue;
        if (owner == PG_NONE)
            t->setOwnerIcon({});
        else
            t->setOwnerIcon(page == owner ? messIcon(stats.type()) : notOwnerIcon());
    }
}

void TFrmMain::ClearMaskGrid() {
    MaskStat->setGrid(emptyStatGrid(lang.count() > 0 ? &lang : nullptr));
}
void TFrmMain::ClearPlateGrid() {
    PlateStat->setGrid(emptyStatGrid(lang.count() > 0 ? &lang : nullptr));
}
void TFrmMain::ClearStructGrid() {
    StructStat->setGrid(emptyStatGrid(lang.count() > 0 ? &lang : nullptr));
}

// Clears the collecting flag and pops up the plus buttons of the tabs that exist.
void TFrmMain::stopCollecting() {
    stats.StatActive = false;
    for (StatTab* t : {MaskStat, PlateStat, StructStat})
        if (t) t->StatPlus->setChecked(false);
}

// The list is shared: when it empties, no page may keep showing it.
void TFrmMain::newStatClick() {
    stats.newList();
    ClearMaskGrid();
    ClearPlateGrid();
    ClearStructGrid();
    UpdateStatImgs();
}

// Passes the page and the current record to collectToggle. The three plus buttons then all show
// the single StatActive state.
void TFrmMain::collectClick(int page) {
    stats.collectToggle(page, wb.MyMess, actx->ResultGeneration);
    // One collecting state: the three buttons show it.
    for (StatTab* t : {MaskStat, PlateStat, StructStat})
        t->StatPlus->setChecked(stats.StatActive);
    CalcShowStat();
    UpdateStatImgs();
}

// When the last record goes, all grids are cleared instead of computed from an empty list.
void TFrmMain::removeStatClick() {
    stats.removeLast();
    if (stats.empty()) {
        ClearMaskGrid();
        ClearPlateGrid();
        ClearStructGrid();
    } else {
        CalcShowStat();
    }
    UpdateStatImgs();
}

// An empty list does nothing. statFileChooser, when set, replaces the dialog. Cancel or an empty
// name ends without saving, and the dialog adds txt when no suffix is typed.
void TFrmMain::SaveStatistik() {
    if (stats.empty()) return;
    stats.CalcStat();
    std::optional<QString> fn;
    if (statFileChooser) {
        fn = statFileChooser();
    } else {
        QFileDialog dlg(this);
        dlg.setObjectName(QStringLiteral("SaveStatDlg"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(QStringLiteral("Text file (*.txt)"));
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            fn = dlg.selectedFiles().constFirst();
    }
    if (!fn || fn->isEmpty()) return;
    QString error;
    if (!taviron::SaveStatistik(stats, *fn, wb.units, lang.count() > 0 ? &lang : nullptr, error))
        message("TAVIRON", error.toStdString());
}

// These per-tab handlers forward to the three shared actions, so every tab's buttons behave the
// same.
void TFrmMain::NewStatbtnClick() {
    newStatClick();
}
void TFrmMain::NewPStatbtnClick() {
    newStatClick();
}
void TFrmMain::NewSStatbtnClick() {
    newStatClick();
}
void TFrmMain::StatPlusbtnClick() {
    collectClick(PG_LAMS);
}
void TFrmMain::StatPPlusbtnClick() {
    collectClick(PG_PLATE);
}
void TFrmMain::StatSPlusbtnClick() {
    collectClick(PG_STRUCTURE);
}
void TFrmMain::StatDelBtnClick() {
    removeStatClick();
}
void TFrmMain::StatPDelbtnClick() {
    removeStatClick();
}
void TFrmMain::StatSDelbtnClick() {
    removeStatClick();
}
void TFrmMain::StatSavebtnClick() {
    SaveStatistik();
}
void TFrmMain::StatPSavebtnClick() {
    SaveStatistik();
}
void TFrmMain::StatSSavebtnClick() {
    SaveStatistik();
}

} // namespace taviron
