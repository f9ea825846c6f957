// The database window's statistics report: the filter panel, the chart and the rows of the
// active table as the grid shows them go to the report generator of the main window, which
// writes the document into "PLOTReports"; the written report is always shown.

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "config/language_ids.h"
#include "ui/database_window.h"
#include "ui/main_window.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {

// The MEASRESULT texts the list headings use.
constexpr int HeadingTexts[] = {1, 3, 6, 7, 8, 13, 20, 30, 31};

// Rows are read from the store in chunks, so that the gauge moves.
constexpr size_t ReadChunk = 2000;

} // namespace

bool TTVDBFrm::reportInput(DbReportInput& in, QString& error) {
    const DbTable t = activeTable();
    const DbGridModel& m = *models_[size_t(t)];
    const QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    in.filters = {{{FromLabel->text(), FromDT->date().toString(dateFormat)},
                   {ToLabel->text(), ToDT->date().toString(dateFormat)},
                   {JobLabel->text(), JobIDEdit->text()},
                   {PlateLabel->text(), PlateEdit->text()},
                   {UserLabel->text(), UserEdit->text()},
                   {AlgLabel->text(), AlgList->currentText()}}};
    in.dateFormat = dateFormat;
    in.page = std::clamp(DBPages->currentIndex(), 0, DbTableCount - 1);
    in.atype = dbReportType(in.page, AlgList->currentIndex());
    // The chart in its current state, at the size it is shown.
    in.chart = MyChartView->grab().toImage();

    if (main_) {
        in.units = main_->wb.units;
        in.brand = main_->Brand;
        const Language& l = main_->lang;
        const QString sec = QString::fromLatin1(lang::MEASRESULT);
        if (l.hasSection(sec))
            for (int k : HeadingTexts)
                in.measResult[k] = l.text(sec, k);
    }
    if (unitMode) in.units.applyMode(unitMode());

    const QStringList& names = m.columnNames();
    const int tolColumn = int(names.indexOf(QStringLiteral("SizeTol")));
    const QModelIndex cur = grid(t)->currentIndex();
    if (tolColumn > 0 && cur.isValid()) in.sizeTol = m.storedValue(cur.row(), tolColumn).toString();

    // Every column but the key and the picture, in the grid's filter and order.
    QStringList columns;
    for (const ColumnDef& c : tableColumns(t))
        if (c.kind != ColumnKind::Id) columns << c.name;
    const int dateColumn = int(columns.indexOf(QStringLiteral("DateTime")));
    const std::vector<qint64>& ids = m.ids();
    in.rows.clear();
    in.rows.reserve(ids.size());
    for (size_t at = 0; at < ids.size(); at += ReadChunk) {
        const std::vector<qint64> part(ids.begin() + qsizetype(at),
                                       ids.begin() +
                                           qsizetype(std::min(ids.size(), at + ReadChunk)));
        std::vector<std::vector<QVariant>> rows;
        if (const DbError e = store_.readRows(t, part, columns, rows)) {
            handleDbError(e, t);
            error = e.text;
            return false;
        }
        for (const std::vector<QVariant>& r : rows) {
            DbReportRow row;
            for (int c = 0; c < columns.size() && size_t(c) < r.size(); ++c) {
                if (c == dateColumn)
                    row.dateTime = dateTimeFromText(r[size_t(c)].toString());
                else if (!r[size_t(c)].isNull())
                    row.text[columns[c]] = r[size_t(c)].toString();
            }
            in.rows.push_back(std::move(row));
        }
        showProgress(qint64(at + part.size()), qint64(ids.size()));
    }
    return true;
}

void TTVDBFrm::CreateStatPDFClick() {
    if (!main_) return;
    setBusy(true);
    DbReportInput in;
    QString error;
    const bool ok = reportInput(in, error);
    showProgress(0, 1);
    TCalRepFrm::Outcome o;
    if (ok) {
        main_->prepareReportFrame();
        o = main_->CalRepFrm.CreatePDF(in, QDateTime::currentDateTime(), main_);
    }
    setBusy(false);
    if (!ok) return; // the store's message was shown
    if (!o.error.isEmpty()) {
        say(main_ ? windowText(&main_->lang, WindowText::ReportNotWritten).arg(o.error)
                  : QStringLiteral("The report cannot be written: ") + o.error);
        return;
    }
    main_->showWrittenReport(o.path);
}

} // namespace taviron
