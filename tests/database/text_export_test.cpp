// The text export writes, byte for byte, what the straightforward cell-by-cell export wrote
// (kept below as the reference), for every kind of cell, several locales and any row order; and
// the streamed export of the backup writes the same lines for the rows of a filter.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include "app/value_text.h"
#include "database/database_store.h"
#include "database/db_text_export.h"
#include "database/db_window_model.h"
#include "db_fixture.h"

namespace taviron {
namespace {

// --- the reference: one QString per cell, every date and number formatted anew
namespace reference {

// Reads a stored time into a date and a time. The fast path takes only exactly 23 characters in
// the yyyy-MM-ddTHH:mm:ss.zzz shape with all digits in place. Anything else goes to
// dateTimeFromText, including shorter texts such as "2026-05-01T10:00:00" and dates the fast path
// finds invalid such as February 30.
bool readTime(const QString& t, QDate& date, QTime& time) {
    auto slow = [&] {
        const QDateTime dt = dateTimeFromText(t);
        if (!dt.isValid()) return false;
        date = dt.date();
        time = dt.time();
        return true;
    };
    if (t.size() == 23 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') &&
        t[10] == QLatin1Char('T') && t[13] == QLatin1Char(':') && t[16] == QLatin1Char(':') &&
        t[19] == QLatin1Char('.')) {
        int v[7] = {};
        // Each pair gives the offset and length of one field: year at 0 with four digits, then
        // month, day, hour, minute and second with two, and milliseconds at 20 with three.
        const int at[7][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
        for (int k = 0; k < 7; ++k)
            for (int i = 0; i < at[k][1]; ++i) {
                const QChar c = t[at[k][0] + i];
                if (!c.isDigit()) return slow();
                v[k] = v[k] * 10 + c.digitValue();
            }
        date = QDate(v[0], v[1], v[2]);
        time = QTime(v[3], v[4], v[5], v[6]);
        if (date.isValid() && time.isValid()) return true;
    }
    return slow();
}

// Formats one cell as the export text. IDs and integers give their number, or nothing when null. A
// time gives the locale's short date, a space and the long time, or nothing when unreadable. A
// value that IsVal parses is written with MFTStr; if it does not parse, the raw text is used
// instead. In texts, tabs, CR and LF become spaces so that a cell can never break the
// tab-separated line.
QString cellText(const ColumnDef& c, const QVariant& v, const QLocale& locale) {
    switch (c.kind) {
    case ColumnKind::Id:
    case ColumnKind::Integer:
        return v.isNull() ? QString() : QString::number(v.toLongLong());
    case ColumnKind::DateTime: {
        QDate d;
        QTime t;
        if (!readTime(v.toString(), d, t)) return {};
        return locale.toString(d, QLocale::ShortFormat) + QLatin1Char(' ') +
               locale.toString(t, QLocale::LongFormat);
    }
    case ColumnKind::Value: {
        double d = 0;
        const std::string s = v.toString().toStdString();
        if (IsVal(s, d)) return QString::fromStdString(MFTStr(ffFixed, 5, 2, d));
        break;
    }
    case ColumnKind::Text:
        break;
    }
    QString s = v.toString();
    for (QChar& ch : s)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return s;
}

// Builds the expected file. It starts with a header of every non-ID column name plus "Image". Then
// each row gives its cells, each followed by a tab, then one more tab and CRLF. Lines follow the
// order of the rows that readRows returns.
QByteArray saveToTxt(DatabaseStore& store, DbTable t, const std::vector<qint64>& ids,
                     const QLocale& locale) {
    std::vector<const ColumnDef*> cols;
    QStringList names;
    for (const ColumnDef& c : tableColumns(t)) {
        if (c.kind == ColumnKind::Id) continue;
        cols.push_back(&c);
        names << c.name;
    }
    // The output starts with the UTF-8 byte order mark.
    QByteArray out("\xEF\xBB\xBF");
    for (const QString& n : names)
        out += n.toUtf8() + '\t';
    out += "Image\t\r\n";
    // IDs are read 1000 at a time, so the 3000 IDs of the dense block take three readRows calls.
    for (size_t at = 0; at < ids.size(); at += 1000) {
        std::vector<qint64> part(ids.begin() + qsizetype(at),
                                 ids.begin() + qsizetype(std::min(ids.size(), at + 1000)));
        std::vector<std::vector<QVariant>> rows;
        EXPECT_TRUE(store.readRows(t, part, names, rows).ok());
        for (const auto& row : rows) {
            QString line;
            for (size_t i = 0; i < cols.size(); ++i) {
                line += cellText(*cols[i], row[i], locale);
                line += QLatin1Char('\t');
            }
            line += QStringLiteral("\t\r\n");
            out += line.toUtf8();
        }
    }
    return out;
}

} // namespace reference

// Cells of every kind the tables may hold, also texts no program version wrote.
const char* const Times[] = {
    "2026-05-01T09:08:07.123",
    "2026-05-01T09:08:07.999",
    "2026-03-29T02:30:00.000",
    "2026-12-31T23:59:59.500",
    "2026-05-01T10:00:00",
    "2026-02-30T10:00:00.000",
    "garbage",
    "",
    "2026-10-25T02:30:00.250",
};
// These values mix texts that read as numbers with texts that do not, including a tab, CRLF, a
// comma decimal and an exponent. Both the number branch and the text fallback of cellText are
// therefore used.
const char* const Values[] = {"12.35%",
                              "1234.60\u00B5m\u00B2",
                              "abc\tx",
                              "",
                              "NAN",
                              "-0.004",
                              "1,5",
                              "1e3",
                              "  7.125\u00B5m",
                              "54.00",
                              "110.00",
                              "3.14159",
                              "\u00E4\u00F6\r\n",
                              "+2.5\u00B0"};
const char* const Texts[] = {"M\u00FCller\t\u00E4\r\nx", "plain", "", "J_0001", "\u65E5\u672C"};

// The fixture uses only an SQLite file, because the export is compared with the reference read
// through the same store.
class TextExport : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        ASSERT_TRUE(home.isValid());
        key = home.path() + QStringLiteral("/t.abs");
        ASSERT_TRUE(DatabaseStore::createEmptyFile(key).ok());
        const DbError e = store.OpenTVDB(key, home.path());
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
    }

