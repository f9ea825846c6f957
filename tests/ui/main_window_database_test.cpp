// The main window's database commands offscreen: the first activation opens the default
// database, Create Database copies the template made from the schema, Open Database switches,
// and failures keep the previous database and key.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>

#include "config/profile.h"
#include "database/database_store.h"
#include "ui/main_window.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Drives the main window's database commands offscreen, with the file dialog replaced by a
// callback that records each request and returns a preset answer. Each test builds a DbWindow,
// calls FirstActivation before any command, sets answer, triggers a menu action, then checks the
// store's target, the DATABASE key in the INI file and status field 6. The failure cases check
// that the previous database, its key and its rows are kept.
struct DbWindow {
    TempHome home;
    DatabaseStore store{QStringLiteral("ui")};
    std::unique_ptr<TFrmMain> w;
    QString answer; // what the file dialog returns
    QStringList asked;
    DbWindow() {
        app();
        w = std::make_unique<TFrmMain>(home.path());
        w->setDatabaseStore(&store);
        // Each request is logged as "save|caption|preset" or "open|caption|preset", so tests see
        // which dialog was asked for and where it started; an empty answer plays a cancelled
        // dialog.
        w->databaseFileQuery = [this](bool save, const QString& caption, const QString& preset) {
            asked << QStringLiteral("%1|%2|%3").arg(save ? "save" : "open", caption, preset);
            return answer;
        };
    }
    // Reads the DATABASE entry of the TAVIRON section from the temp home's INI, empty when absent.
    QString key() const {
        return Profile(home.path() + QStringLiteral("/TAVIRON.INI"))
            .readString(u"TAVIRON", u"DATABASE", QString(), Profile::PathBufferSize);
    }
};

TEST(Ui_Database, FirstActivationOpensTheDefaultDatabaseAndNamesIt) {
    DbWindow d;
    // Every later command relies on this call having opened the default database.
    ASSERT_TRUE(d.w->FirstActivation()) << d.w->lastError().toStdString();
    EXPECT_TRUE(d.store.isOpen());
    EXPECT_TRUE(QFile::exists(d.home.path() + QStringLiteral("/DATABASE/TAVIRON.abs")));
    EXPECT_EQ(d.w->status(6), QStringLiteral("TAVIRON.abs"));
}

TEST(Ui_Database, CreateCopiesTheTemplateAndRefusesExistingFilesAndLongPaths) {
    DbWindow d;
    ASSERT_TRUE(d.w->FirstActivation());
    const QString fresh = d.home.path() + QStringLiteral("/DATABASE/new.abs");
    d.answer = fresh;
    d.w->CreateDatabase1->trigger();
    ASSERT_EQ(d.asked.size(), 1);
    // The save dialog starts in the DATABASE folder, not at the current file.
    EXPECT_EQ(d.asked[0], QStringLiteral("save|Create Database|") + d.home.path() +
                              QStringLiteral("/DATABASE"));
    EXPECT_TRUE(QFile::exists(d.home.path() + QStringLiteral("/DATABASE/TAVIRON.GEN")));
    EXPECT_EQ(d.store.target().path, fresh);
    EXPECT_EQ(d.key(), fresh);
    EXPECT_EQ(d.w->status(6), QStringLiteral("new.abs"));
    TMessung m;
    // Stores one plate row so the refused creates below can be shown to leave record 1 readable.
    ASSERT_TRUE(
        d.store.AddPLATEMessung(QDateTime::currentDateTime(), Plane(ImWidth, ImHeight), m, {}, {})
            .ok());

    // Creating over an existing file, or a path the key cannot hold, keeps the database in use.
    const QString other = d.home.path() + QStringLiteral("/DATABASE/") +
                          QString(260, QLatin1Char('x')) + QStringLiteral(".abs");
    // fresh now exists, and other has a 260-character file name; both creates must be refused.
    for (const QString& target : {fresh, other}) {
        d.answer = target;
        d.w->CreateDatabase1->trigger();
        EXPECT_EQ(d.store.target().path, fresh);
        EXPECT_EQ(d.key(), fresh);
        EXPECT_TRUE(d.store.isOpen());
        StoredRecord r;
        EXPECT_TRUE(d.store.getRecord(DbTable::Plate, 1, r).ok()) << "the rows are still there";
    }
}

TEST(Ui_Database, OpenSwitchesAndAFailedOpenKeepsThePreviousDatabaseAndKey) {
    DbWindow d;
    ASSERT_TRUE(d.w->FirstActivation());
    const QString second = d.home.path() + QStringLiteral("/second.abs");
    ASSERT_TRUE(DatabaseStore::createEmptyFile(second).ok());
    d.answer = second;
    d.w->OpenDatabase1->trigger();
    // The open dialog starts at the current database file.
    EXPECT_EQ(d.asked.value(0), QStringLiteral("open|Open Database|") + d.home.path() +
                                    QStringLiteral("/DATABASE/TAVIRON.abs"));
    EXPECT_EQ(d.store.target().path, second);
    EXPECT_EQ(d.key(), second);
    EXPECT_EQ(d.w->status(6), QStringLiteral("second.abs"));

    const QString junk = d.home.path() + QStringLiteral("/junk.abs");
    d.home.writeFile(QStringLiteral("junk.abs"), QByteArray("not a database at all"));
    // Neither a file of plain text nor a missing file may replace second, its key or its status
    // text.
    for (const QString& target : {junk, d.home.path() + QStringLiteral("/gone.abs")}) {
        d.answer = target;
        d.w->OpenDatabase1->trigger();
        EXPECT_EQ(d.store.target().path, second) << target.toStdString();
        EXPECT_TRUE(d.store.isOpen());
        EXPECT_EQ(d.key(), second);
        EXPECT_EQ(d.w->status(6), QStringLiteral("second.abs"));
    }
    // Cancelled: the same database again.
    d.answer.clear();
    // answer is empty here, so the command must change nothing.
    d.w->OpenDatabase1->trigger();
    EXPECT_EQ(d.store.target().path, second);
}

} // namespace
