#include "database/db_schema.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/value_text.h"

namespace taviron {

namespace {

using M = TMessung;

// One measured value column: where it comes from and the unit appended to its text.
struct ValueColumn {
    const char* name;
    double M::*real = nullptr;   // a real field
    int32_t M::*count = nullptr; // or an integer field
    const char* suffix = "";
    bool rounded = false; // real field stored as a rounded integer
};

const char* const Pct = "%";
const char* const Deg = "\u00B0";
const char* const Um = "\u00B5m";
const char* const Um2 = "\u00B5m\u00B2";

const std::vector<ValueColumn>& valueColumns(DbTable t) {
    static const std::vector<ValueColumn> mask = {
        {"DOTAREA", &M::DotArea, nullptr, Pct},
        {"LCM", &M::LCM},
        {"ANGLE", &M::Alpha, nullptr, Deg},
        {"EdgeFaktor", &M::EdgeFaktor},
        {"SizeTol", &M::DSTol, nullptr, "", true},
        {"AVGCount", nullptr, &M::CountAvg},
        {"GCount", nullptr, &M::CountG},
        {"SCount", nullptr, &M::CountK},
        {"AVGDiameter", &M::DiamAvg, nullptr, Um},
        {"GDiameter", &M::DiamG, nullptr, Um},
        {"SDiameter", &M::DiamK, nullptr, Um},
        {"AVGSize", &M::SizeAvg, nullptr, Um2},
        {"GSize", &M::SizeG, nullptr, Um2},
        {"SSize", &M::SizeK, nullptr, Um2},
        {"StdDevDiam", &M::StdDevDiam, nullptr, Um},
        {"StdDevSize", &M::StdDevSize, nullptr, Um2},
        {"LineWidth", &M::LineWidth, nullptr, Um},
        {"LineTol", &M::LineTol, nullptr, Um},
        {"LineLen", &M::LineLenght, nullptr, "", true},
        {"Freq1", &M::Freq1},
        {"Freq2", &M::Freq2},
        {"Cycle1", &M::Periode1, nullptr, Um},
        {"Cycle2", &M::Periode2, nullptr, Um},
    };
    static const std::vector<ValueColumn> plate = {
        {"DOTAREA", &M::DotArea, nullptr, Pct},
        {"LCM", &M::LCM},
        {"ANGLE", &M::Alpha, nullptr, Deg},
        {"EdgeFaktor", &M::EdgeFaktor},
        {"SizeTol", &M::DSTol, nullptr, "", true},
        {"Diameter", &M::DiamAvg, nullptr, Um},
        {"StdDevDiam", &M::StdDevDiam, nullptr, Um},
        {"LineWidth", &M::LineWidth, nullptr, Um},
        {"LineLen", &M::LineLenght, nullptr, "", true},
    };
    // "Structure" carries "%" only for the pattern area type; handled where the text is made.
    static const std::vector<ValueColumn> splate = {
        {"Freq1", &M::Freq1},
        {"Freq2", &M::Freq2},
        {"Cycle1", &M::Periode1, nullptr, Um},
        {"Cycle2", &M::Periode2, nullptr, Um},
        {"Structure", &M::DotArea},
        {"Line Structure", &M::LineTol, nullptr, Pct},
    };
    switch (t) {
    case DbTable::Mask:
        return mask;
    case DbTable::Splate:
        return splate;
    case DbTable::Plate:
    case DbTable::Film:
        break;
    }
    return plate;
}

// The common columns, "ID" first.
std::vector<ColumnDef> commonColumns() {
    return {{"ID", ColumnKind::Id},          {"DateTime", ColumnKind::DateTime},
            {"Algorithm", ColumnKind::Text}, {"PDF", ColumnKind::Text},
            {"JOBID", ColumnKind::Text},     {"Plate", ColumnKind::Text},
            {"Operator", ColumnKind::Text},  {"Info", ColumnKind::Text}};
}

std::vector<ColumnDef> buildColumns(DbTable t) {
    std::vector<ColumnDef> cols = commonColumns();
    for (const ValueColumn& v : valueColumns(t)) {
        const bool integer = v.count || v.rounded;
        cols.push_back(
            {QString::fromUtf8(v.name), integer ? ColumnKind::Integer : ColumnKind::Value});
    }
    return cols;
}

QString valueText(double v, const char* suffix) {
    if (!std::isfinite(v)) return QStringLiteral("NAN");
    return QString::fromStdString(MFTStr(ffFixed, 5, 2, v)) + QString::fromUtf8(suffix);
}

// Texts are never NULL in the tables ("LIKE '%'" must match empty job data).
QString nonNull(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

QVariant columnValue(const std::vector<std::pair<QString, QVariant>>& row, const char* name) {
    const QString n = QString::fromUtf8(name);
    for (const auto& [k, v] : row)
        if (k == n) return v;
    return {};
}

} // namespace

QString tableName(DbTable t) {
    switch (t) {
    case DbTable::Mask:
        return QStringLiteral("MASK");
    case DbTable::Plate:
        return QStringLiteral("PLATE");
    case DbTable::Splate:
        return QStringLiteral("SPLATE");
    case DbTable::Film:
        return QStringLiteral("FILM");
    }
    return {};
}

std::optional<DbTable> tableByName(const QString& name) {
    for (DbTable t : {DbTable::Mask, DbTable::Plate, DbTable::Splate, DbTable::Film})
        if (tableName(t) == name) return t;
    return std::nullopt;
}

QString imageTableName(DbTable t) {
    return tableName(t) + QStringLiteral("_IMAGE");
}

const std::vector<ColumnDef>& tableColumns(DbTable t) {
    static const std::vector<ColumnDef> cols[DbTableCount] = {
        buildColumns(DbTable::Mask), buildColumns(DbTable::Plate), buildColumns(DbTable::Splate),
        buildColumns(DbTable::Film)};
    return cols[static_cast<int>(t)];
}

const ColumnDef* findColumn(DbTable t, const QString& name) {
    for (const ColumnDef& c : tableColumns(t))
        if (c.name == name) return &c;
    return nullptr;
}

const std::vector<ColumnDef>& backupColumns() {
    static const std::vector<ColumnDef> cols = {
        {"DIR", ColumnKind::Text},           {"Time", ColumnKind::Integer},
        {"Mask", ColumnKind::DateTime},      {"Plate", ColumnKind::DateTime},
        {"Structure", ColumnKind::DateTime}, {"Film", ColumnKind::DateTime}};
    return cols;
}

qint64 roundedInt(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::nearbyint(v); // default rounding: halves to even
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<qint64>(r < lo ? lo : (r > hi ? hi : r));
}

std::vector<std::pair<QString, QVariant>>
recordColumns(DbTable t, const TMessung& mess, const QString& pdfPath, const TJobDesc& job) {
    std::vector<std::pair<QString, QVariant>> out;
    out.emplace_back(QStringLiteral("Algorithm"),
                     QString::fromUtf8(MTYPENAMES[toMType(mess.aType)].data()));
    out.emplace_back(QStringLiteral("PDF"), nonNull(pdfPath));
    out.emplace_back(QStringLiteral("JOBID"), nonNull(job.JobID));
    out.emplace_back(QStringLiteral("Plate"), nonNull(job.Plate));
    out.emplace_back(QStringLiteral("Operator"), nonNull(job.User));
    out.emplace_back(QStringLiteral("Info"), nonNull(job.Info));
    for (const ValueColumn& v : valueColumns(t)) {
        const QString name = QString::fromUtf8(v.name);
        if (v.count) {
            out.emplace_back(name, static_cast<qint64>(mess.*v.count));
        } else if (v.rounded) {
            out.emplace_back(name, roundedInt(mess.*v.real));
        } else {
            const char* suffix = v.suffix;
            if (t == DbTable::Splate && name == QStringLiteral("Structure"))
                suffix = mess.aType == MT_PLATEWSIAREA ? Pct : "";
            out.emplace_back(name, valueText(mess.*v.real, suffix));
        }
    }
    return out;
}

MType typeFromName(const QString& name) {
    const QByteArray u = name.toUtf8();
    for (int i = 0; i < MT_END; ++i)
        if (std::string_view(u.constData(), size_t(u.size())) == MTYPENAMES[i])
            return static_cast<MType>(i);
    return MT_NONE;
}

void recordFromColumns(DbTable t, const std::vector<std::pair<QString, QVariant>>& row,
                       TMessung& mess, QString& pdfPath, TJobDesc& job) {
    mess.clear();
    mess.aType = typeFromName(columnValue(row, "Algorithm").toString());
    pdfPath = columnValue(row, "PDF").toString();
    job.JobID = columnValue(row, "JOBID").toString();
    job.Plate = columnValue(row, "Plate").toString();
    job.User = columnValue(row, "Operator").toString();
    job.Info = columnValue(row, "Info").toString();
    for (const ValueColumn& v : valueColumns(t)) {
        const QVariant x = columnValue(row, v.name);
        if (v.count) {
            mess.*v.count = static_cast<int32_t>(
                std::clamp<qint64>(x.toLongLong(), std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()));
        } else if (v.rounded) {
            mess.*v.real = static_cast<double>(x.toLongLong());
        } else {
            const QByteArray u = x.toString().toUtf8();
            mess.*v.real = GetVal(std::string_view(u.constData(), size_t(u.size())));
        }
    }
}

QString dateTimeText(const QDateTime& dt) {
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime dateTimeFromText(const QString& text) {
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    return dt;
}

} // namespace taviron
