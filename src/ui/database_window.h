#pragma once
// The database window: the four measurement tables in grids with their navigators, the filter
// panel, the chart, and the commands plot, load image, open report, export and close. The
// grids, filters, plot points and export live in the database library (db_window_model.h); this
// window only shows them.

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "database/db_window_model.h"
#include "reports/database_report.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QUrl;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QDateTimeAxis;
class QAbstractAxis;

namespace taviron {

class TFrmMain;

class TTVDBFrm : public QWidget {
    Q_OBJECT
public:
    // main may be null (tests without a main window): then no image is loaded, unit mode 0 and
    // the design texts are used.
    TTVDBFrm(DatabaseStore& store, TFrmMain* main, QWidget* parent = nullptr);
    ~TTVDBFrm() override;

    // --- what the database report reads: the active table, its grid (filter, order, rows) and
    // the filter panel.
    DbTable activeTable() const;
    const DbGridModel& gridModel(DbTable t) const { return *models_[size_t(t)]; }
    DbGridModel& gridModel(DbTable t) { return *models_[size_t(t)]; }
    DbWindowCriteria criteria() const;
    QStringList chosenTypes() const;
    // What the database report prints: the filter panel as it shows, the chart, the active
    // table's rows in the grid's filter and order, "SizeTol" of the current row. False with the
    // reason when the rows cannot be read.
    bool reportInput(DbReportInput& in, QString& error);

    // --- replaceable for the tests
    std::function<bool(const QString&)> askYesNo;    // "Delete record?"
    std::function<QString()> saveFileQuery;          // export target; empty = cancelled
    std::function<bool(const QUrl&)> reportOpener;   // opens a report file
    std::function<void(const QString&)> messageHook; // instead of a message box
    std::function<int()> unitMode;                   // default: the main window's
    // A typed text (caption, prompt, masked); false when cancelled.
    std::function<bool(const QString&, const QString&, bool, QString&)> askText;

    // --- handlers
    void FormActivate();
    Q_INVOKABLE void SetLanguage();
    // Shows the page of a main window page (0..3); other pages keep the current one.
    Q_INVOKABLE void selectPage(int page);
    void DBPagesChange(int page);
    void AlgListChange(int index);
    void ByDateClick();
    void ShowAllbxClick();
    void ClearFiltersClick();
    void DataPlotbtnClick();
    void MyChartClickSeries(int series, const QPointF& point);
    void DBMASKGridTitleClick(int column);
    void UploadImgClick();
    void ReportbtnClick();
    void StatSavebtnClick();
    void CreateStatPDFClick();
    void CancelbtnClick();
    void CompressDBClick();
    // The export behind the dialog; false with a message when nothing was written.
    bool exportActiveTable(const QString& fileName);
    // The navigator of a page: first, prior, next, last, delete, post, cancel, refresh.
    enum NavButton {
        NavFirst,
        NavPrior,
        NavNext,
        NavLast,
        NavDelete,
        NavPost,
        NavCancel,
        NavRefresh
    };
    void navigate(DbTable t, NavButton b);

    // --- controls (public for the tests and the report)
    QTabWidget* DBPages = nullptr;
    std::array<QWidget*, DbTableCount> pages{};
    QTableView *DBMASKGrid = nullptr, *DBPlateGrid = nullptr, *DBSTRUCTGrid = nullptr,
               *DBFilmGrid = nullptr;
    std::array<std::array<QToolButton*, 8>, DbTableCount> navigators{};
    QDateEdit *FromDT = nullptr, *ToDT = nullptr;
    QLineEdit *JobIDEdit = nullptr, *PlateEdit = nullptr, *UserEdit = nullptr;
    QComboBox *AlgList = nullptr, *AlgList2 = nullptr;
    QCheckBox *ByDate = nullptr, *ShowAllbx = nullptr;
    QLabel *FromLabel = nullptr, *ToLabel = nullptr, *JobLabel = nullptr, *PlateLabel = nullptr,
           *UserLabel = nullptr, *AlgLabel = nullptr, *AlgLabel2 = nullptr;
    QPushButton *DataPlotbtn = nullptr, *UploadImg = nullptr, *CreateStatPDF = nullptr,
                *Reportbtn = nullptr, *StatSavebtn = nullptr, *Cancelbtn = nullptr,
                *ClearFilters = nullptr, *CompressDB = nullptr;
    // Progress of the exports and of reading the rows of the report (0 to 100).
    QProgressBar* DBProgress = nullptr;
    QChartView* MyChartView = nullptr;
    QChart* MyChart = nullptr;
    std::array<QLineSeries*, 8> series{};
    // The row ID behind each point of each series.
    std::array<std::vector<qint64>, 8> pointIds;
    QString lastMessage;

    QTableView* grid(DbTable t) const;

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void buildChart();
    void clearSeries();
    void fillSeries(int first, const PlotData& d);
    void setXAxis(bool byDate);
    void say(const QString& text);
    // Shows a store error (the row codes with the "DBERROR" texts) and refreshes on 3 and 4.
    void handleDbError(const DbError& e, DbTable t);
    void sizeColumns(DbTable t);
    void rowChanged(DbTable t, int row);
    QString typeText(int type) const;
    // The gauge at done of total (0 when total is 0), shown at once.
    void showProgress(qint64 done, qint64 total);
    // Busy cursor on or off: the main window's (which also holds back network commands), else
    // the application's.
    void setBusy(bool on);

    DatabaseStore& store_;
    TFrmMain* main_;
    std::array<std::unique_ptr<DbGridModel>, DbTableCount> models_;
    QValueAxis *axisY_ = nullptr, *axisY2_ = nullptr, *axisXValue_ = nullptr;
    QDateTimeAxis* axisXDate_ = nullptr;
    bool inPageChange_ = false;
    int listedPage_ = -1; // the page whose types the lists hold
};

} // namespace taviron
