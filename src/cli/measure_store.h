#pragma once
// "taviron-cli measure --store": each measured record goes into the measurement database as the
// report dialog's "Save to database" stores it (table by page, the picture, the job data, no
// report path). Several processes may store into one database at the same time.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/measurement.h"
#include "app/record_store.h"
#include "imaging/plane.h"

namespace taviron::cli {

struct StoreOptions {
    bool on = false;      // --store
    std::string database; // --database FILE|URL (else the "DATABASE" key of the program folder)
    TJobDesc job;         // --job, --plate, --operator, --comment
};

// Takes the store option at args[i] (advancing i past its value): 1 taken, 0 a usage error (in
// error), -1 not a store option.
int takeStoreOption(const std::vector<std::string>& args, size_t& i, StoreOptions& s,
                    std::string& error);
// Usage errors of the store options as a whole (job data without --store).
bool checkStoreOptions(const StoreOptions& s, std::string& error);

// The table of a page: LAMS "MASK", Plate "PLATE", Structure "SPLATE", Film "FILM"; empty for
// other pages.
QString tableOfPage(int page);

// What one measured file leaves for storing.
struct MeasuredRecord {
    int page = -1;
    TMessung mess;
    std::shared_ptr<const Plane> picture;
};

// The database of a batch, opened once before the first file is measured, each record stored
// as soon as it and the records of the files before it are measured: a run broken off keeps
// what it stored, and memory stays flat however many files there are.
class StoreSink {
public:
    // Opens the database of the options (a named file that does not exist yet is made). On
    // failure the reason goes to err and every record later handed over is named "not stored".
    StoreSink(const StoreOptions& s, const std::filesystem::path& homeDir, std::ostream& err);
    ~StoreSink();
    StoreSink(const StoreSink&) = delete;
    StoreSink& operator=(const StoreSink&) = delete;

    bool isOpen() const;
    // Stores one record of the file; false (named on err) when it failed.
    bool store(const std::filesystem::path& file, const MeasuredRecord& r);
    // False once anything failed, the opening included.
    bool ok() const { return ok_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    const StoreOptions& opt_;
    std::ostream& err_;
    bool ok_ = true;
};

// Hands the records of a batch from the measuring threads to the storing thread in the order of
// the files. At most `window` pictures wait; a thread whose file is not the next to store waits
// while the window is full (the next one never waits, so the batch cannot lock up).
class StoreQueue {
public:
    StoreQueue(size_t count, size_t window);
    ~StoreQueue();
    // The record of file i (nothing: the file failed, nothing to store).
    void put(size_t i, std::optional<MeasuredRecord> r);
    // Calls store(i, record) in file order until all count files were handed over.
    void drain(const std::function<void(size_t, const MeasuredRecord&)>& store);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace taviron::cli
