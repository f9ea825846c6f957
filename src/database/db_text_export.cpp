// The text export of the database window and of the daily backup. Rows are read in runs and
// written as UTF-8 straight into a byte buffer; the texts that repeat from row to row (dates,
// times of day, value texts) are formatted once and reused, so a large table is written at the
// speed of reading it.

#include "database/db_text_export.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/value_text.h"
#include "database/db_window_model.h"
#include "files/atomic_device.h"

namespace taviron {

namespace {

// Reads a stored time "yyyy-MM-ddTHH:mm:ss.zzz" by hand; other texts go through the general
// reader. False when the text holds no valid time.
bool readStoredTime(const QString& t, QDate& date, QTime& time) {
    if (t.size() == 23 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') &&
        t[10] == QLatin1Char('T') && t[13] == QLatin1Char(':') && t[16] == QLatin1Char(':') &&
        t[19] == QLatin1Char('.')) {
        static constexpr int at[7][2] = {{0, 4},  {5, 2},  {8, 2}, {11, 2},
                                         {14, 2}, {17, 2}, {20, 3}};
        int v[7] = {};
        bool digits = true;
        for (int k = 0; k < 7 && digits; ++k)
            for (int i = 0; i < at[k][1]; ++i) {
                const QChar c = t[at[k][0] + i];
                if (!c.isDigit()) {
                    digits = false;
                    break;
                }
                v[k] = v[k] * 10 + c.digitValue();
            }
        if (digits) {
            date = QDate(v[0], v[1], v[2]);
            time = QTime(v[3], v[4], v[5], v[6]);
            if (date.isValid() && time.isValid()) return true;
        }
    }
    const QDateTime dt = dateTimeFromText(t);
    if (!dt.isValid()) return false;
    date = dt.date();
    time = dt.time();
    return true;
}

// Appends a text as UTF-8; tab, CR and LF become blanks so that a cell stays one cell.
void appendText(const QString& s, QByteArray& out) {
    const qsizetype n = s.size();
    const QChar* p = s.constData();
    qsizetype i = 0;
    for (; i < n && p[i].unicode() < 0x80; ++i) {
        const char c = char(p[i].unicode());
        out.append(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    }
    if (i == n) return;
    // Not plain ASCII: the rest through the general encoder (the control bytes are ASCII, so
    // they cannot occur inside a multi-byte sequence).
    const qsizetype from = out.size();
    out.append(QStringView(s).mid(i).toUtf8());
    for (qsizetype k = from; k < out.size(); ++k) {
        const char c = out[k];
        if (c == '\t' || c == '\r' || c == '\n') out[k] = ' ';
    }
}

// Whether the milliseconds of a time can change its text in the locale's long time format: the
// format names them (outside quoted text), or two times a few milliseconds apart differ.
bool millisecondsShown(const QLocale& locale) {
    const QString f = locale.timeFormat(QLocale::LongFormat);
    bool quoted = false;
    for (QChar c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('z') || c == QLatin1Char('Z')))
            return true;
    }
    return locale.toString(QTime(13, 14, 15, 678), QLocale::LongFormat) !=
           locale.toString(QTime(13, 14, 15, 0), QLocale::LongFormat);
}

// Formats the cells of one table. Every cell gives exactly exportCellText's text.
class RowWriter {
public:
    RowWriter(DbTable t, const QLocale& locale)
        : locale_(locale), msShown_(millisecondsShown(locale)) {
        for (const ColumnDef& c : tableColumns(t)) {
            if (c.kind == ColumnKind::Id) continue;
            cols_.push_back(&c);
            names_ << c.name;
        }
        values_.resize(cols_.size());
        if (!msShown_) {
            seconds_.resize(24 * 3600);
            minutes_.resize(24 * 60);
        }
    }

    // The columns to read, in the order appendRow expects them ("ID" and "Image" left out).
    const QStringList& columns() const { return names_; }

    QByteArray header() const {
        QByteArray out("\xEF\xBB\xBF");
        for (const QString& n : names_)
            out += n.toUtf8() + '\t';
        out += "Image\t\r\n";
        return out;
    }

    // One line; values[i] belongs to columns()[i].
    void appendRow(const QVariant* values, QByteArray& out) {
        for (size_t i = 0; i < cols_.size(); ++i) {
            const QVariant& v = values[i];
            switch (cols_[i]->kind) {
            case ColumnKind::Id:
            case ColumnKind::Integer:
                if (!v.isNull()) out += QByteArray::number(v.toLongLong());
                break;
            case ColumnKind::DateTime:
                appendDateTime(v.toString(), out);
                break;
            case ColumnKind::Value:
                appendValue(i, v.toString(), out);
                break;
            case ColumnKind::Text:
                appendText(v.toString(), out);
                break;
            }
            out += '\t';
        }
        out += "\t\r\n"; // "Image" stays empty
    }

