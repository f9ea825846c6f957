// The ExportData page of the real settings window offscreen, on the program's own database in a
// temporary program folder and with a fixed clock: the plan made from the backup row, the
// minute-wise look at the clock, Suspend, the immediate backup with its message window, a full
// disk, Reset, and backup rows that cannot be used.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include "../settings/full_disk.h"
#include "config/language_ids.h"
#include "database/database_store.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/shell_windows.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

using taviron::testing_backup::FullDisk;

// Parses "yyyy-MM-dd HH:mm:ss" in local time; text in any other form gives an invalid QDateTime.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Main window and settings window over their own database store, with the message box, clock and
// folder dialog replaced by lambdas, so tests collect messages, set the time through clockNow and
// choose folders without dialogs.
struct BackupWindow {
    TempHome home;
    DatabaseStore store{QStringLiteral("settings_backup")};
    std::unique_ptr<TFrmMain> w;
    std::unique_ptr<TFrmSettings> s;
    QStringList messages;
    QDateTime clockNow = at("2026-06-10 14:00:00");
    // What the folder chooser returns; an empty optional acts as a cancelled dialog. chooserStart
    // records the folder the chooser was opened on.
    std::optional<QString> chosen;
    QString chooserStart;
    QString dir;

    explicit BackupWindow(bool withDatabase = true) {
        app();
        // Backup target inside the temporary program folder, created at once so tests always
        // choose an existing folder.
        dir = home.path() + QStringLiteral("/backup");
        QDir().mkpath(dir);
        w = std::make_unique<TFrmMain>(home.path());
        if (withDatabase) w->setDatabaseStore(&store);
        s = std::make_unique<TFrmSettings>(w.get());
        s->showMessage = [this](const QString& m) { messages << m; };
        s->clock = [this] { return clockNow; };
        s->folderChooser = [this](const QString& start) {
            chooserStart = start;
            return chosen;
        };
        // The settings window is handed over before FirstActivation, which opens the database and
        // fills the ExportData page from its backup row, as the first test checks.
        w->setSettingsWindow(s.get());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    ~BackupWindow() { s.reset(); }

    // Stores one row in table t at time dt; mask rows get MT_LAMSDOT, rows of every other table
    // MT_PLATEDOT.
    void add(DbTable t, const QDateTime& dt) {
        TMessung m;
        m.aType = t == DbTable::Mask ? MT_LAMSDOT : MT_PLATEDOT;
        m.DotArea = 12.3;
        EXPECT_TRUE(store.addEncoded(t, dt, QByteArray("\x89PNG\r\n\x1a\n", 8), m, {}, {}).ok());
    }
    // Chooses the folder and the time entry and applies them.
    void apply(int entry, const QString& folder) {
        // The chooser's answer must be set before the folder button is clicked; Apply then stores
        // folder and time entry in the backup row.
        chosen = folder;
        s->OpenDestPath->click();
        s->BackUpTimeList->setCurrentIndex(entry);
        s->Applybtn->click();
    }
    // Reads the stored backup row back, so tests check what was written rather than what the page
    // shows.
    BackupRow row() {
        BackupRow r;
        EXPECT_TRUE(store.readBackup(r).ok());
        return r;
    }
    // Hidden files are listed too, so a half-written file left in the folder would show up in the
    // checks.
    QStringList files() const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString msg(int j) const { return w->lang.GetMessageString(j); }
    // The text the page uses for a moment, formatted by nextBackUpText in the system time zone.
    QString planned(const char* t) const {
        return nextBackUpText(at(t), QTimeZone::systemTimeZone());
    }
};

TEST(Ui_SettingsBackup, PlansFromTheRowLooksEveryMinuteAndRunsAtTheTime) {
    BackupWindow b;
    // The database's row as opened: the program folder, "Never".
    EXPECT_EQ(b.s->DatabaseEdit->text(),
              QDir::toNativeSeparators(b.home.path() + QStringLiteral("/DATABASE/TAVIRON.abs")));
    // The destination starts as the program folder, in native separators.
    EXPECT_EQ(b.s->DestPathEdit->text(), QDir::toNativeSeparators(b.home.path()));
    EXPECT_EQ(b.s->BackUpTimeList->currentIndex(), 0);
    EXPECT_FALSE(b.s->BackUpTimer->isActive());
    EXPECT_TRUE(b.s->Applybtn->isEnabled());

    // The chosen folder is stored only by Apply.
    b.chosen = b.dir;
    // The folder button only fills the edit; the row keeps its old DIR until Apply.
    b.s->OpenDestPath->click();
    EXPECT_EQ(b.chooserStart, b.home.path());
    EXPECT_EQ(b.s->DestPathEdit->text(), b.dir);
    EXPECT_EQ(b.row().DIR, QDir::toNativeSeparators(b.home.path()));

    // "02:30 AM" at 14:00: tomorrow; the timer looks again within a minute.
    b.apply(6, b.dir);
    EXPECT_EQ(b.row().DIR, b.dir);
    EXPECT_EQ(b.row().Time, 6);
    EXPECT_EQ(b.s->NextBAckUp->text(), b.planned("2026-06-11 02:30:00"));
    ASSERT_TRUE(b.s->BackUpTimer->isActive());
    // Right after planning the timer looks every BackUpCheckMs.
    EXPECT_EQ(b.s->BackUpTimer->interval(), BackUpCheckMs);

    b.add(DbTable::Mask, at("2026-06-10 15:00:00"));
    b.clockNow = at("2026-06-11 02:29:30");
    // At 02:29:30 the timer shortens its interval to the 30 s left before 02:30:00, so the next
    // look lands on the planned minute.
    b.s->BackUpTimerTimer(); // early: nothing yet
    EXPECT_TRUE(b.files().isEmpty());
    EXPECT_EQ(b.s->BackUpTimer->interval(), 30000);
    b.clockNow = at("2026-06-11 02:30:00");
    b.s->BackUpTimerTimer();
    // The file name carries the moment of the backup from the clock, while MaskEdit shows the
    // newest row backed up (15:00 on 10 June); the empty plate table leaves PlateEdit empty.
    EXPECT_EQ(b.files(), QStringList{"MASK_202606110230.txt"});
    EXPECT_EQ(b.s->MaskEdit->text(), b.planned("2026-06-10 15:00:00"));
    EXPECT_TRUE(b.s->PlateEdit->text().isEmpty());
    // After the run the plan moves on one day, to 02:30 on 12 June.
    EXPECT_EQ(b.s->NextBAckUp->text(), b.planned("2026-06-12 02:30:00"));
    EXPECT_TRUE(b.s->BackUpTimer->isActive());
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join('\n').toStdString();

    // Suspended: the planned moment passes without a backup, and nothing is planned.
    b.s->Suspendbx->setChecked(true);
    b.add(DbTable::Mask, at("2026-06-11 15:00:00"));
    // Five seconds past the plan while suspended: no second file, the timer stops, and the old
    // plan's text stays.
    b.clockNow = at("2026-06-12 02:30:05");
    b.s->BackUpTimerTimer();
    EXPECT_EQ(b.files().size(), 1);
    EXPECT_FALSE(b.s->BackUpTimer->isActive());
    EXPECT_EQ(b.s->NextBAckUp->text(), b.planned("2026-06-12 02:30:00"));

    // An immediate backup runs also while suspended, behind the message window, and plans anew.
    bool shownFirst = false;
    // The opener runs when the file is opened, so it checks that the frameless message window with
    // the BackupInProgress text is already visible at that moment.
    b.s->backupFileOpener = [&](const QString& path) {
        TMyMessageFrm* m = b.s->messageWindow();
        shownFirst = m->isVisible() && (m->windowFlags() & Qt::FramelessWindowHint) &&
                     m->findChild<QLabel*>()->text() == b.msg(lang::msg::BackupInProgress);
        // A real file device, so the backup still writes its file.
        return std::make_unique<AtomicFileDevice>(path);
    };
    b.clockNow = at("2026-06-12 02:31:00");
    b.s->ImmediateBackupbtn->click();
    EXPECT_TRUE(shownFirst);
    EXPECT_FALSE(b.s->messageWindow()->isVisible());
    EXPECT_EQ(b.files(), QStringList({"MASK_202606110230.txt", "MASK_202606120231.txt"}));
    // The new plan is counted from 02:31 on 12 June, giving 02:30 on 13 June, and the timer runs
    // again.
    EXPECT_EQ(b.s->NextBAckUp->text(), b.planned("2026-06-13 02:30:00"));
    EXPECT_TRUE(b.s->BackUpTimer->isActive());

    // "Never" stops the timer and keeps the last plan's text; midnight shows its time.
    b.apply(0, b.dir);
    EXPECT_FALSE(b.s->BackUpTimer->isActive());
    EXPECT_EQ(b.s->NextBAckUp->text(), b.planned("2026-06-13 02:30:00"));
    // Entry 1 is midnight: from 02:31 on 12 June the next one is 13 June 00:00, shown with its
    // seconds.
    b.apply(1, b.dir);
    EXPECT_EQ(b.s->NextBAckUp->text(), b.planned("2026-06-13 00:00:00"));
    EXPECT_TRUE(b.s->NextBAckUp->text().endsWith(QStringLiteral(" 00:00:00")));
}

TEST(Ui_SettingsBackup, FullDiskNamesFileReasonAndKindsDoneAndPlansAgain) {
    BackupWindow b;
    b.apply(6, b.dir);
    b.add(DbTable::Mask, at("2026-06-10 09:00:00"));
    // 200 plate rows one second apart make the plate file far larger than the single mask row.
    for (int i = 0; i < 200; ++i)
        b.add(DbTable::Plate, at("2026-06-10 09:00:00").addSecs(i));
    // 3000 bytes of room let the mask file through and make the plate file fail.
    b.s->backupFileOpener = [](const QString& path) {
        return std::make_unique<FullDisk>(path, 3000); // room for the single mask row
    };
    b.s->ImmediateBackupbtn->click();
    const QString plate =
        QDir::toNativeSeparators(b.dir + QStringLiteral("/PLATE_202606101400.txt"));
    // The kinds already done are named by their page names; here only the mask page.
    const QString lams =
        b.w->lang.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::PageLams);
    ASSERT_EQ(b.messages.size(), 1);
    EXPECT_EQ(b.messages[0], b.msg(lang::msg::BackupStopped)
                                 .arg(plate, QStringLiteral("No space left on device"), lams));
    EXPECT_TRUE(b.messages[0].contains(plate));
    // Only the mask file remains; no trace of the failed plate file stays in the folder, hidden or
    // not.
    EXPECT_EQ(b.files(), QStringList{"MASK_202606101400.txt"});
    EXPECT_FALSE(b.s->MaskEdit->text().isEmpty());
    EXPECT_TRUE(b.s->PlateEdit->text().isEmpty());
    // The plate date in the row stays invalid, so the next run starts the plates over, and the
    // timer still plans that run.
    EXPECT_FALSE(b.row().Plate.isValid());
    EXPECT_TRUE(b.s->BackUpTimer->isActive());