    // Rows of "MASK" under the given IDs, every column filled from the tables of cells above.
    void fill(const std::vector<qint64>& ids, int seed) {
        // Binds every column, the ID included, so rows exist exactly under the IDs given. A seeded
        // generator makes the rows the same on each run.
        const auto& cols = tableColumns(DbTable::Mask);
        QStringList names, marks;
        for (const ColumnDef& c : cols) {
            names << QLatin1Char('"') + c.name + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        QSqlQuery q(store.connection());
        // One transaction around thousands of inserts keeps the fill fast. COMMIT ends it on a
        // separate query object.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO \"MASK\" (%1) VALUES (%2)")
                                  .arg(names.join(", "), marks.join(", "))));
        QRandomGenerator gen{quint32(seed)};
        for (qint64 id : ids) {
            for (const ColumnDef& c : cols) {
                switch (c.kind) {
                case ColumnKind::Id:
                    q.addBindValue(id);
                    break;
                case ColumnKind::DateTime:
                    q.addBindValue(QString::fromUtf8(Times[gen.bounded(int(std::size(Times)))]));
                    break;
                case ColumnKind::Value:
                    q.addBindValue(
                        gen.bounded(3) == 0
                            ? QString::fromUtf8(Values[gen.bounded(int(std::size(Values)))])
                            : QStringLiteral("%1%").arg(gen.bounded(10000) / 100.0, 0, 'f', 2));
                    break;
                case ColumnKind::Integer:
                    // Integers range from -1000 to 999, so negative numbers are exported too.
                    q.addBindValue(qint64(gen.bounded(2000)) - 1000);
                    break;
                case ColumnKind::Text:
                    q.addBindValue(QString::fromUtf8(Texts[gen.bounded(int(std::size(Texts)))]));
                    break;
                }
            }
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(QSqlQuery(store.connection()).exec(QStringLiteral("COMMIT")));
    }