    // The stored text of the last valid time written.
    const QString& lastTimeText() const { return lastTime_; }

private:
    void appendDateTime(const QString& text, QByteArray& out) {
        QDate d;
        QTime t;
        if (!readStoredTime(text, d, t)) return;
        lastTime_ = text;
        auto di = dates_.find(d.toJulianDay());
        if (di == dates_.end())
            di = dates_.insert(d.toJulianDay(),
                               locale_.toString(d, QLocale::ShortFormat).toUtf8() + ' ');
        out += *di;
        if (msShown_) {
            out += locale_.toString(t, QLocale::LongFormat).toUtf8();
            return;
        }
        out += secondText(t.msecsSinceStartOfDay() / 1000);
    }

    QByteArray localeTime(int second) const {
        return locale_.toString(QTime(0, 0).addSecs(second), QLocale::LongFormat).toUtf8();
    }

    // The text of a second of the day. Within a minute the long time format usually differs only
    // in the two digits of the seconds: the minute's text is then asked of the locale once, as a
    // pattern checked against the locale's own text of further seconds, and the digits put in.
    struct MinutePattern {
        bool made = false;
        int at = -1; // where the two digits of the seconds stand; -1: no pattern
        QByteArray text;
    };

    static QByteArray withSeconds(const MinutePattern& p, int seconds) {
        QByteArray s = p.text;
        s[p.at] = char('0' + seconds / 10);
        s[p.at + 1] = char('0' + seconds % 10);
        return s;
    }

    MinutePattern makePattern(int minute) const {
        MinutePattern p;
        p.made = true;
        const QByteArray a = localeTime(minute * 60), b = localeTime(minute * 60 + 59);
        if (a.size() != b.size()) return p;
        qsizetype first = -1, differ = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                if (first < 0) first = i;
                ++differ;
            }
        if (differ != 2 || first + 1 >= a.size() || a[first] != '0' || a[first + 1] != '0' ||
            b[first] != '5' || b[first + 1] != '9')
            return p;
        p.text = a;
        p.at = int(first);
        for (int probe : {7, 38})
            if (withSeconds(p, probe) != localeTime(minute * 60 + probe)) {
                p.at = -1;
                break;
            }
        return p;
    }

    const QByteArray& secondText(int second) {
        QByteArray& s = seconds_[size_t(second)];
        if (!s.isNull()) return s;
        MinutePattern& p = minutes_[size_t(second / 60)];
        if (!p.made) p = makePattern(second / 60);
        s = p.at >= 0 ? withSeconds(p, second % 60) : localeTime(second);
        return s;
    }

    // Value texts repeat from row to row (units, rounded values): each column keeps the cells it
    // made in a small table indexed by a hash of the text.
    struct Memo {
        QString text;
        QByteArray cell;
        bool used = false;
    };
    static constexpr size_t MemoSlots = 8192;

    static size_t memoSlot(const QString& text) {
        uint32_t h = 2166136261u;
        for (QChar c : text)
            h = (h ^ c.unicode()) * 16777619u;
        return (h ^ (h >> 15)) & (MemoSlots - 1);
    }

    void appendValue(size_t col, const QString& text, QByteArray& out) {
        std::vector<Memo>& memo = values_[col];
        if (memo.empty()) memo.resize(MemoSlots);
        Memo& m = memo[memoSlot(text)];
        if (m.used && m.text == text) {
            out += m.cell;
            return;
        }
        QByteArray cell;
        double d = 0;
        if (IsVal(text.toStdString(), d)) {
            const std::string s = MFTStr(ffFixed, 5, 2, d);
            cell = QByteArray(s.data(), qsizetype(s.size()));
        } else {
            appendText(text, cell);
        }
        out += cell;
        m = {text, std::move(cell), true};
    }

    QLocale locale_;
    bool msShown_;
    std::vector<const ColumnDef*> cols_;
    QStringList names_;
    QHash<qint64, QByteArray> dates_;
    std::vector<QByteArray> seconds_; // time texts by second of the day
    std::vector<MinutePattern> minutes_;
    std::vector<std::vector<Memo>> values_;
    QString lastTime_;
};

DbError cannotWrite(const QString& fn, const QString& why) {
    return DbError::other(QStringLiteral("The file \"%1\" cannot be written: %2").arg(fn, why));
}

