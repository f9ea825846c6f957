/*
 * A window over the database's four measurement tables. Each table is a tab holding a row of
 * navigator buttons and a table view over its own DbGridModel, shown beside the filter controls
 * and a chart of eight line series. The tab order follows PageTables, so one DbTable value finds
 * its tab index, model slot and grid. Plot filters the active model, asks plotData for up to two
 * groups of four series and scales the axes; clicking a plotted point selects its row in the grid.
 * Showing or activating the window reapplies the language and refills the type lists. Model errors
 * pass through handleDbError, and every message goes through say, which a hook can take over.
 */
#include "ui/database_window.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

#include "config/language_ids.h"
#include "database/db_maintenance.h"
#include "database/db_xlsx_export.h"
#include "ui/main_window.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {
// A text of the window's own section; the English design text while no language is at hand.
QString dbText(const TFrmMain* m, int offset, const char* design) {
    const QString d = QString::fromUtf8(design);
    return m ? uiText(m->lang, lang::FRMDBTEXT, offset, d) : d;
}

// Position i is both the tab index and the slot used as size_t(t) in models_, pages and
// navigators. Each DbTable value must therefore equal its position here.
constexpr DbTable PageTables[DbTableCount] = {DbTable::Mask, DbTable::Plate, DbTable::Splate,
                                              DbTable::Film};

