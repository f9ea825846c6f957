#pragma once
// "taviron-cli measure --store": each measured record goes into the measurement database as the
// report dialog's "Save to database" stores it (table by page, the picture, the job data, no
// report path). Several processes may store into one database at the same time.

#include <filesystem>
#include <memory>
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

// Opens the database of the options (a named file that does not exist yet is made) and stores
// the records of the files that were measured (null entries are skipped). A file that fails is
// named on err; returns false when anything failed.
bool storeRecords(const StoreOptions& s, const std::filesystem::path& homeDir,
                  const std::vector<std::filesystem::path>& files,
                  const std::vector<const MeasuredRecord*>& records, std::ostream& err);

} // namespace taviron::cli