// IDs of a run are read by range when the run is dense enough, else as a list.
constexpr size_t RunLength = 1000;

DbError readRun(DatabaseStore& store, DbTable t, const std::vector<qint64>& ids,
                const QStringList& columns, std::vector<std::vector<QVariant>>& rows) {
    rows.clear();
    if (ids.empty()) return {};
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    const qint64 first = *lo, last = *hi;
    if (last - first < qint64(4 * RunLength)) {
        std::vector<std::vector<QVariant>> byId(size_t(last - first + 1));
        const DbError e =
            store.streamIdRange(t, first, last, columns, [&](const std::vector<QVariant>& r) {
                byId[size_t(r[0].toLongLong() - first)].assign(r.begin() + 1, r.end());
                return true;
            });
        if (e) return e;
        for (qint64 id : ids) {
            auto& r = byId[size_t(id - first)];
            if (!r.empty()) rows.push_back(std::move(r)); // a row deleted meanwhile is left out
        }
        return {};
    }
    // Scattered IDs are read in ascending order (neighbouring rows share pages) and placed.
    std::vector<qint64> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QHash<qint64, std::vector<QVariant>> found;
    found.reserve(qsizetype(sorted.size()));
    const DbError e = store.streamIdList(t, sorted, columns, [&](const std::vector<QVariant>& r) {
        found.insert(r[0].toLongLong(), std::vector<QVariant>(r.begin() + 1, r.end()));
        return true;
    });
    if (e) return e;
    for (qint64 id : ids) {
        const auto it = found.find(id);
        if (it != found.end()) rows.push_back(std::move(*it));
    }
    return {};
}

} // namespace

QString exportCellText(const ColumnDef& c, const QVariant& v, const QLocale& locale) {
    switch (c.kind) {
    case ColumnKind::Id:
    case ColumnKind::Integer:
        return v.isNull() ? QString() : QString::number(v.toLongLong());
    case ColumnKind::DateTime: {
        QDate d;
        QTime t;
        if (!readStoredTime(v.toString(), d, t)) return {};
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

DbError SaveToTxT(const QString& Filename, DatabaseStore& store, DbTable mytable,
                  const std::vector<qint64>& ids, const QLocale& locale,
                  const std::function<void(int, int)>& progress) {
    AtomicFileDevice file(Filename);
    if (!file.open(QIODevice::WriteOnly)) return cannotWrite(Filename, file.errorString());
    RowWriter w(mytable, locale);
    QByteArray out = w.header();
    std::vector<qint64> run;
    std::vector<std::vector<QVariant>> rows;
    for (size_t at = 0; at < ids.size(); at += RunLength) {
        run.assign(ids.begin() + qsizetype(at),
                   ids.begin() + qsizetype(std::min(ids.size(), at + RunLength)));
        if (DbError e = readRun(store, mytable, run, w.columns(), rows)) {
            file.cancelWriting();
            return e;
        }
        for (const auto& row : rows)
            w.appendRow(row.data(), out);
        if (file.write(out) != out.size()) break;
        out.clear();
        if (progress) progress(int(std::min(ids.size(), at + RunLength)), int(ids.size()));
    }
    if (!out.isEmpty()) file.write(out);
    if (!file.commit()) return cannotWrite(Filename, file.errorString());
    return {};
}

DbError SaveToTxT(QIODevice& out, DatabaseStore& store, DbTable mytable, const DbFilter& f,
                  const QLocale& locale, TxtExportCount* count) {
    TxtExportCount c;
    RowWriter w(mytable, locale);
    QByteArray buf = w.header();
    constexpr qsizetype Flush = 256 * 1024;
    auto flush = [&] {
        // A device may take part of a buffer; the rest is offered again until it refuses.
        for (qsizetype at = 0; at < buf.size();) {
            const qint64 n = out.write(buf.constData() + at, buf.size() - at);
            if (n <= 0) {
                c.writeFailed = true;
                break;
            }
            c.bytes += n;
            at += qsizetype(n);
        }
        buf.clear();
        return !c.writeFailed;
    };
    DbError e = store.streamRows(mytable, f, w.columns(), [&](const std::vector<QVariant>& row) {
        w.appendRow(row.data(), buf);
        ++c.rows;
        return buf.size() < Flush || flush();
    });
    if (!e && !c.writeFailed) flush();
    if (!w.lastTimeText().isEmpty()) c.newest = dateTimeFromText(w.lastTimeText());
    if (c.writeFailed) e = DbError::other(out.errorString());
    if (count) *count = c;
    return e;
}

} // namespace taviron
