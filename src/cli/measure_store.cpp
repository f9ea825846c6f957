/*
 * Parses the store options of the measure command, opens the measurement database and stores
 * measured records into it in file order. StoreSink opens the database once in its constructor and
 * then stores one record per call, with ok() turning false on any failure. StoreQueue sits between
 * the measuring threads and the storing side. Threads put each file's record by index, and drain
 * hands the records to a store callback in index order while limiting how many pictures wait in
 * memory.
 */
#include "cli/measure_store.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>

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
    // Text options go to the QString job fields and --database to the plain string, so exactly one
    // of target and raw is set once the option is known.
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
    // The value is looked for only after the option is recognised, so an unknown argument at the
    // end of the list still returns -1 rather than a usage error.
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
    // With --store every combination is accepted; without it, any non-empty job field or database
    // is a usage error.
    if (s.on) return true;
    if (!s.database.empty() || !s.job.JobID.isEmpty() || !s.job.Plate.isEmpty() ||
        !s.job.User.isEmpty() || !s.job.Info.isEmpty()) {
        error = "--database, --job, --plate, --operator and --comment need --store";
        return false;
    }
    return true;
}

// Any page other than these four gives an empty name, which store() reports as "the page has no
// database table".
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

struct StoreSink::Impl {
    DatabaseStore store;
    bool open = false;
};

StoreSink::StoreSink(const StoreOptions& s, const std::filesystem::path& homeDir, std::ostream& err)
    : d_(std::make_unique<Impl>()), opt_(s), err_(err) {
    const QString home = QString::fromStdString(homeDir.string());
    QString value;
    if (!s.database.empty()) {
        value = QString::fromStdString(s.database);
        DbTarget t;
        QString e;
        // A file named on the command line is made when missing; another process may be making
        // it at the same moment, which is fine.
        if (parseDbTarget(value, t, e) && t.engine == DbEngine::Sqlite &&
            !QFileInfo::exists(t.path) && !QFileInfo(t.path).isSymLink()) {
            const DbError ce = DatabaseStore::createEmptyFile(t.path);
            // Only a creation error that leaves the file still missing is fatal; if the file
            // exists by now, for example made by another process, the error is ignored.
            if (ce && !QFileInfo::exists(t.path)) {
                err << "taviron-cli measure: " << ce.text.toStdString() << '\n';
                ok_ = false;
                return;
            }
        }
    } else {
        // Without --database the value comes from the main configuration file of the home folder,
        // resolved by databasePath.
        Config cfg;
        cfg.load(Profile(mainConfigFile(home)));
        value = cfg.databasePath(home);
    }
    // On failure open stays false, so every later store() call is refused with "not stored".
    if (const DbError e = d_->store.OpenTVDB(value, home)) {
        err << "taviron-cli measure: database " << maskedDbValue(value).toStdString() << ": "
            << e.text.toStdString() << '\n';
        ok_ = false;
        return;
    }
    d_->open = true;
    // A notice from the store is printed but does not count as a failure.
    if (!d_->store.notice().isEmpty())
        err << "taviron-cli measure: " << d_->store.notice().toStdString() << '\n';
}

StoreSink::~StoreSink() = default;

bool StoreSink::isOpen() const {
    return d_->open;
}

// Reasons are checked in order: database not open, no picture, page without table, then the add
// itself, whose returned text is empty on success.
bool StoreSink::store(const std::filesystem::path& file, const MeasuredRecord& r) {
    QString why;
    if (!d_->open) {
        why = QStringLiteral("the database is not open");
    } else if (!r.picture) {
        why = QStringLiteral("no picture");
    } else {
        const QString table = tableOfPage(r.page);
        if (table.isEmpty()) why = QStringLiteral("the page has no database table");
        if (why.isEmpty()) {
            RecordStore& records = d_->store;
            // The record gets the current time, the picture, the measurement, an empty fifth
            // argument and the job data of the options.
            why =
                records.add(table, QDateTime::currentDateTime(), *r.picture, r.mess, {}, opt_.job);
        }
    }
    if (why.isEmpty()) return true;
    // When the database never opened, the constructor already printed why, so only "not stored" is
    // written here.
    if (d_->open)
        err_ << "taviron-cli measure: " << file.string() << ": not stored: " << why.toStdString()
             << '\n';
    else
        err_ << "taviron-cli measure: " << file.string() << ": not stored\n";
    // One failed record makes ok() false for the rest of the batch.
    ok_ = false;
    return false;
}

struct StoreQueue::Impl {
    std::mutex m;
    std::condition_variable changed;
    // Records put but not yet taken by drain; a taken slot is reset so its picture is released.
    std::vector<std::optional<MeasuredRecord>> records;
    // Whether file i was put, with or without a record; drain waits on this flag for the next
    // file.
    std::vector<bool> handed;
    size_t next = 0;    // the next file to store
    size_t waiting = 0; // pictures handed over and not yet stored
    size_t window = 1;
};

StoreQueue::StoreQueue(size_t count, size_t window) : d_(std::make_unique<Impl>()) {
    d_->records.resize(count);
    d_->handed.resize(count, false);
    // A window of 0 is raised to 1.
    d_->window = std::max<size_t>(1, window);
}

StoreQueue::~StoreQueue() = default;

void StoreQueue::put(size_t i, std::optional<MeasuredRecord> r) {
    std::unique_lock lock(d_->m);
    // An index at or beyond count is dropped without waking anyone.
    if (i >= d_->records.size()) return;
    // The thread with the next file always passes, so drain can always move on; any other thread
    // waits while window pictures are waiting. Example: window 2 with the records of files 3 and 4
    // waiting: a put of file 5 blocks, while a put of file 0 (the next one) does not.
    d_->changed.wait(lock, [&] { return i == d_->next || d_->waiting < d_->window; });
    // Only a real record counts against the window; an empty one just marks the file as handed
    // over.
    if (r) ++d_->waiting;
    d_->records[i] = std::move(r);
    d_->handed[i] = true;
    d_->changed.notify_all();
}

void StoreQueue::drain(const std::function<void(size_t, const MeasuredRecord&)>& store) {
    for (;;) {
        std::optional<MeasuredRecord> r;
        size_t i = 0;
        {
            std::unique_lock lock(d_->m);
            // Returns once every index up to count has been taken, so drain blocks until all files
            // have been put.
            if (d_->next >= d_->records.size()) return;
            d_->changed.wait(lock, [&] { return d_->handed[d_->next]; });
            i = d_->next;
            // The record is moved out under the lock and stored outside it, so measuring threads
            // can put while a picture is being stored.
            r = std::move(d_->records[i]);
            d_->records[i].reset();
        }
        if (r) store(i, *r);
        {
            std::lock_guard lock(d_->m);
            // waiting drops only after the store, so the picture being stored still counts against
            // the window.
            if (r) --d_->waiting;
            ++d_->next;
        }
        // Wakes puts waiting for window space or for their turn as the new next file.
        d_->changed.notify_all();
    }
}

} // namespace taviron::cli
