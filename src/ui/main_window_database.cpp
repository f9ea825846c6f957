// The main window's part of the measurement database: File / "Create Database" and "Open
// Database", the opening at the first activation, and status panel 6.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "config/language_ids.h"
#include "database/database_store.h"
#include "ui/main_window.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {

// Filter for both database dialogs; the default suffix "abs" set in askDatabaseFile matches it, so
// a typed name without a suffix gets ".abs".
const char* const DatabaseFilter = "TAVIRON Database (*.abs)";

// Strips every '&' mnemonic marker so a menu text such as "&Create Database" becomes the dialog
// caption "Create Database".
QString menuCaption(const QAction* a) {
    QString t = a->text();
    return t.remove(QLatin1Char('&'));
}

} // namespace

void TFrmMain::connectDatabaseHandlers() {
    connect(OpenDatabase1, &QAction::triggered, this, [this] { OpenDatabase1Click(); });
    connect(CreateDatabase1, &QAction::triggered, this, [this] { CreateDatabase1Click(); });
}

// When databaseFileQuery is set, it replaces the dialog entirely. Save mode accepts a file that
// does not exist yet, while open mode demands an existing one. An empty result means the user
// cancelled.
QString TFrmMain::askDatabaseFile(bool save, const QString& caption, const QString& preset) {
    if (databaseFileQuery) return databaseFileQuery(save, caption, preset);
    QFileDialog d(this, caption, preset, QString::fromLatin1(DatabaseFilter));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("abs"));
    // The preset is usually a folder; it is preselected only when it names an existing file, as
    // OpenDatabase1Click passes for an Sqlite target.
    if (!save && QFileInfo(preset).isFile()) d.selectFile(preset);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

bool TFrmMain::OpenMeasurementDatabase() {
    const QString value = cfg.databasePath(HomeDir);
    DbTarget t;
    QString error;
    // Panel 6 is set before any open attempt, so it shows something even without a store. If the
    // value does not parse, only its file name is shown, e.g. "/home/u/DATABASE/a.abs" shows
    // "a.abs".
    setStatus(6, parseDbTarget(value, t, error) ? t.displayName() : QFileInfo(value).fileName());
    if (!DBStore) return false;
    const DbError e = DBStore->OpenTVDB(value, HomeDir);
    if (e) {
        // Each numeric error code is turned into its text from the language's "DBERROR" section.
        message("TAVIRON", dbErrorMessage(e, [this](int c) {
                               return lang.text(QStringLiteral("DBERROR"), c);
                           }).toStdString());
        // Another database may have stayed open: the panel names the one in use.
        if (DBStore->isOpen()) setStatus(6, DBStore->target().displayName());
        return false;
    }
    // A notice is shown, but the open still counts as a success.
    if (!DBStore->notice().isEmpty()) message("TAVIRON", DBStore->notice().toStdString());
    setStatus(6, DBStore->target().displayName());
    return true;
}

bool TFrmMain::useDatabaseKey(const QString& file) {
    // The key holds at most 254 characters; a longer path would be cut off.
    if (file.size() > Profile::PathBufferSize - 1) {
        message("TAVIRON", windowText(&lang, WindowText::PathTooLong).arg(file).toStdString());
        return false;
    }
    // cfg.DATABASE must hold the new file before the open, because OpenMeasurementDatabase reads
    // the path from cfg.
    const QString previous = cfg.DATABASE;
    cfg.DATABASE = file;
    if (!OpenMeasurementDatabase()) {
        // The previous database stays in use, and so does its key.
        cfg.DATABASE = previous;
        return false;
    }
    QString error;
    // The key is written only after a successful open. A failed write is reported, but the result
    // stays true because the new database is already in use.
    if (!cf.writeString(u"TAVIRON", u"DATABASE", cfg.DATABASE, &error))
        message("TAVIRON", error.toStdString());
    return true;
}

void TFrmMain::CreateDatabase1Click() {
    const QString folder = HomeDir + QStringLiteral("/DATABASE");
    // The result of mkpath is not checked; the folder only serves as the dialog's start.
    QDir().mkpath(folder);
    // On cancel the current database is reopened, which also refreshes panel 6.
    const QString file = askDatabaseFile(true, menuCaption(CreateDatabase1), folder);
    if (file.isEmpty()) {
        OpenMeasurementDatabase();
        return;
    }
    if (file.size() > Profile::PathBufferSize - 1) {
        useDatabaseKey(file); // says why
        return;
    }
    // The empty template is made from the schema when the program folder has none.
    const QString templ = folder + QStringLiteral("/TAVIRON.GEN");
    QString why;
    if (!QFileInfo::exists(templ)) {
        if (const DbError e = DatabaseStore::createEmptyFile(templ)) why = e.text;
    }
    // Checks run in order and stop at the first reason: a missing template that cannot be made,
    // then an existing target file, which is never overwritten, then a failed copy.
    if (why.isEmpty() && QFileInfo::exists(file))
        why = QStringLiteral("The file \"%1\" exists already.").arg(file);
    if (why.isEmpty() && !QFile::copy(templ, file))
        why = QStringLiteral("The template \"%1\" cannot be copied to \"%2\".").arg(templ, file);
    if (!why.isEmpty()) {
        message("TAVIRON", why.toStdString());
        OpenMeasurementDatabase(); // the previous database
        return;
    }
    // Gives the owner write access, whatever permissions the copy took from the template.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    // On failure, useDatabaseKey has already restored the previous key, so this reopens the
    // previous database.
    if (!useDatabaseKey(file)) OpenMeasurementDatabase();
}

void TFrmMain::OpenDatabase1Click() {
    const QString value = cfg.databasePath(HomeDir);
    DbTarget t;
    QString error;
    QString preset = HomeDir + QStringLiteral("/DATABASE");
    // The dialog starts at the current Sqlite file; any other or unparsable target falls back to
    // the DATABASE folder.
    if (parseDbTarget(value, t, error) && t.engine == DbEngine::Sqlite) preset = t.path;
    const QString file = askDatabaseFile(false, menuCaption(OpenDatabase1), preset);
    // Both a cancel and a failed switch leave the previous key, so reopening restores the previous
    // database and its panel text.
    if (file.isEmpty() || !useDatabaseKey(file)) OpenMeasurementDatabase();
}

} // namespace taviron