    // Nothing done at all names no kind.
    b.messages.clear();
    // Ten bytes fit no kind, so the message carries the BackupNoKindDone text in place of a list
    // of kinds.
    b.s->backupFileOpener = [](const QString& path) {
        return std::make_unique<FullDisk>(path, 10);
    };
    b.s->ImmediateBackupbtn->click();
    ASSERT_EQ(b.messages.size(), 1);
    EXPECT_TRUE(b.messages[0].contains(b.msg(lang::msg::BackupNoKindDone)));
}

TEST(Ui_SettingsBackup, ResetIntoTheFutureSkipsTheRowsUpToIt) {
    BackupWindow b;
    b.apply(6, b.dir);
    b.add(DbTable::Film, at("2026-06-10 09:00:00"));
    // Resetting to 1 July 08:00 sets all four kinds' last dates to that moment, so rows up to it
    // count as backed up.
    b.s->ResetDate->setDate(QDate(2026, 7, 1));
    b.s->TimePicker->setTime(QTime(8, 0));
    b.s->Resetbtn->click();
    for (QLineEdit* e : {b.s->MaskEdit, b.s->PlateEdit, b.s->StructureEdit, b.s->FilmEdit})
        EXPECT_EQ(e->text(), b.planned("2026-07-01 08:00:00"));
    // The film row of 10 June lies before the reset point: no file.
    b.s->ImmediateBackupbtn->click();
    EXPECT_TRUE(b.files().isEmpty());
    // A row one second after the reset point is backed up; the file name takes the clock (still 10
    // June 14:00), FilmEdit the row's time.
    b.add(DbTable::Film, at("2026-07-01 08:00:01"));
    b.s->ImmediateBackupbtn->click();
    EXPECT_EQ(b.files(), QStringList{"FILM_202606101400.txt"});
    EXPECT_EQ(b.s->FilmEdit->text(), b.planned("2026-07-01 08:00:01"));
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join('\n').toStdString();
}

