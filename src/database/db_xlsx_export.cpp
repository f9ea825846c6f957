/*
 * Writes a measurement table's rows into an .xlsx workbook through xlsxwriter in constant-memory
 * mode, inside an atomic temporary file that replaces the target only when every step succeeds.
 * The table's columns without "ID" give both the header and the column order of each read, so cell
 * i of a read row belongs to cols[i]. IDs are read from the store 1000 at a time and written cell
 * by cell by column kind, while each sheet keeps its own column widths. A full sheet starts a
 * numbered one, the widths are applied after the last row, and the workbook is closed before any
 * error is reported.
 */
#include "database/db_xlsx_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

#include "app/value_text.h"
#include "fsio/atomic_file.h"

namespace taviron {

QString xlsxSheetName(DbTable t) {
    switch (t) {
    case DbTable::Mask:
        return QStringLiteral("LAMS");
    case DbTable::Plate:
        return QStringLiteral("PLATE");
    case DbTable::Splate:
        return QStringLiteral("STRUCTURE");
    case DbTable::Film:
        break;
    }
    return QStringLiteral("FILM");
}

namespace {

// The format's limit of characters in a cell.
constexpr int MaxCellChars = 32767;

struct Sheet {
    lxw_worksheet* ws = nullptr;
    std::vector<double> widths;
};

} // namespace

DbError SaveToXlsx(const QString& Filename, DatabaseStore& store, DbTable mytable,
                   const std::vector<qint64>& ids, const std::function<void(int, int)>& progress,
                   int rowsPerSheet) {
    // A value below 1 becomes 1, and one above the format's limit becomes the limit.
    rowsPerSheet = std::clamp(rowsPerSheet, 1, XlsxRowsPerSheet);
    const QFileInfo target(Filename);
    if (!target.dir().exists())
        return DbError::other(QStringLiteral("The folder of \"%1\" does not exist.").arg(Filename));
    const auto cannotWrite = [&](const QString& why) {
        return DbError::other(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(Filename, why));
    };
    // The workbook goes into the atomic writer's temporary file; the library opens files by
    // name, so it is given the name of the open descriptor.
    AtomicFile file;
    if (const FsResult r = file.open(QFile::encodeName(target.absoluteFilePath()).toStdString());
        !r.ok)
        return cannotWrite(QString::fromStdString(r.reason));
    const QByteArray tempName = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(file.fd());
    // The library's own temporary files for constant-memory mode go into the target's folder.
    const QByteArray tmpDir = QFile::encodeName(target.absolutePath());

    std::vector<const ColumnDef*> cols;
    QStringList names;
    for (const ColumnDef& c : tableColumns(mytable)) {
        if (c.kind == ColumnKind::Id) continue;
        cols.push_back(&c);
        names << c.name;
    }
    // "Image" takes the column after the last read column; it gets a header but never any data.
    const int imageCol = int(cols.size());

    lxw_workbook_options opt{};
    opt.constant_memory = LXW_TRUE;
    opt.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = workbook_new_opt(tempName.constData(), &opt);
    if (!wb)
        return DbError::other(QStringLiteral("The file \"%1\" cannot be written.").arg(Filename));
    lxw_format* head = workbook_add_format(wb);
    format_set_font_name(head, "Arial");
    format_set_font_size(head, 10);
    format_set_bold(head);
    lxw_format* body = workbook_add_format(wb);
    format_set_font_name(body, "Arial");
    format_set_font_size(body, 10);
    lxw_format* date = workbook_add_format(wb);
    format_set_font_name(date, "Arial");
    format_set_font_size(date, 10);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");

    std::vector<Sheet> sheets;
    auto newSheet = [&]() -> Sheet& {
        QString name = xlsxSheetName(mytable);
        // The first sheet takes the bare name and later ones take their number: with one sheet
        // already present, the next is "PLATE 2".
        if (!sheets.empty()) name += QStringLiteral(" %1").arg(sheets.size() + 1);
        Sheet s;
        s.ws = workbook_add_worksheet(wb, name.toUtf8().constData());
        // Each width starts at 8 and grows to the header length plus 2, so "DateTime" gives 10.
        s.widths.assign(size_t(imageCol + 1), 8);
        for (int c = 0; c <= imageCol; ++c) {
            const QByteArray h = c < imageCol ? names[c].toUtf8() : QByteArray("Image");
            worksheet_write_string(s.ws, 0, lxw_col_t(c), h.constData(), head);
            s.widths[size_t(c)] = std::max(s.widths[size_t(c)], double(h.size()) + 2);
        }
        // The reference points into the vector, which another push may move; callers use it only
        // until the next newSheet call.
        sheets.push_back(std::move(s));
        return sheets.back();
    };
    Sheet* sheet = &newSheet();
    // Row 0 holds the header, and the increment before each record puts the first record on row 1.
    // With rowsPerSheet 2, records 1 and 2 fill rows 1 and 2, and record 3 opens sheet 2 at row 1.
    int row = 0; // data rows on the current sheet
    lxw_error err = LXW_NO_ERROR;
    constexpr size_t Chunk = 1000;
    DbError failure;
    // The loop stops at the first read failure or library write error, leaving the rest of the IDs
    // unwritten.
    for (size_t at = 0; at < ids.size() && !failure && err == LXW_NO_ERROR; at += Chunk) {
        std::vector<qint64> part(ids.begin() + qsizetype(at),
                                 ids.begin() + qsizetype(std::min(ids.size(), at + Chunk)));
        std::vector<std::vector<QVariant>> rows;
        if (DbError e = store.readRows(mytable, part, names, rows)) {
            failure = e;
            break;
        }
        for (const auto& r : rows) {
            if (row == rowsPerSheet) {
                sheet = &newSheet();
                row = 0;
            }
            ++row;
            for (size_t i = 0; i < cols.size() && err == LXW_NO_ERROR; ++i) {
                const ColumnDef& c = *cols[i];
                const QVariant& v = r[i];
                double width = 0;
                switch (c.kind) {
                case ColumnKind::DateTime: {
                    const QDateTime dt = dateTimeFromText(v.toString());
                    // A text that does not parse as a time leaves the cell blank with width 0.
                    if (!dt.isValid()) break;
                    // Milliseconds become a fraction of a second, so 12 s 500 ms is written as
                    // 12.5.
                    lxw_datetime d{
                        dt.date().year(),   dt.date().month(),
                        dt.date().day(),    dt.time().hour(),
                        dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                    err =
                        worksheet_write_datetime(sheet->ws, lxw_row_t(row), lxw_col_t(i), &d, date);
                    width = 19;
                    break;
                }
                case ColumnKind::Id:
                case ColumnKind::Integer:
                    // A null integer leaves the cell blank.
                    if (v.isNull()) break;
                    err = worksheet_write_number(sheet->ws, lxw_row_t(row), lxw_col_t(i),
                                                 double(v.toLongLong()), body);
                    // The width is the digit count, so 12345 gives 5, or 7 after padding.
                    width = double(QString::number(v.toLongLong()).size());
                    break;
                case ColumnKind::Value: {
                    double d = 0;
                    // A value that does not parse as a number falls through to the text case,
                    // which writes its text.
                    if (IsVal(v.toString().toStdString(), d)) {
                        err = worksheet_write_number(sheet->ws, lxw_row_t(row), lxw_col_t(i), d,
                                                     body);
                        width = 10;
                        break;
                    }
                    [[fallthrough]];
                }
                case ColumnKind::Text: {
                    // Text is cut to the cell limit, and its width is capped at 60 characters.
                    const QString s = v.toString().left(MaxCellChars);
                    if (s.isEmpty()) break;
                    // A string cell: a text beginning with "=" stays a text.
                    err = worksheet_write_string(sheet->ws, lxw_row_t(row), lxw_col_t(i),
                                                 s.toUtf8().constData(), body);
                    width = double(std::min<qsizetype>(s.size(), 60));
                    break;
                }
                }
                // A blank cell yields 2, which never goes past the starting width of 8.
                sheet->widths[i] = std::max(sheet->widths[i], width + 2);
            }
        }
        if (progress) progress(int(std::min(ids.size(), at + Chunk)), int(ids.size()));
    }
    for (Sheet& s : sheets)
        for (size_t c = 0; c < s.widths.size(); ++c)
            worksheet_set_column(s.ws, lxw_col_t(c), lxw_col_t(c), s.widths[c], nullptr);
    // The workbook is closed even after a failure so the library releases it. A read failure
    // outranks a write error, and a write error outranks a close error.
    const lxw_error closed = workbook_close(wb);
    if (!failure && err != LXW_NO_ERROR)
        failure = cannotWrite(QString::fromUtf8(lxw_strerror(err)));
    if (!failure && closed != LXW_NO_ERROR)
        failure = cannotWrite(QString::fromUtf8(lxw_strerror(closed)));
    if (failure) return failure; // the temporary file goes with `file`
    // Only here does the temporary file replace the target.
    if (const FsResult r = file.commit(); !r.ok)
        return cannotWrite(QString::fromStdString(r.reason));
    return {};
}

} // namespace taviron
