// The daily backup on a temporary SQLite database: what the first and the following backups
// export, names that never replace a file, a reset of the last-export times, failures that leave
// no file behind and the times unchanged, bad destination folders, and two stations.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "database/db_window_model.h"
#include "full_disk.h"
#include "settings/backup.h"

using namespace taviron;

namespace {

// Creates an application only if none exists, so tests in this binary can share it. It is never
// deleted, and argc and argv are static for the same reason as in the server fixture.
void ensureApp() {
    static int argc = 1;
    static char name[] = "test_settings";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The format keeps milliseconds, for example "2026-06-09 10:00:00.900", which the tests need to
// order two rows within one second. It carries no time zone.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

using taviron::testing_backup::FullDisk;

class Backup : public ::testing::Test {
protected:
    // The empty database file must exist before OpenTVDB opens it, and the backup row can only be
    // written after the open. It is pointed at the temporary folder so files() sees every export.
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(home.isValid());
        dir = home.path() + QStringLiteral("/backup");
        ASSERT_TRUE(QDir().mkpath(dir));
        key = home.path() + QStringLiteral("/t.abs");
        ASSERT_TRUE(DatabaseStore::createEmptyFile(key).ok());
        const DbError e = store.OpenTVDB(key, home.path());
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
        setRow([&](BackupRow& r) { r.DIR = dir; });
    }

    // Reads, changes and writes the stored row, so fields the lambda leaves alone keep their
    // stored values. A failed ASSERT here only returns from this helper.
    void setRow(const std::function<void(BackupRow&)>& change) {
        BackupRow r;
        ASSERT_TRUE(store.readBackup(r).ok());
        change(r);
        ASSERT_TRUE(store.writeBackup(r).ok());
    }
    BackupRow row() {
        BackupRow r;
        EXPECT_TRUE(store.readBackup(r).ok());
        return r;
    }

    qint64 add(DbTable t, const QDateTime& dt, const QString& job = QStringLiteral("J1")) {
        TMessung m;
        // Mask rows get MT_LAMSDOT and every other table MT_PLATEDOT. The picture is the 8-byte
        // PNG signature.
        m.aType = t == DbTable::Mask ? MT_LAMSDOT : MT_PLATEDOT;
        m.DotArea = 12.345;
        qint64 id = 0;
        const DbError e =
            store.addEncoded(t, dt, QByteArray("\x89PNG\r\n\x1a\n", 8), m, {},
                             {job, QStringLiteral("P"), QStringLiteral("Op"), {}}, &id);
        EXPECT_TRUE(e.ok()) << e.text.toStdString();
        return id;
    }

    // The default moment gives the stamp 202606100230 in file names. lockWaitMs of 300 bounds how
    // long a run waits for a lock that another station holds. An empty openFile leaves opening the
    // file to PerformBackup.
    BackupResult run(const QDateTime& now = at("2026-06-10 02:30:00.000"),
                     std::function<std::unique_ptr<AtomicFileDevice>(const QString&)> open = {}) {
        BackupOptions o;
        o.now = now;
        o.locale = QLocale::c();
        o.lockWaitMs = 300;
        o.openFile = std::move(open);
        return PerformBackup(store, o);
    }

    QStringList files() const {
        // Hidden and system files are listed too, so a leftover temporary file would show. Sorting
        // by name puts FILM before MASK before PLATE.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QByteArray read(const QString& name) const {
        QFile f(dir + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The database window's export of these rows.
    QByteArray windowExport(DbTable t, const std::vector<qint64>& ids) {
        // Written into home, not the backup folder, so it never shows up in files().
        const QString fn = home.path() + QStringLiteral("/window.txt");
        EXPECT_TRUE(SaveToTxT(fn, store, t, ids, QLocale::c()).ok());
        QFile f(fn);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
    QString dir, key;
    // The name "B" sets this store apart from the second station "B2" further down.
    DatabaseStore store{QStringLiteral("B")};
};

TEST_F(Backup, FirstExportsEveryRowThenOnlyNewerOnes) {
    // Stored out of time order, and within one second: the milliseconds count.
    const qint64 m2 = add(DbTable::Mask, at("2026-06-09 10:00:00.900"));
    const qint64 m1 = add(DbTable::Mask, at("2026-06-09 10:00:00.100"));
    const qint64 p1 = add(DbTable::Plate, at("2026-06-08 08:00:00.000"));
    const qint64 f1 = add(DbTable::Film, at("2026-06-01 07:00:00.000"));
    // The database window keeps its own filter whatever the backup does.
    DbGridModel grid(store, DbTable::Mask);
    // A filter that matches no row lets the test check that the backup leaves the grid's filter
    // and row count as they were.
    DbFilter mine;
    mine.job = QStringLiteral("nothing%");
    ASSERT_TRUE(grid.setFilter(mine, true).ok());

    BackupResult r = run();
    ASSERT_EQ(r.status, BackupResult::Done) << r.reason.toStdString();
    EXPECT_EQ(files(), QStringList({"FILM_202606100230.txt", "MASK_202606100230.txt",
                                    "PLATE_202606100230.txt"})); // no structure rows, no file
    // Structure is missing from the list because it has no rows and gets no file.
    EXPECT_EQ(r.exported, (std::vector<DbTable>{DbTable::Mask, DbTable::Plate, DbTable::Film}));
    // Oldest first, the picture's cells empty: the window's export of the same rows.
    EXPECT_EQ(read("MASK_202606100230.txt"), windowExport(DbTable::Mask, {m1, m2}));
    EXPECT_EQ(read("PLATE_202606100230.txt"), windowExport(DbTable::Plate, {p1}));
    EXPECT_EQ(read("FILM_202606100230.txt"), windowExport(DbTable::Film, {f1}));
    const BackupRow b = row();
    // Although stored first, the .900 row is the newest, so it becomes the mask's last-export
    // time.
    EXPECT_EQ(b.Mask, at("2026-06-09 10:00:00.900"));
    EXPECT_EQ(b.Plate, at("2026-06-08 08:00:00.000"));
    EXPECT_FALSE(b.Structure.isValid());
    EXPECT_EQ(b.Film, at("2026-06-01 07:00:00.000"));
    EXPECT_EQ(grid.filter().job, QStringLiteral("nothing%"));
    EXPECT_EQ(grid.rowCount(), 0);

    // The next day: nothing new, nothing written.
    r = run(at("2026-06-11 02:30:00.000"));
    EXPECT_EQ(r.status, BackupResult::Done);
    EXPECT_TRUE(r.files.isEmpty());
    EXPECT_EQ(files().size(), 3);

    // One new structure row and one plate row: only they go out.
    const qint64 s1 = add(DbTable::Splate, at("2026-06-11 09:00:00.000"));
    const qint64 p2 = add(DbTable::Plate, at("2026-06-11 09:30:00.001"));
    r = run(at("2026-06-12 02:30:00.000"));
    EXPECT_EQ(r.files.size(), 2);
    EXPECT_EQ(read("STRUCTURE_202606120230.txt"), windowExport(DbTable::Splate, {s1}));
    EXPECT_EQ(read("PLATE_202606120230.txt"), windowExport(DbTable::Plate, {p2}));
    // Only the plate time moves. The mask time stays where the first backup left it.
    EXPECT_EQ(row().Plate, at("2026-06-11 09:30:00.001"));
    EXPECT_EQ(row().Mask, b.Mask);
}

TEST_F(Backup, TwoBackupsInOneMinuteWriteTwoFiles) {
    add(DbTable::Mask, at("2026-06-09 10:00:00.000"));
    ASSERT_EQ(run().files.size(), 1);
    const QByteArray first = read("MASK_202606100230.txt");
    // The row is newer than the first file's rows, so the second run in the same minute exports
    // only it, under the _2 name.
    const qint64 later = add(DbTable::Mask, at("2026-06-10 02:30:10.000"));
    const BackupResult r = run();
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_EQ(QFileInfo(r.files[0]).fileName(), QStringLiteral("MASK_202606100230_2.txt"));
    EXPECT_EQ(read("MASK_202606100230.txt"), first);
    EXPECT_EQ(read("MASK_202606100230_2.txt"), windowExport(DbTable::Mask, {later}));
    add(DbTable::Mask, at("2026-06-10 02:30:20.000"));
    EXPECT_EQ(QFileInfo(run().files.value(0)).fileName(),
              QStringLiteral("MASK_202606100230_3.txt"));
}

TEST_F(Backup, ResetIntoTheFutureExportsNothingUntilNewerRows) {
    add(DbTable::Mask, at("2026-06-09 10:00:00.000"));
    add(DbTable::Film, at("2026-06-09 11:00:00.000"));
    const QDateTime future = at("2026-07-01 00:00:00.000");
    // Every table's last-export time is set past every row, so nothing is exported.
    setRow([&](BackupRow& r) { r.Mask = r.Plate = r.Structure = r.Film = future; });
    BackupResult r = run();
    EXPECT_EQ(r.status, BackupResult::Done);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(row().Mask, future);
    // One millisecond past the stored time is enough to be exported.
    const qint64 newer = add(DbTable::Film, at("2026-07-01 00:00:00.001"));
    r = run(at("2026-07-02 02:30:00.000"));
    EXPECT_EQ(files(), QStringList{"FILM_202607020230.txt"});
    EXPECT_EQ(read("FILM_202607020230.txt"), windowExport(DbTable::Film, {newer}));
    EXPECT_EQ(row().Mask, future);
}

TEST_F(Backup, FullDiskLeavesNoFileAndTheTimesOfTheKindsNotDone) {
    add(DbTable::Mask, at("2026-06-09 10:00:00.000"));
    std::vector<qint64> plates;
    for (int i = 0; i < 300; ++i)
        plates.push_back(add(DbTable::Plate, at("2026-06-09 10:00:00.000").addSecs(i)));
    add(DbTable::Film, at("2026-06-09 12:00:00.000"));
    // Room for the mask file, not for the plate file.
    const qint64 room = windowExport(DbTable::Mask, {1}).size() + 2000;
    int opened = 0;
    BackupResult r = run(at("2026-06-10 02:30:00.000"), [&](const QString& path) {
        ++opened;
        return std::make_unique<FullDisk>(path, room);
    });
    EXPECT_EQ(r.status, BackupResult::Failed);
    EXPECT_EQ(opened, 2); // the film file is not started
    EXPECT_EQ(r.failedFile, dir + QStringLiteral("/PLATE_202606100230.txt"));
    EXPECT_EQ(r.reason, QStringLiteral("No space left on device"));
    EXPECT_EQ(r.exported, std::vector<DbTable>{DbTable::Mask});
    EXPECT_EQ(files(), QStringList{"MASK_202606100230.txt"}); // no plate file, no temporary file
    BackupRow b = row();
    // The mask time advances because its file was finished. The plate and film times stay unset,
    // so the next run exports those rows again.
    EXPECT_EQ(b.Mask, at("2026-06-09 10:00:00.000"));
    EXPECT_FALSE(b.Plate.isValid());
    EXPECT_FALSE(b.Film.isValid());

    // With room again the rest goes out, the mask rows not twice.
    r = run(at("2026-06-10 03:00:00.000"));
    EXPECT_EQ(r.status, BackupResult::Done) << r.reason.toStdString();
    // The retry at 03:00 writes plate and film under the new stamp and does not write the mask
    // file again.
    EXPECT_EQ(files(), QStringList({"FILM_202606100300.txt", "MASK_202606100230.txt",
                                    "PLATE_202606100300.txt"}));
    EXPECT_EQ(read("PLATE_202606100300.txt"), windowExport(DbTable::Plate, plates));
}

TEST_F(Backup, UnwritableFolderChangesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    add(DbTable::Mask, at("2026-06-09 10:00:00.000"));
    // Read and execute without write, so creating any file in the folder fails. The check is
    // skipped for root, which can still write here.
    ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const BackupResult r = run();
    // Write access is restored right after the run, before any check, so the temporary folder can
    // still be removed.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(r.status, BackupResult::Failed);
    EXPECT_EQ(r.failedFile, dir + QStringLiteral("/MASK_202606100230.txt"));
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(row().Mask.isValid());
}

TEST_F(Backup, BadFoldersAndNoDatabaseExportNothing) {
    add(DbTable::Mask, at("2026-06-09 10:00:00.000"));
    const QString plainFile = home.path() + QStringLiteral("/plain");
    QFile(plainFile).open(QIODevice::WriteOnly);
    // The list holds an empty path, a drive-letter path, a share path, a relative name, a folder
    // that does not exist and a plain file. Each must give FolderMissing and leave the mask time
    // unset.
    for (const QString& bad : {QStringLiteral(""), QStringLiteral("C:\\TAVIRON\\Backup"),
                               QStringLiteral("\\\\server\\share"), QStringLiteral("backup"),
                               home.path() + QStringLiteral("/gone"), plainFile}) {
        setRow([&](BackupRow& r) { r.DIR = bad; });
        const BackupResult r = run();
        EXPECT_EQ(r.status, BackupResult::FolderMissing) << bad.toStdString();
        EXPECT_FALSE(row().Mask.isValid()) << bad.toStdString();
    }
    EXPECT_TRUE(files().isEmpty());

    store.close();
    // With the store closed, the run reports NoDatabase instead of looking at the folder.
    EXPECT_EQ(run().status, BackupResult::NoDatabase);
}

TEST_F(Backup, StationsSharingTheDatabaseExportEachRowOnce) {
    add(DbTable::Mask, at("2026-06-09 10:00:00.000"));
    DatabaseStore other{QStringLiteral("B2")};
    ASSERT_TRUE(other.OpenTVDB(key, home.path()).ok());
    // The other station's backup holds the lock: this one waits, then gives up untouched.
    BackupRow held;
    // The other station holds the backup lock for up to 1000, longer than this run's 300 wait, so
    // this run gives up with Failed.
    ASSERT_TRUE(other.beginBackup(held, 1000).ok());
    BackupResult r = run();
    EXPECT_EQ(r.status, BackupResult::Failed);
    EXPECT_TRUE(files().isEmpty());
    other.abortBackup();

    // One after the other in the same minute: the second finds the rows exported.
    r = run();
    ASSERT_EQ(r.files.size(), 1);
    BackupOptions o;
    o.now = at("2026-06-10 02:30:00.000");
    // The other station reads the last-export times from the shared database, so it finds nothing
    // newer and writes no file.
    const BackupResult second = PerformBackup(other, o);
    EXPECT_EQ(second.status, BackupResult::Done);
    EXPECT_TRUE(second.files.isEmpty());
    EXPECT_EQ(files(), QStringList{"MASK_202606100230.txt"});
}

TEST(BackupNames, StampAndFreeNames) {
    ensureApp();
    // Seconds are dropped: 03:04:59 becomes 0304.
    EXPECT_EQ(backupStamp(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 59))),
              QStringLiteral("202601020304"));
    QTemporaryDir d;
    EXPECT_EQ(backupFilePath(d.path(), QStringLiteral("MASK_"), QStringLiteral("202601020304")),
              d.path() + QStringLiteral("/MASK_202601020304.txt"));
    // A dangling link holds its name too.
    ASSERT_TRUE(QFile::link(d.path() + QStringLiteral("/nowhere"),
                            d.path() + QStringLiteral("/MASK_202601020304.txt")));
    // A trailing slash on the folder still gives a single slash. The dangling link counts as a
    // taken name, so the next free name gets _2.
    EXPECT_EQ(
        backupFilePath(d.path() + u'/', QStringLiteral("MASK_"), QStringLiteral("202601020304")),
        d.path() + QStringLiteral("/MASK_202601020304_2.txt"));
}

} // namespace
