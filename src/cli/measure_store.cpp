#include "cli/measure_store.h"

#include <QDateTime>
#include <QFileInfo>

#include "app/workbench.h"
#include "config/config.h"
#include "config/profile.h"
#include "database/database_store.h"

namespace taviron::cli {

int takeStoreOption(const std::vector<std::string>& args, size_t& i, StoreOptions& s,
                    std::string& error) {
    const std::string& a = args[i];
    if (a == "--store") {
        s.on = true;
        return 1;
    }
    QString* target = nullptr;
    std::string* raw = nullptr;
    if (a == "--job")
        target = &s.job.JobID;
    else if (a == "--plate")
        target = &s.job.Plate;
    else if (a == "--operator")
        target = &s.job.User;
    else if (a == "--comment")
        target = &s.job.Info;
    else if (a == "--database")
        raw = &s.database;
    else
        return -1;
    if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return 0;
    }
    const std::string& v = args[++i];
    if (target)
        *target = QString::fromStdString(v);
    else
        *raw = v;
    return 1;
}

bool checkStoreOptions(const StoreOptions& s, std::string& error) {
    if (s.on) return true;
    if (!s.database.empty() || !s.job.JobID.isEmpty() || !s.job.Plate.isEmpty() ||
        !s.job.User.isEmpty() || !s.job.Info.isEmpty()) {
        error = "--database, --job, --plate, --operator and --comment need --store";
        return false;
    }
    return true;
}

QString tableOfPage(int page) {
    switch (page) {
    case PG_LAMS:
        return QStringLiteral("MASK");
    case PG_PLATE:
        return QStringLiteral("PLATE");
    case PG_STRUCTURE:
        return QStringLiteral("SPLATE");
    case PG_FILM:
        return QStringLiteral("FILM");
    default:
        return {};
    }
}

bool storeRecords(const StoreOptions& s, const std::filesystem::path& homeDir,
                  const std::vector<std::filesystem::path>& files,
                  const std::vector<const MeasuredRecord*>& records, std::ostream& err) {
    const QString home = QString::fromStdString(homeDir.string());
    QString value;
    if (!s.database.empty()) {
        value = QString::fromStdString(s.database);
        DbTarget t;
        QString e;
        // A file named on the command line is made when missing; another process may be making
        // it at the same moment, which is fine.
        if (parseDbTarget(value, t, e) && t.engine == DbEngine::Sqlite &&
            !QFileInfo::exists(t.path)) {
            const DbError ce = DatabaseStore::createEmptyFile(t.path);
            if (ce && !QFileInfo::exists(t.path)) {
                err << "taviron-cli measure: " << ce.text.toStdString() << '\n';
                return false;
            }
        }
    } else {
        Config cfg;
        cfg.load(Profile(mainConfigFile(home)));
        value = cfg.databasePath(home);
    }
    DatabaseStore store;
    if (const DbError e = store.OpenTVDB(value, home)) {
        err << "taviron-cli measure: database " << value.toStdString() << ": "
            << e.text.toStdString() << '\n';
        for (size_t i = 0; i < records.size() && i < files.size(); ++i)
            if (records[i]) err << "taviron-cli measure: " << files[i].string() << ": not stored\n";
        return false;
    }
    if (!store.notice().isEmpty())
        err << "taviron-cli measure: " << store.notice().toStdString() << '\n';
    RecordStore& records_ = store;
    bool ok = true;
    for (size_t i = 0; i < records.size() && i < files.size(); ++i) {
        const MeasuredRecord* r = records[i];
        if (!r || !r->picture) continue;
        const QString table = tableOfPage(r->page);
        QString why =
            table.isEmpty() ? QStringLiteral("the page has no database table") : QString();
        if (why.isEmpty())
            why =
                records_.add(table, QDateTime::currentDateTime(), *r->picture, r->mess, {}, s.job);
        if (!why.isEmpty()) {
            err << "taviron-cli measure: " << files[i].string()
                << ": not stored: " << why.toStdString() << '\n';
            ok = false;
        }
    }
    return ok;
}

} // namespace taviron::cli