TEST(Ui_SettingsBackup, UnusableRowsAndNoDatabaseGiveMessagesAndNoFile) {
    BackupWindow b;
    b.add(DbTable::Mask, at("2026-06-10 09:00:00"));
    // Written by another program or another machine, seen at the next opening.
    for (const QString& bad : {QStringLiteral(""), QStringLiteral("C:\\TAVIRON\\Backup"),
                               QStringLiteral("\\\\server\\backup")}) {
        BackupRow r = b.row();
        r.DIR = bad;
        // Time 99 is no entry of the list; reopening shows it as "Never" with the timer stopped.
        r.Time = 99;
        ASSERT_TRUE(b.store.writeBackup(r).ok());
        ASSERT_TRUE(b.w->OpenMeasurementDatabase());
        // The unusable folder is shown as stored, not replaced.
        EXPECT_EQ(b.s->DestPathEdit->text(), bad);
        EXPECT_EQ(b.s->BackUpTimeList->currentIndex(), 0); // as "Never"
        EXPECT_FALSE(b.s->BackUpTimer->isActive());
        b.messages.clear();
        // Each of these folders gives exactly the BackupFolderMissing message, and no message
        // window is left open.
        b.s->ImmediateBackupbtn->click();
        EXPECT_EQ(b.messages, QStringList{b.msg(lang::msg::BackupFolderMissing)})
            << bad.toStdString();
        EXPECT_FALSE(b.s->messageWindow()->isVisible());
    }
    EXPECT_TRUE(b.files().isEmpty());
    // No mask date was written, since nothing was backed up.
    EXPECT_FALSE(b.row().Mask.isValid());

    // A folder name the row cannot hold is refused, not cut.
    b.messages.clear();
    // A slash and 300 characters: one message, the time entry is still stored, and the folder is
    // not stored cut to 255 characters.
    b.apply(6, QStringLiteral("/") + QString(300, QLatin1Char('d')));
    EXPECT_EQ(b.messages.size(), 1);
    EXPECT_EQ(b.row().Time, 6);
    EXPECT_NE(b.row().DIR.size(), 255);

    BackupWindow none(false);
    // Called directly because the buttons are disabled; the two calls together give one
    // BackupNoDatabase message.
    none.s->PerformBackup(); // the buttons are disabled without a database
    none.s->BackUpTimerTimer();
    EXPECT_EQ(none.messages, QStringList{none.msg(lang::msg::BackupNoDatabase)});
    EXPECT_FALSE(none.s->Applybtn->isEnabled());
}

} // namespace