// On these platforms say shows no message box, so that nothing waits for a click when there is no
// display.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// A 7×7 square filled with the series colour, used as the point marker of a series.
QImage squareMarker(const QColor& c) {
    QImage img(7, 7, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

} // namespace

// The models are made before buildUi, which hands each one to its view. buildChart runs after
// buildUi because it needs MyChartView. DBPagesChange(0) fills the type lists for the first tab.
TTVDBFrm::TTVDBFrm(DatabaseStore& store, TFrmMain* main, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), main_(main) {
    setObjectName(QStringLiteral("TVDBFrm"));
    setWindowTitle(QStringLiteral("TAVIRON Database"));
    setWindowModality(Qt::NonModal);
    for (DbTable t : PageTables)
        models_[size_t(t)] = std::make_unique<DbGridModel>(store_, t);
    buildUi();
    buildChart();
    // Creation: ToDT now, every series emptied and hidden from the legend.
    ToDT->setDate(QDate::currentDate());
    clearSeries();
    DBPagesChange(0);
}

TTVDBFrm::~TTVDBFrm() = default;

// Film, and any value the switch does not name, give the film grid.
QTableView* TTVDBFrm::grid(DbTable t) const {
    switch (t) {
    case DbTable::Mask:
        return DBMASKGrid;
    case DbTable::Plate:
        return DBPlateGrid;
    case DbTable::Splate:
        return DBSTRUCTGrid;
    case DbTable::Film:
        break;
    }
    return DBFilmGrid;
}

void TTVDBFrm::buildUi() {
    auto* top = new QVBoxLayout(this);
    DBPages = new QTabWidget(this);
    DBPages->setObjectName(QStringLiteral("DBPages"));
    // Indexed by the DbTable value, in the same order as PageTables.
    const char* gridNames[] = {"DBMASKGrid", "DBPlateGrid", "DBSTRUCTGrid", "DBFilmGrid"};
    // Button b is cast to NavButton(b) in its click handler, so these two arrays must follow the
    // order of that enumeration.
    const char* navTexts[] = {"|<", "<", ">", ">|", "-", "\u2713", "x", "\u21BB"};
    const char* navHints[] = {"First",  "Prior", "Next",   "Last",
                              "Delete", "Post",  "Cancel", "Refresh"};
    for (DbTable t : PageTables) {
        const size_t i = size_t(t);
        auto* page = new QWidget;
        page->setObjectName(pageCaption(t));
        pages[i] = page;
        auto* lay = new QVBoxLayout(page);
        auto* nav = new QHBoxLayout;
        for (int b = 0; b < 8; ++b) {
            auto* btn = new QToolButton(page);
            btn->setText(QString::fromUtf8(navTexts[b]));
            btn->setToolTip(QString::fromLatin1(navHints[b]));
            navigators[i][size_t(b)] = btn;
            nav->addWidget(btn);
            connect(btn, &QToolButton::clicked, this, [this, t, b] { navigate(t, NavButton(b)); });
        }
        nav->addStretch();
        lay->addLayout(nav);
        auto* view = new QTableView(page);
        view->setObjectName(QString::fromLatin1(gridNames[i]));
        view->setModel(models_[i].get());
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // Every row has a fixed height of one font line plus 6 pixels.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        // Column 0 is hidden here and hidden again after each model reset below.
        view->setColumnHidden(0, true);
        lay->addWidget(view);
        switch (t) {
        case DbTable::Mask:
            DBMASKGrid = view;
            break;
        case DbTable::Plate:
            DBPlateGrid = view;
            break;
        case DbTable::Splate:
            DBSTRUCTGrid = view;
            break;
        case DbTable::Film:
            DBFilmGrid = view;
            break;
        }
        // Moving the current row of a view moves the model's current row too, and any error is
        // reported.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, t](const QModelIndex& cur) { rowChanged(t, cur.row()); });
        connect(models_[i].get(), &QAbstractItemModel::modelReset, this, [this, t] {
            grid(t)->setColumnHidden(0, true);
            sizeColumns(t);
        });
        DBPages->addTab(page, pageCaption(t));
    }
    // Only the mask grid changes its order on a header click.
    DBMASKGrid->horizontalHeader()->setSectionsClickable(true);
    connect(DBMASKGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { DBMASKGridTitleClick(c); });
    connect(DBPages, &QTabWidget::currentChanged, this, [this](int p) { DBPagesChange(p); });

    auto* filters = new QGridLayout;
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    FromLabel = label("FromLabel", "From:");
    ToLabel = label("ToLabel", "To:");
    JobLabel = label("JobLabel", "Job ID");
    PlateLabel = label("PlateLabel", "Plate");
    UserLabel = label("UserLabel", "User");
    AlgLabel = label("AlgLabel", "Algorithm");
    AlgLabel2 = label("AlgLabel2", "Algorithm 2");
    FromDT = new QDateEdit(QDate(2017, 1, 1), this);
    FromDT->setObjectName(QStringLiteral("FromDT"));
    FromDT->setCalendarPopup(true);
    // Numeric dates read the same in every language of the program (no English month names).
    FromDT->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ToDT = new QDateEdit(QDate::currentDate(), this);
    ToDT->setObjectName(QStringLiteral("ToDT"));
    ToDT->setCalendarPopup(true);
    ToDT->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The job and plate patterns start as "%", the same value that Plot puts into an empty
    // pattern.
    JobIDEdit = new QLineEdit(QStringLiteral("%"), this);
    JobIDEdit->setObjectName(QStringLiteral("JobIDEdit"));
    PlateEdit = new QLineEdit(QStringLiteral("%"), this);
    PlateEdit->setObjectName(QStringLiteral("PlateEdit"));
    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    AlgList = new QComboBox(this);
    AlgList->setObjectName(QStringLiteral("AlgList"));
    AlgList2 = new QComboBox(this);
    AlgList2->setObjectName(QStringLiteral("AlgList2"));
    ByDate = new QCheckBox(QStringLiteral("by date"), this);
    ByDate->setObjectName(QStringLiteral("ByDate"));
    ByDate->setChecked(true);
    ShowAllbx = new QCheckBox(QStringLiteral("Show all records"), this);
    ShowAllbx->setObjectName(QStringLiteral("ShowAllbx"));
    filters->addWidget(FromLabel, 0, 0);
    filters->addWidget(FromDT, 0, 1);
    filters->addWidget(ToLabel, 0, 2);
    filters->addWidget(ToDT, 0, 3);
    filters->addWidget(JobLabel, 1, 0);
    filters->addWidget(JobIDEdit, 1, 1);
    filters->addWidget(PlateLabel, 1, 2);
    filters->addWidget(PlateEdit, 1, 3);
    filters->addWidget(UserLabel, 2, 0);
    filters->addWidget(UserEdit, 2, 1);
    filters->addWidget(AlgLabel, 2, 2);
    filters->addWidget(AlgList, 2, 3);
    filters->addWidget(AlgLabel2, 3, 2);
    filters->addWidget(AlgList2, 3, 3);
    filters->addWidget(ByDate, 3, 0);
    filters->addWidget(ShowAllbx, 3, 1);

    auto button = [this](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
    };
    button(DataPlotbtn, "DataPlotbtn", "Plot");
    button(UploadImg, "UploadImg", "Load image");
    button(CreateStatPDF, "CreateStatPDF", "Statistics report");
    button(Reportbtn, "Reportbtn", "Open report");
    button(StatSavebtn, "StatSavebtn", "Export");
    button(Cancelbtn, "Cancelbtn", "Close");
    button(ClearFilters, "ClearFilters", "Clear filters");
    button(CompressDB, "CompressDB", "Maintenance");
    // The report generator belongs to the main window.
    CreateStatPDF->setEnabled(main_ != nullptr);
    CompressDB->setToolTip(QStringLiteral("Compact and repair database. Configure connections"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {DataPlotbtn, ClearFilters, UploadImg, Reportbtn, StatSavebtn,
                           CreateStatPDF, CompressDB, Cancelbtn})
        buttons->addWidget(b);
    DBProgress = new QProgressBar(this);
    DBProgress->setObjectName(QStringLiteral("DBProgress"));
    DBProgress->setRange(0, 100);
    DBProgress->setValue(0);
    DBProgress->setTextVisible(false);
    DBProgress->setMaximumWidth(160);
    buttons->addWidget(DBProgress);

    connect(DataPlotbtn, &QPushButton::clicked, this, [this] { DataPlotbtnClick(); });
    connect(UploadImg, &QPushButton::clicked, this, [this] { UploadImgClick(); });
    connect(CreateStatPDF, &QPushButton::clicked, this, [this] { CreateStatPDFClick(); });
    connect(Reportbtn, &QPushButton::clicked, this, [this] { ReportbtnClick(); });
    connect(StatSavebtn, &QPushButton::clicked, this, [this] { StatSavebtnClick(); });
    connect(Cancelbtn, &QPushButton::clicked, this, [this] { CancelbtnClick(); });
    connect(ClearFilters, &QPushButton::clicked, this, [this] { ClearFiltersClick(); });
    connect(CompressDB, &QPushButton::clicked, this, [this] { CompressDBClick(); });
    connect(ByDate, &QCheckBox::clicked, this, [this] { ByDateClick(); });
    connect(ShowAllbx, &QCheckBox::clicked, this, [this] { ShowAllbxClick(); });
    // activated comes only from the operator's choice in the list.
    connect(AlgList, &QComboBox::activated, this, [this](int i) { AlgListChange(i); });

    auto* upper = new QHBoxLayout;
    upper->addWidget(DBPages, 3);
    auto* side = new QVBoxLayout;
    side->addLayout(filters);
    MyChartView = new QChartView(this);
    MyChartView->setObjectName(QStringLiteral("MyChart"));
    side->addWidget(MyChartView, 1);
    upper->addLayout(side, 2);
    top->addLayout(upper, 1);
    top->addLayout(buttons);
    resize(1200, 700);
}

void TTVDBFrm::buildChart() {
    MyChart = new QChart;
    MyChart->setTitle(QStringLiteral("TAVIRON"));
    MyChart->legend()->setAlignment(Qt::AlignBottom);
    MyChartView->setChart(MyChart);
    MyChartView->setRenderHint(QPainter::Antialiasing);
    // Two vertical axes: series with an even number use the left axis and those with an odd number
    // the right one. The horizontal axis is either the date axis or the value axis; setXAxis keeps
    // only one attached at a time.
    axisY_ = new QValueAxis;
    axisY2_ = new QValueAxis;
    axisXValue_ = new QValueAxis;
    axisXValue_->setLabelsVisible(false);
    axisXDate_ = new QDateTimeAxis;
    axisXDate_->setFormat(QStringLiteral("yyyy-MM-dd"));
    // Until the first plot the empty chart spans the design filter's days, not the epoch.
    axisXDate_->setRange(QDate(2017, 1, 1).startOfDay(),
                         QDate::currentDate().addDays(1).startOfDay());
    MyChart->addAxis(axisXDate_, Qt::AlignBottom);
    MyChart->addAxis(axisY_, Qt::AlignLeft);
    MyChart->addAxis(axisY2_, Qt::AlignRight);
    const QColor colors[4] = {Qt::blue, Qt::red, Qt::darkGreen, Qt::magenta};
    // Series 0–3 hold the four curves of the first chosen type and series 4–7, dashed, those of
    // the second. i % 4 picks the colour and i % 2 the axis, so series 5, for example, is red,
    // dashed and on the right axis.
    for (int i = 0; i < 8; ++i) {
        auto* s = new QLineSeries;
        QPen pen(colors[i % 4]);
        pen.setWidth(2);
        if (i >= 4) pen.setStyle(Qt::DashLine);
        s->setPen(pen);
        s->setPointsVisible(true);
        s->setLightMarker(squareMarker(colors[i % 4]));
        s->setMarkerSize(7);
        MyChart->addSeries(s);
        s->attachAxis(axisXDate_);
        s->attachAxis((i % 2) ? axisY2_ : axisY_);
        series[size_t(i)] = s;
        connect(s, &QLineSeries::clicked, this,
                [this, i](const QPointF& p) { MyChartClickSeries(i, p); });
        // Clicking a legend entry shows or hides its series.
        const auto markers = MyChart->legend()->markers(s);
        for (QLegendMarker* m : markers)
            connect(m, &QLegendMarker::clicked, this, [s] { s->setVisible(!s->isVisible()); });
    }
}

void TTVDBFrm::setXAxis(bool byDate) {
    QAbstractAxis* want = byDate ? static_cast<QAbstractAxis*>(axisXDate_) : axisXValue_;
    QAbstractAxis* other = byDate ? static_cast<QAbstractAxis*>(axisXValue_) : axisXDate_;
    // Returns at once when the wanted axis is already attached, so repeated plots do not add it
    // twice.
    if (MyChart->axes(Qt::Horizontal).contains(want)) return;
    MyChart->removeAxis(other); // detaches it from the series, keeps the object
    MyChart->addAxis(want, Qt::AlignBottom);
    for (QLineSeries* s : series)
        s->attachAxis(want);
}

// Keeps all eight series but empties their points, names and stored row ids, and hides their
// legend entries, so an empty series shows nothing in the legend.
void TTVDBFrm::clearSeries() {
    for (size_t i = 0; i < series.size(); ++i) {
        series[i]->clear();
        series[i]->setName(QString());
        pointIds[i].clear();
        for (QLegendMarker* m : MyChart->legend()->markers(series[i]))
            m->setVisible(false);
    }
}

// first is 0 or 4. A series that d marks unused keeps what clearSeries left. pointIds takes the
// row ids in the same order as the points, which MyChartClickSeries relies on.
void TTVDBFrm::fillSeries(int first, const PlotData& d) {
    for (int k = 0; k < 4; ++k) {
        const PlotSeriesData& s = d.series[size_t(k)];
        QLineSeries* ls = series[size_t(first + k)];
        if (!s.used) continue;
        ls->setName(s.title);
        ls->replace(QList<QPointF>(s.points.begin(), s.points.end()));
        pointIds[size_t(first + k)] = s.ids;
        ls->setVisible(true);
        for (QLegendMarker* m : MyChart->legend()->markers(ls))
            m->setVisible(true);
    }
}

// lastMessage keeps every text, also when the hook takes it or when no box is shown.
void TTVDBFrm::say(const QString& text) {
    lastMessage = text;
    if (messageHook) {
        messageHook(text);
        return;
    }
    if (headless()) return;
    QMessageBox::warning(this, QStringLiteral("TAVIRON"), text);
}

void TTVDBFrm::handleDbError(const DbError& e, DbTable t) {
    // A null error does nothing.
    if (!e) return;
    // Texts come from the DBERROR section by code; without the main window the lookup gives empty
    // strings.
    const QString text = dbErrorMessage(e, [this](int c) {
        return main_ ? main_->lang.text(QString::fromLatin1(lang::DBERROR), c) : QString();
    });
    // The engine's own words follow a sentence in the operator's language.
    say(e.code == DbError::Other && main_
            ? windowText(&main_->lang, WindowText::DatabaseError).arg(text)
            : text);
    // The table's model is reloaded when the error asks for it.
    if (e.needsRefresh()) models_[size_t(t)]->refresh();
}

void TTVDBFrm::sizeColumns(DbTable t) {
    // Widths from the header and the first page, never from all rows.
    QTableView* v = grid(t);
    const DbGridModel& m = *models_[size_t(t)];
    const QFontMetrics fm = v->fontMetrics();
    const int rows = std::min(m.rowCount(), DbGridModel::PageSize);
    // Column 0 is skipped. Each width is the widest of the header and the first PageSize rows plus
    // 16 pixels, capped at 300: a header of 80 px and a widest cell of 120 px give 136.
    for (int c = 1; c < m.columnCount(); ++c) {
        int w = fm.horizontalAdvance(m.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < rows; ++r)
            w = std::max(w, fm.horizontalAdvance(m.data(m.index(r, c)).toString()));
        v->setColumnWidth(c, std::min(w + 16, 300));
    }
}

void TTVDBFrm::rowChanged(DbTable t, int row) {
    handleDbError(models_[size_t(t)]->setCurrentRow(row), t);
}

DbTable TTVDBFrm::activeTable() const {
    const int i = DBPages->currentIndex();
    // The clamp turns an index of -1 (no current tab) into the first table.
    return PageTables[std::clamp(i, 0, DbTableCount - 1)];
}

// ByDate and the type lists are not part of the criteria; makeDbFilter gets the types separately.
DbWindowCriteria TTVDBFrm::criteria() const {
    DbWindowCriteria c;
    c.from = FromDT->date();
    c.to = ToDT->date();
    c.job = JobIDEdit->text();
    c.plate = PlateEdit->text();
    c.user = UserEdit->text();
    c.showAll = ShowAllbx->isChecked();
    return c;
}

// Gives zero, one or two type names; the same entry chosen in both lists gives its name twice.
QStringList TTVDBFrm::chosenTypes() const {
    QStringList t;
    const DbTable table = activeTable();
    if (AlgList->currentIndex() >= 0) t << pageTypeName(table, AlgList->currentIndex());
    if (AlgList2->currentIndex() >= 0) t << pageTypeName(table, AlgList2->currentIndex());
    return t;
}

// Uses the entry for this type in the language's MMODES list. A type out of range, or with an
// empty entry, falls back to the name from mtypeName.
QString TTVDBFrm::typeText(int type) const {
    // Without the section the stored names stand.
    if (main_ && main_->lang.hasSection(QString::fromLatin1(lang::MMODES))) {
        const auto& names = main_->lang.mmodes();
        if (type >= 0 && size_t(type) < names.size() && !names[size_t(type)].isEmpty())
            return names[size_t(type)];
    }
    const std::string_view n = mtypeName(type);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

void TTVDBFrm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Only a change that makes this window the active one calls FormActivate; losing activation
    // does not.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TTVDBFrm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Opened (not merely restored): the lists start over on the newest stored row, which may
    // have been stored since the window was made or last shown.
    if (!e->spontaneous()) listedPage_ = -1;
    FormActivate();
}

void TTVDBFrm::FormActivate() {
    // SetLanguage runs first, so that the lists DBPagesChange refills use the current texts.
    SetLanguage();
    DBPagesChange(DBPages->currentIndex());
}

void TTVDBFrm::SetLanguage() {
    if (!main_) return;
    const Language& l = main_->lang;
    applyWindowTexts(this, l);
    // Each block runs only when its section exists: a missing section keeps the texts shown.
    const QString report = QString::fromLatin1(lang::FRMREPORT);
    if (l.hasSection(report)) {
        JobLabel->setText(l.text(report, lang::frmreport::JobId));
        PlateLabel->setText(l.text(report, lang::frmreport::Plate));
        UserLabel->setText(l.text(report, lang::frmreport::Operator));
        AlgLabel->setText(l.text(report, lang::frmreport::Algorithm));
        // The second algorithm label is the first one with " 2" added.
        AlgLabel2->setText(l.text(report, lang::frmreport::Algorithm) + QStringLiteral(" 2"));
        FromLabel->setText(l.text(report, lang::frmreport::From));
        ToLabel->setText(l.text(report, lang::frmreport::To));
        ByDate->setText(l.text(report, lang::frmreport::ByDate));
    }
    const QString db = QString::fromLatin1(lang::FRMDB);
    if (l.hasSection(db)) {
        ClearFilters->setToolTip(l.text(db, lang::frmdb::HintClearFilters));
        DataPlotbtn->setToolTip(l.text(db, lang::frmdb::HintPlot));
        UploadImg->setToolTip(l.text(db, lang::frmdb::HintUploadImage));
        Reportbtn->setToolTip(l.text(db, lang::frmdb::HintReport));
        CreateStatPDF->setToolTip(l.text(db, lang::frmdb::HintStatisticsPdf));
        ShowAllbx->setText(l.text(db, lang::frmdb::ShowAllRecords));
    }
    const QString menu = QString::fromLatin1(lang::MAINMENU);
    if (l.hasSection(menu)) Cancelbtn->setToolTip(l.text(menu, lang::mainmenu::Close));
    const QString hint = QString::fromLatin1(lang::HINT);
    if (l.hasSection(hint)) StatSavebtn->setToolTip(l.text(hint, lang::hint::SaveStatistics));
    // The type names of the lists (MMODES) follow with the page change of the activation.
}

void TTVDBFrm::selectPage(int page) {
    // A page out of range is ignored. A real change of tab reaches DBPagesChange through
    // currentChanged.
    if (page >= 0 && page < DbTableCount) DBPages->setCurrentIndex(page);
}

void TTVDBFrm::DBPagesChange(int page) {
    // The tab widget reports -1 when it has no current tab.
    if (page < 0) return;
    const DbTable t = PageTables[std::clamp(page, 0, DbTableCount - 1)];
    // Every activation (also the return from a dialog) refills the lists in the current
    // language; only a change of the page starts over, with an empty plot and the type of the
    // newest stored row (the page's first type when it has none), so that Plot shows rows.
    const bool samePage = page == listedPage_;
    // Without a change of page, both lists keep the entries chosen before the refill.
    const int first = samePage ? AlgList->currentIndex() : newestTypeEntry(store_, t);
    const int second = samePage ? AlgList2->currentIndex() : -1;
    // This flag keeps AlgListChange from clearing the second list while the lists are being
    // refilled.
    inPageChange_ = true;
    AlgList->clear();
    AlgList2->clear();
    for (int i = 0; i < pageTypeCount(t); ++i) {
        // Both lists get the same entries, in the page's type order.
        const QString text = typeText(pageBaseType(t) + (t == DbTable::Film && i == 3 ? 3 : i));
        AlgList->addItem(text);
        AlgList2->addItem(text);
    }
    // The clamp keeps the first list on a real entry, so -1 becomes the first one and 6 with four
    // entries becomes the last. The second list keeps its choice only while that choice is still
    // in range, and otherwise has none.
    AlgList->setCurrentIndex(std::clamp(first, 0, AlgList->count() - 1));
    AlgList2->setCurrentIndex(second < AlgList2->count() ? second : -1);
    inPageChange_ = false;
    if (!samePage) {
        // The plot showed the rows of another table, or of an earlier opening.
        clearSeries();
        MyChart->setTitle(QStringLiteral("TAVIRON"));
    }
    listedPage_ = page;
    DbGridModel& m = *models_[size_t(t)];
    // Only an empty model is reloaded. A model that has rows keeps its filter and position across
    // activations.
    if (m.rowCount() == 0) m.refresh();
}

void TTVDBFrm::AlgListChange(int) {
    // A new first type clears the second list, so a plot never pairs an earlier second type with
    // the new first one.
    if (!inPageChange_) AlgList2->setCurrentIndex(-1);
}

void TTVDBFrm::ByDateClick() {
    // Switching between dates and values plots again at once.
    DataPlotbtnClick();
}

void TTVDBFrm::ShowAllbxClick() {
    const bool all = ShowAllbx->isChecked();
    for (DbTable t : PageTables) {
        DbGridModel& m = *models_[size_t(t)];
        // Each table's filter is set again. The second argument is true only while Show all
        // records is unchecked and the filter has a valid from date.
        handleDbError(m.setFilter(m.filter(), !all && m.filter().from.isValid()), t);
    }
}

void TTVDBFrm::ClearFiltersClick() {
    // Every table gets an empty filter and the plot is emptied; the filter edits keep their texts.
    for (DbTable t : PageTables)
        handleDbError(models_[size_t(t)]->setFilter(DbFilter{}, false), t);
    clearSeries();
}

void TTVDBFrm::DataPlotbtnClick() {
    // 1. No filter on the other tables, all series emptied.
    const DbTable t = activeTable();
    for (DbTable o : PageTables)
        if (o != t && models_[size_t(o)]->filtered())
            handleDbError(models_[size_t(o)]->setFilter(DbFilter{}, false), o);
    clearSeries();
    // 2. Labels on the bottom axis only by date.
    const bool byDate = ByDate->isChecked();
    setXAxis(byDate);
    // 3. Empty patterns ask for everything.
    for (QLineEdit* e : {JobIDEdit, PlateEdit, UserEdit})
        if (e->text().isEmpty()) e->setText(QStringLiteral("%"));
    // 4. The criteria as bound values; "Show all records" selects by type only.
    const QStringList types = chosenTypes();
    // With no type chosen nothing is filtered or plotted, but the series have already been
    // emptied.
    if (types.isEmpty()) return;
    const DbFilter f = makeDbFilter(criteria(), types);
    DbGridModel& m = *models_[size_t(t)];
    // The active table is filtered first; plotData then gets the same filter.
    if (DbError e = m.setFilter(f, true)) {
        handleDbError(e, t);
        return;
    }
    // 5. The chart.
    MyChart->setTitle(DBPages->tabText(DBPages->currentIndex())); // the tab as it reads
    // The unit mode comes from the unitMode hook when it is set, otherwise from the main window's
    // settings, and otherwise it is 0.
    const int mode = unitMode ? unitMode() : main_ ? main_->wb.units.SUnits : 0;
    // Texts of the MEASRESULT section by index; without the main window a placeholder that names
    // the index.
    auto mr = [this](int i) {
        return main_ ? main_->lang.text(QString::fromLatin1(lang::MEASRESULT), i)
                     : QStringLiteral("MEASRESULT %1").arg(i);
    };
    const int entries[2] = {AlgList->currentIndex(), AlgList2->currentIndex()};
    // lo and hi span x over both types. Index 0 of ylo and yhi is the left axis (even series) and
    // index 1 the right axis (odd series), as attached in buildChart.
    double lo = INFINITY, hi = -INFINITY, ylo[2] = {INFINITY, INFINITY},
           yhi[2] = {-INFINITY, -INFINITY};
    for (int k = 0; k < 2; ++k) {
        if (entries[k] < 0) continue;
        PlotData d;
        // An error stops the plot, and the series filled so far stay shown.
        if (DbError e = plotData(store_, t, f, plotRoutineFor(t, entries[k]),
                                 pageTypeName(t, entries[k]), byDate, mode, mr, d)) {
            handleDbError(e, t);
            return;
        }
        fillSeries(4 * k, d);
        for (int s = 0; s < 4; ++s)
            for (const QPointF& p : d.series[size_t(s)].points) {
                lo = std::min(lo, p.x());
                hi = std::max(hi, p.x());
                ylo[s % 2] = std::min(ylo[s % 2], p.y());
                yhi[s % 2] = std::max(yhi[s % 2], p.y());
            }
    }
    // lo <= hi holds only when some point was found; otherwise the axes keep their previous
    // ranges.
    if (lo <= hi) {
        if (byDate) {
            // Every tick label reads differently: days, minutes or seconds as the span asks.
            const TimeAxisRange r = timeAxisRange(qint64(lo), qint64(hi), axisXDate_->tickCount());
            axisXDate_->setFormat(r.format);
            axisXDate_->setRange(QDateTime::fromMSecsSinceEpoch(r.min),
                                 QDateTime::fromMSecsSinceEpoch(r.max));
        } else {
            // The value axis runs from 0 to one past the largest x: x values up to 24 give 0..25.
            axisXValue_->setRange(0, hi + 1);
        }
    }
    QValueAxis* ys[2] = {axisY_, axisY2_};
    for (int k = 0; k < 2; ++k)
        if (ylo[k] <= yhi[k]) {
            // Never narrower than a tenth of the values: small noise stays small.
            const ValueAxisRange r = valueAxisRange(ylo[k], yhi[k]);
            ys[k]->setRange(r.min, r.max);
        }
}

void TTVDBFrm::MyChartClickSeries(int s, const QPointF& point) {
    if (s < 0 || s >= 8) return;
    const QList<QPointF> pts = series[size_t(s)]->points();
    const auto& ids = pointIds[size_t(s)];
    int best = -1;
    double bestD = INFINITY;
    // Nearest point with both axes scaled to the extent of the series, so that a date axis
    // in milliseconds does not outweigh the values.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const QPointF& p : pts) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    // A zero span (one point, or all values equal) divides by 1 instead. With x from 1000 to 5000
    // ms and y from 10 to 12, a miss of 400 ms and a miss of 0.2 in y both weigh 0.1.
    const double sx = x1 > x0 ? x1 - x0 : 1, sy = y1 > y0 ? y1 - y0 : 1;
    // Only points that have a stored id can be chosen.
    for (int i = 0; i < pts.size() && size_t(i) < ids.size(); ++i) {
        const double d = std::hypot((pts[i].x() - point.x()) / sx, (pts[i].y() - point.y()) / sy);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (best < 0) return;
    const DbTable t = activeTable();
    // rowOfId gives -1 when the id is not among the model's rows, and then nothing is selected.
    const int row = models_[size_t(t)]->rowOfId(ids[size_t(best)]);
    if (row < 0) return;
    grid(t)->selectRow(row);
    grid(t)->scrollTo(models_[size_t(t)]->index(row, 1));
}

void TTVDBFrm::DBMASKGridTitleClick(int column) {
    DbGridModel& m = *models_[size_t(DbTable::Mask)];
    // Column 0 and the columns from imageColumn onward do not change the order; any other column
    // orders by its own name.
    if (column <= 0 || column >= m.imageColumn()) return;
    handleDbError(m.setOrder(m.columnNames()[column]), DbTable::Mask);
}

void TTVDBFrm::navigate(DbTable t, NavButton b) {
    DbGridModel& m = *models_[size_t(t)];
    QTableView* v = grid(t);
    // cur is -1 when the grid has no current index.
    const int cur = v->currentIndex().isValid() ? v->currentIndex().row() : -1;
    const int n = m.rowCount();
    // An empty table moves nowhere. Otherwise the target is clamped to 0..n-1, so Prior on the
    // first row and Next on the last row stay where they are.
    auto go = [&](int r) {
        if (n == 0) return;
        r = std::clamp(r, 0, n - 1);
        v->setCurrentIndex(m.index(r, 1));
        v->selectRow(r);
    };
    switch (b) {
    case NavFirst:
        go(0);
        break;
    case NavPrior:
        go(cur - 1);
        break;
    case NavNext:
        go(cur + 1);
        break;
    case NavLast:
        go(n - 1);
        break;
    case NavDelete: {
        if (cur < 0) return;
        const QString q = dbText(main_, lang::frmdbtext::DeleteRecord, "Delete record?");
        // The askYesNo hook asks first when it is set, then the main window's dialog in the
        // operator's language, and without either a plain message box.
        const bool yes =
            askYesNo ? askYesNo(q)
            : main_  ? taviron::askYesNo(this, main_->lang, QStringLiteral("TAVIRON"), q)
                    : QMessageBox::question(this, QStringLiteral("TAVIRON"), q) == QMessageBox::Yes;
        if (!yes) return;
        handleDbError(m.deleteRow(cur), t);
        go(cur);
        break;
    }
    case NavPost:
        // Post and Refresh report their errors; Cancel returns none.
        handleDbError(m.post(), t);
        break;
    case NavCancel:
        m.cancel();
        break;
    case NavRefresh:
        handleDbError(m.refresh(), t);
        break;
    }
}

void TTVDBFrm::UploadImgClick() {
    const DbTable t = activeTable();
    const QModelIndex cur = grid(t)->currentIndex();
    if (!cur.isValid()) {
        say(windowText(main_ ? &main_->lang : nullptr, WindowText::NoRowChosen));
        return;
    }
    // The id of the current row goes to the main window, which loads the image; without a main
    // window nothing happens.
    const qint64 id = models_[size_t(t)]->idAt(cur.row());
    if (main_) main_->LoadStoredImage(t, id);
}

void TTVDBFrm::ReportbtnClick() {
    const Language* lang = main_ ? &main_->lang : nullptr;
    const DbTable t = activeTable();
    const QModelIndex cur = grid(t)->currentIndex();
    if (!cur.isValid()) {
        say(windowText(lang, WindowText::NoRowChosen));
        return;
    }
    const DbGridModel& m = *models_[size_t(t)];
    const QString pdf =
        m.storedValue(cur.row(), int(m.columnNames().indexOf(QStringLiteral("PDF")))).toString();
    if (pdf.isEmpty()) {
        say(windowText(lang, WindowText::NoReportStored));
        return;
    }
    // Rows come from a shared database: only an existing PDF file is handed to the system.
    const QFileInfo fi(pdf);
    if (!fi.isFile() || fi.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        say(dbText(main_, lang::frmdbtext::ReportMissing,
                   "The report \"%1\" is no PDF file that exists.")
                .arg(pdf));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
    // The reportOpener hook, when set, opens the file in place of the desktop services.
    const bool ok = reportOpener ? reportOpener(url) : QDesktopServices::openUrl(url);
    if (!ok)
        say(dbText(main_, lang::frmdbtext::ReportNotOpened, "The report \"%1\" cannot be opened.")
                .arg(pdf));
}

void TTVDBFrm::StatSavebtnClick() {
    QString fn;
    // The saveFileQuery hook, when set, takes the place of the file dialog.
    if (saveFileQuery) {
        fn = saveFileQuery();
    } else {
        QFileDialog d(this, StatSavebtn->text());
        d.setAcceptMode(QFileDialog::AcceptSave);
        const QString excel = dbText(main_, lang::frmdbtext::ExcelFile, "Excel Sheet (*.xlsx)");
        d.setNameFilters({dbText(main_, lang::frmdbtext::TextFile, "Text file (*.txt)"), excel});
        d.selectNameFilter(excel);
        // The Excel filter is preselected, and a name typed without an extension gets .xlsx.
        d.setDefaultSuffix(QStringLiteral("xlsx"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            fn = d.selectedFiles().first();
    }
    if (fn.isEmpty()) return;
    exportActiveTable(fn);
}

void TTVDBFrm::showProgress(qint64 done, qint64 total) {
    // Percent of the work done: 3 of 8 gives 37. Only a changed percent repaints and runs the
    // event loop, so calls inside the same percent cost little.
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
    if (DBProgress->value() == percent) return;
    DBProgress->setValue(percent);
    // Shown at once; the operator's input waits until the operation ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

void TTVDBFrm::setBusy(bool on) {
    // With a main window its own busy state is used, otherwise the application's wait cursor.
    if (main_)
        main_->busy(on);
    else if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TTVDBFrm::exportActiveTable(const QString& fileName) {
    // The extension is lower-cased, so ".XLSX" exports too.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const DbTable t = activeTable();
    const DbGridModel& m = *models_[size_t(t)];
    if (ext == QStringLiteral("txt") || ext == QStringLiteral("xlsx")) {
        // Busy cursor and gauge while the rows stream into the file.
        setBusy(true);
        // The gauge starts at 0, shows 100 at the end and goes back to 0 once the cursor is
        // restored.
        showProgress(0, 1);
        const auto progress = [this](int done, int total) { showProgress(done, total); };
        // Only the rows whose ids the model holds are exported, in the model's order.
        const DbError e = ext == QStringLiteral("txt")
                              ? SaveToTxT(fileName, store_, t, m.ids(), QLocale(), progress)
                              : SaveToXlsx(fileName, store_, t, m.ids(), progress);
        showProgress(1, 1);
        setBusy(false);
        showProgress(0, 1);
        if (e) {
            say(e.text);
            return false;
        }
        return true;
    }
    say(dbText(main_, lang::frmdbtext::WrongExport,
               "\"%1\" is neither a text file (.txt) nor a spreadsheet (.xlsx); nothing was "
               "written.")
            .arg(fileName));
    return false;
}

void TTVDBFrm::CompressDBClick() {
    if (!main_) return;
    auto ask = [this](const QString& prompt, bool masked, QString& out) {
        if (askText) return askText(QStringLiteral("TAVIRON"), prompt, masked, out);
        bool ok = false;
        out =
            QInputDialog::getText(this, QStringLiteral("TAVIRON"), prompt,
                                  masked ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    QString password, connections;
    const bool passwordOk =
        ask(dbText(main_, lang::frmdbtext::Password, "Password"), true, password);
    // The connection count is asked only after the password was accepted. Both flags are passed
    // on, so the routine knows which answers were given.
    const bool connectionsOk =
        passwordOk && ask(dbText(main_, lang::frmdbtext::Connections, "Number of connections"),
                          false, connections);
    setBusy(true);
    const MaintenanceOutcome r = taviron::CompressDB(
        store_, main_->cfg.databasePath(main_->HomeDir), main_->HomeDir,
        dbPasswordDigest(main_->cf), passwordOk, password, connectionsOk, connections);
    setBusy(false);
    // The password text is overwritten with spaces once the routine no longer needs it.
    password.fill(QLatin1Char(' '));
    // When the routine did not run, nothing is shown and the models keep their rows.
    if (!r.ran) return;
    const QString text = r.log.isEmpty() ? r.message : r.message + QStringLiteral("\n\n") + r.log;
    if (!text.isEmpty()) say(text);
    // After maintenance every table is reloaded from the database.
    for (DbTable t : PageTables)
        models_[size_t(t)]->refresh();
}

void TTVDBFrm::CancelbtnClick() {
    close();
}

} // namespace taviron