    // Uses the overload that writes to a path, then reads the written file back as bytes.
    QByteArray exported(const std::vector<qint64>& ids, const QLocale& loc) {
        const QString fn = home.path() + QStringLiteral("/out.txt");
        const DbError e = SaveToTxT(fn, store, DbTable::Mask, ids, loc);
        EXPECT_TRUE(e.ok()) << e.text.toStdString();
        QFile f(fn);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir home;
    QString key;
    DatabaseStore store{QStringLiteral("T")};
};

TEST_F(TextExport, WritesTheReferenceBytesInEveryOrderAndLocale) {
    // Sparse IDs (runs wider than the range reader takes) and a dense block.
    std::vector<qint64> ids;
    // IDs 7, 14, … 4900 are spaced seven apart, followed by 2300 consecutive IDs from 100000.
    for (qint64 i = 1; i <= 700; ++i)
        ids.push_back(i * 7);
    for (qint64 i = 0; i < 2300; ++i)
        ids.push_back(100000 + i);
    fill(ids, 11);

    std::vector<qint64> shuffled = ids;
    // A fixed seed keeps the shuffled order the same on every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<qint64> byValue;
    ASSERT_TRUE(store.listIds(DbTable::Mask, {}, QStringLiteral("DOTAREA"), true, byValue).ok());
    std::vector<qint64> withGaps = ids;
    // ID 8 is not a multiple of 7, and 99999 lies below the dense block, so neither has a row.
    withGaps.insert(withGaps.begin() + 10, 8); // IDs of rows that do not exist
    withGaps.push_back(99999);
    std::vector<qint64> reversed(ids.rbegin(), ids.rend());

    const struct {
        const char* name;
        const std::vector<qint64>* ids;
    } orders[] = {{"ascending", &ids},
                  {"reversed", &reversed},
                  {"shuffled", &shuffled},
                  {"by value", &byValue},
                  {"with gaps", &withGaps}};
    auto compare = [&](const char* name, const std::vector<qint64>& order, const QLocale& loc) {
        const QByteArray want = reference::saveToTxt(store, DbTable::Mask, order, loc);
        const QByteArray got = exported(order, loc);
        // Comparing sizes first gives a readable failure message. The byte comparison then catches
        // any difference of equal length.
        EXPECT_EQ(got.size(), want.size()) << name << " " << loc.name().toStdString();
        EXPECT_TRUE(got == want) << name << " " << loc.name().toStdString();
    };
    for (const auto& o : orders)
        compare(o.name, *o.ids, QLocale::c());
    // Other date and time formats (12-hour times, day before month).
    for (const QLocale& loc : {QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("en_US"))})
        compare("shuffled", shuffled, loc);
    // Nothing chosen: the header alone.
    EXPECT_EQ(exported({}, QLocale::c()),
              reference::saveToTxt(store, DbTable::Mask, {}, QLocale::c()));
}

TEST_F(TextExport, StreamWritesTheRowsOfTheFilterOldestFirst) {
    std::vector<qint64> ids;
    for (qint64 i = 1; i <= 3000; ++i)
        ids.push_back(i);
    fill(ids, 5);
    DbFilter f;
    // This is the earliest complete time in the cell table. The filter's rows, sorted by DateTime,
    // are the expected lines in order.
    f.after = QDateTime(QDate(2026, 5, 1), QTime(9, 8, 7, 123));
    std::vector<qint64> want;
    ASSERT_TRUE(store.listIds(DbTable::Mask, f, QStringLiteral("DateTime"), false, want).ok());
    ASSERT_FALSE(want.empty());

    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TxtExportCount n;
    const DbError e = SaveToTxT(buf, store, DbTable::Mask, f, QLocale::c(), &n);
    ASSERT_TRUE(e.ok()) << e.text.toStdString();
    EXPECT_TRUE(buf.data() == reference::saveToTxt(store, DbTable::Mask, want, QLocale::c()));
    EXPECT_EQ(n.rows, qint64(want.size()));
    // bytes counts everything written to the device, and rows counts data lines only.
    EXPECT_EQ(n.bytes, buf.data().size());
    EXPECT_FALSE(n.writeFailed);
    // The newest valid time of the rows: the last of the year in the cell table.
    EXPECT_EQ(n.newest, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500)));
}

// A device that takes `room` bytes and then fails as a full disk does.
class FullDevice : public QIODevice {
public:
    // The device opens itself write-only, so it can be passed straight to the export.
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Accepts as much as still fits. For example, with room 100000 and 99990 bytes held, a write
    // of 50 takes 10. Once the device is full it fails with the message a full disk gives.
    qint64 writeData(const char* d, qint64 n) override {
        const qint64 take = std::min(n, room_ - qint64(data.size()));
        if (take <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        data.append(d, take);
        return take;
    }

private:
    qint64 room_;
};

TEST_F(TextExport, StreamStopsAtAFailedWriteWithTheDevicesReason) {
    std::vector<qint64> ids;
    for (qint64 i = 1; i <= 6000; ++i)
        ids.push_back(i);
    fill(ids, 9);
    // The 6000 rows export to more than 100000 bytes, so the write fails partway.
    FullDevice dev(100000);
    TxtExportCount n;
    const DbError e = SaveToTxT(dev, store, DbTable::Mask, {}, QLocale::c(), &n);
    EXPECT_FALSE(e.ok());
    // The error carries the device's own error string.
    EXPECT_EQ(e.text, QStringLiteral("No space left on device"));
    EXPECT_TRUE(n.writeFailed);
    EXPECT_EQ(dev.data.size(), 100000);
    // The count stops at the bytes the device accepted, which equals the room it had.
    EXPECT_EQ(n.bytes, 100000);
}

} // namespace
} // namespace taviron
