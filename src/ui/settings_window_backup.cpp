// The ExportData page of the settings window: the backup row of the open database, the planning
// of the daily backup, and the backup itself with its message window.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "config/language_ids.h"
#include "database/database_store.h"
#include "settings/backup.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/shell_windows.h"

namespace taviron {

namespace {

// "DIR" holds at most this many characters.
constexpr int DirLength = 255;

QString tooLong(const QString& dir) {
    return QStringLiteral("The folder name is longer than %1 characters:\n%2")
        .arg(DirLength)
        .arg(dir);
}

// Changes the stored "BACKUP" row inside the write lock, so only the fields change sets are
// written and another station's last-export times stay as they are.
DbError changeBackupRow(DatabaseStore& s, const std::function<void(BackupRow&)>& change) {
    BackupRow row;
    DbError e = s.beginBackup(row, s.busyTimeoutMs);
    if (e) return e;
    change(row);
    e = s.writeBackup(row);
    if (e) {
        s.abortBackup();
        return e;
    }
    return s.endBackup();
}

} // namespace

void TFrmSettings::connectBackup() {
    BackUpTimer = new QTimer(this);
    BackUpTimer->setObjectName(QStringLiteral("BackUpTimer"));
    BackUpTimer->setSingleShot(true);
    BackUpTimer->setTimerType(Qt::PreciseTimer);
    connect(BackUpTimer, &QTimer::timeout, this, [this] { BackUpTimerTimer(); });
    connect(Applybtn, &QPushButton::clicked, this, [this] { ApplybtnClick(); });
    connect(Resetbtn, &QPushButton::clicked, this, [this] { ResetbtnClick(); });
    connect(OpenDestPath, &QPushButton::clicked, this, [this] { OpenDestPathClick(); });
    connect(ImmediateBackupbtn, &QPushButton::clicked, this, [this] { ImmediateBackupbtnClick(); });
    // Every opening of a database shows its backup row and plans from it.
    if (DatabaseStore* s = store()) {
        QPointer<TFrmSettings> self(this);
        s->addListener([self] {
            if (self) self->UpdateExportConfig();
        });
    }
}

DatabaseStore* TFrmSettings::store() const {
    return main_ ? main_->DBStore : nullptr;
}

QDateTime TFrmSettings::now() const {
    return clock ? clock() : QDateTime::currentDateTime();
}

QString TFrmSettings::backupText(int message) const {
    return main_ ? main_->lang.GetMessageString(message) : QString::number(message);
}

QString TFrmSettings::dbErrorText(const DbError& e) const {
    return dbErrorMessage(e, [this](int c) {
        return main_ && main_->lang.hasSection(QString::fromLatin1(lang::DBERROR))
                   ? main_->lang.text(QString::fromLatin1(lang::DBERROR), c)
                   : QString();
    });
}

void TFrmSettings::setMessageWindow(TMyMessageFrm* w) {
    messageFrm_ = w;
}

TMyMessageFrm* TFrmSettings::messageWindow() {
    if (messageFrm_) return messageFrm_;
    if (!ownMessageFrm_) ownMessageFrm_ = std::make_unique<TMyMessageFrm>();
    return ownMessageFrm_.get();
}

void TFrmSettings::startBackUpTimer() {
    const qint64 ms = planner_.msUntilCheck();
    if (ms >= 0) BackUpTimer->start(int(ms));
}

void TFrmSettings::UpdateExportConfig() {
    // 1. No timer while the plan is made anew.
    BackUpTimer->stop();
    planner_.stop();
    DatabaseStore* s = store();
    const bool open = s && s->isOpen();
    for (QWidget* w :
         std::initializer_list<QWidget*>{OpenDestPath, BackUpTimeList, Suspendbx, Applybtn,
                                         ImmediateBackupbtn, ResetDate, TimePicker, Resetbtn})
        w->setEnabled(open);
    BackupRow row;
    if (open) {
        if (const DbError e = s->readBackup(row)) {
            tell(dbErrorText(e));
            return;
        }
    }
    // 2. The database and the destination folder.
    if (open)
        DatabaseEdit->setText(s->engine() == DbEngine::Sqlite
                                  ? QDir::toNativeSeparators(s->target().path)
                                  : s->target().displayName());
    else
        DatabaseEdit->clear();
    DestPathEdit->setText(row.DIR);
    // 3. The newest row exported of each kind, in the local format.
    const std::pair<QLineEdit*, QDateTime BackupRow::*> edits[] = {
        {MaskEdit, &BackupRow::Mask},
        {PlateEdit, &BackupRow::Plate},
        {StructureEdit, &BackupRow::Structure},
        {FilmEdit, &BackupRow::Film}};
    for (const auto& [edit, field] : edits) {
        const QDateTime& t = row.*field;
        edit->setText(t.isValid() ? nextBackUpText(t, QTimeZone::systemTimeZone()) : QString());
    }
    if (!open) return;
    // 4. The time entry; one outside the list counts as "Never".
    const int index = row.Time >= 0 && row.Time < BackUpTimeEntries ? row.Time : 0;
    BackUpTimeList->setCurrentIndex(index);
    // 5./6. The next backup; "Never" keeps the text of the last plan.
    if (planner_.plan(index)) {
        NextBAckUp->setText(planner_.plannedText());
        startBackUpTimer();
    }
}

void TFrmSettings::ApplybtnClick() {
    DatabaseStore* s = store();
    if (!s || !s->isOpen()) {
        tell(backupText(lang::msg::BackupNoDatabase));
        return;
    }
    const QString dir = DestPathEdit->text().isNull() ? QStringLiteral("") : DestPathEdit->text();
    if (dir.size() > DirLength) {
        tell(tooLong(dir));
        return;
    }
    // Only the folder and the time change; the last-export times stay as the database has them.
    const int time = std::max(0, BackUpTimeList->currentIndex());
    if (DbError e = changeBackupRow(*s, [&](BackupRow& row) {
            row.DIR = dir;
            row.Time = time;
        }))
        tell(dbErrorText(e));
    UpdateExportConfig();
}

void TFrmSettings::ResetbtnClick() {
    DatabaseStore* s = store();
    if (!s || !s->isOpen()) {
        tell(backupText(lang::msg::BackupNoDatabase));
        return;
    }
    const QDateTime t(ResetDate->date(), TimePicker->time());
    if (DbError e = changeBackupRow(*s, [&](BackupRow& row) {
            row.Mask = row.Plate = row.Structure = row.Film = t;
        }))
        tell(dbErrorText(e));
    UpdateExportConfig();
}

void TFrmSettings::OpenDestPathClick() {
    if (!main_) return;
    std::optional<QString> chosen;
    if (folderChooser) {
        chosen = folderChooser(main_->HomeDir);
    } else {
        // The dialog lets the operator type and create a new folder.
        const QString d =
            QFileDialog::getExistingDirectory(this, OpenDestPath->toolTip(), main_->HomeDir);
        if (!d.isEmpty()) chosen = d;
    }
    if (!chosen || chosen->isEmpty()) return;
    if (chosen->size() > DirLength) {
        tell(tooLong(*chosen));
        return;
    }
    DestPathEdit->setText(QDir::toNativeSeparators(*chosen)); // stored by Apply
}

void TFrmSettings::BackUpTimerTimer() {
    BackUpTimer->stop();
    if (planner_.tick(Suspendbx->isChecked())) {
        PerformBackup();
        return;
    }
    // Looked early (or suspended: then nothing is planned until the plan is made again).
    if (planner_.armed()) startBackUpTimer();
}

void TFrmSettings::ImmediateBackupbtnClick() {
    PerformBackup(); // also while suspended
}

void TFrmSettings::PerformBackup() {
    if (backupRunning_) return;
    DatabaseStore* s = store();
    if (!s || !s->isOpen()) {
        tell(backupText(lang::msg::BackupNoDatabase));
        UpdateExportConfig();
        return;
    }
    BackUpTimer->stop();
    // 1. A folder that is not there (or of another machine) before anything is shown.
    BackupRow row;
    if (!s->readBackup(row) && !backupFolderExists(row.DIR)) {
        tell(backupText(lang::msg::BackupFolderMissing));
        UpdateExportConfig();
        return;
    }
    // 2. The message window, painted before the work starts.
    backupRunning_ = true;
    TMyMessageFrm* m = messageWindow();
    m->showText(backupText(lang::msg::BackupInProgress));
    m->raise();
    m->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // 3. The export of each kind.
    BackupOptions o;
    o.now = now();
    o.openFile = backupFileOpener;
    const BackupResult r = taviron::PerformBackup(*s, o);

    // 4. Done.
    QApplication::restoreOverrideCursor();
    m->hide();
    backupRunning_ = false;
    switch (r.status) {
    case BackupResult::Done:
        break;
    case BackupResult::NoDatabase:
        tell(backupText(lang::msg::BackupNoDatabase));
        break;
    case BackupResult::FolderMissing:
        tell(backupText(lang::msg::BackupFolderMissing));
        break;
    case BackupResult::Failed: {
        QStringList kinds;
        for (DbTable t : r.exported) {
            const Language& l = main_->lang;
            const QString menu = QString::fromLatin1(lang::MAINMENU);
            namespace mm = lang::mainmenu;
            const int page = t == DbTable::Mask     ? mm::PageLams
                             : t == DbTable::Plate  ? mm::PagePlate
                             : t == DbTable::Splate ? mm::PageStructure
                                                    : mm::PageFilm;
            kinds << (l.hasSection(menu) ? l.text(menu, page) : tableName(t));
        }
        const QString done = kinds.isEmpty() ? backupText(lang::msg::BackupNoKindDone)
                                             : kinds.join(QStringLiteral(", "));
        // Stopped before a file was begun (the database was busy): the folder.
        const QString file = r.failedFile.isEmpty() ? DestPathEdit->text() : r.failedFile;
        tell(backupText(lang::msg::BackupStopped)
                 .arg(QDir::toNativeSeparators(file), r.reason, done));
        break;
    }
    }
    // 5. The next plan.
    UpdateExportConfig();
}

} // namespace taviron
