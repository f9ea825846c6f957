#pragma once
// Where measured records are kept. The report dialog and the command-line tool store through this
// interface; the measurement database implements it, tests use a fake.

#include <QDateTime>
#include <QString>

#include "app/measurement.h"
#include "imaging/plane.h"

namespace taviron {

// The job data of a stored measurement (columns "JOBID", "Plate", "Operator", "Info").
struct TJobDesc {
    QString JobID;
    QString Plate;
    QString User;
    QString Info;

    bool operator==(const TJobDesc&) const = default;
};

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Stores one record into `table` ("MASK", "PLATE", "SPLATE" or "FILM") with its time, the
    // working picture, the report file it was printed to (empty: none) and the job data.
    // Returns an empty text when the row is committed, else the reason for the operator.
    virtual QString add(const QString& table, const QDateTime& dt, const Plane& ibmp,
                        const TMessung& mess, const QString& pdfPath, const TJobDesc& job) = 0;
};

} // namespace taviron
