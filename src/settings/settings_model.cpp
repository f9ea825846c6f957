/*
 * Moves the program settings between the profile, the settings form and the live values.
 * loadSettings reads the profile keys, replaces out-of-range values with Config defaults and fills
 * the form. storeSettings takes the form back, keeps the old value wherever an entry is unusable,
 * updates cfg and the live values, and collects every key for one profile write. Also builds the
 * texts of the digits and backup-time lists.
 */
#include "settings/settings_model.h"

#include <cmath>

#include "app/value_text.h"

namespace taviron {

namespace {

const QString SecMain = QStringLiteral("TAVIRON");
const QString SecSeq = QStringLiteral("IMGSEQ");

// The key of a capture sequence cell: row 2, column 1 gives "IMGSEQ21".
QString seqKey(int r, int c) {
    return QStringLiteral("IMGSEQ%1%2").arg(r).arg(c);
}

} // namespace

std::array<QString, 2> digitsEntries(int unitMode) {
    switch (unitMode) {
    case UM_METRIC:
        return {QStringLiteral("0.0 µm / 0.0% / 0.0 L/cm"),
                QStringLiteral("0.00 µm / 0.00% / 0.00 L/cm")};
    case UM_INCH_MIL:
        return {QStringLiteral("0.0 mil / 0.0% / 0.0 LPI"),
                QStringLiteral("0.00 mil / 0.00% /0.00 LPI")};
    default:
        return {QStringLiteral("0.0 µm / 0.0% / 0.0 LPI"),
                QStringLiteral("0.00 µm / 0.00% / 0.00 LPI")};
    }
}

QStringList backUpTimeEntries(const QString& never) {
    QStringList list{never};
    for (int i = 1; i <= 48; ++i) {
        const int h = (i - 1) / 2;
        const int m = (i - 1) % 2 == 1 ? 30 : 0;
        // The full hours 0 and 12 read "12", their half hours "00".
        const int shown = (h % 12 == 0 && m == 0) ? 12 : h % 12;
        list << QStringLiteral("%1:%2 %3")
                    .arg(shown, 2, 10, QLatin1Char('0'))
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return list;
}

SettingsForm loadSettings(const Profile& cf, Units& units, ProgramValues& values) {
    const Config d;
    SettingsForm f;
    f.unitMode = units.SUnits;
    const int digits = cf.readInt(SecMain, u"DIGITS", d.DIGITS);
    units.Digits = digits >= 1 && digits <= 3 ? digits : d.DIGITS;
    // Digits 3 has no list entry, so the form shows no selection (-1); digits 1 and 2 map to
    // entries 0 and 1.
    f.digitsIndex = units.Digits <= 2 ? units.Digits - 1 : -1;
    const int width = cf.readInt(SecMain, u"MULTIBEAM", d.MULTIBEAM);
    values.Gravurewidth = width > 0 ? width : d.MULTIBEAM;
    f.gravureText = QString::number(values.Gravurewidth);
    values.ShowSharp = cf.readInt(SecMain, u"SHOWSHARP", d.SHOWSHARP) == 1;
    f.sharp = values.ShowSharp;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            values.Imgseq[r][c] = cf.readInt(SecSeq, seqKey(r, c), 17 * c + 1);
    const int wait = cf.readInt(SecSeq, u"WAITIMG", d.WAITIMG);
    values.WaitImg = wait >= 0 ? wait : d.WAITIMG;
    f.waitImg = values.WaitImg;
    CheckImgSeq(values.Imgseq);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            f.imgSeqCells[r][c] = QString::number(values.Imgseq[r][c]);
    return f;
}

SettingsStore storeSettings(SettingsForm& form, const QString& sprache, bool tcpip, Profile& cf,
                            Config& cfg, Units& units, ProgramValues& values) {
    std::vector<Profile::Entry> entries;

    // The capture sequence table; a cell that is no integer keeps its value.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) {
            bool ok = false;
            const int v = form.imgSeqCells[r][c].trimmed().toInt(&ok);
            if (ok) values.Imgseq[r][c] = v;
        }
    // Checked before the form cells are rewritten, so the form and the profile both show the table
    // as CheckImgSeq left it.
    CheckImgSeq(values.Imgseq);
    values.WaitImg = form.waitImg;
    cfg.IMGSEQ = values.Imgseq;
    cfg.WAITIMG = values.WaitImg;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) {
            form.imgSeqCells[r][c] = QString::number(values.Imgseq[r][c]);
            entries.push_back({SecSeq, seqKey(r, c), form.imgSeqCells[r][c]});
        }
    entries.push_back({SecSeq, QStringLiteral("WAITIMG"), QString::number(values.WaitImg)});

    // Decimals: no selected entry keeps the value ("DIGITS" 3 has none).
    if (form.digitsIndex == 0 || form.digitsIndex == 1) units.Digits = form.digitsIndex + 1;
    cfg.DIGITS = units.Digits;
    entries.push_back({SecMain, QStringLiteral("DIGITS"), QString::number(units.Digits)});

    // Gravure width, rounded halves to even; no number (or none above 0) keeps the value.
    double w = 0;
    if (IsVal(form.gravureText.trimmed().toStdString(), w) && std::isfinite(w)) {
        const double rounded = std::nearbyint(w);
        // E.g. "12.5" rounds to 12 and "13.5" to 14. A value of 0.4 rounds to 0 and is refused, as
        // is anything over 1e9, which also keeps the int cast in range.
        if (rounded >= 1 && rounded <= 1e9) values.Gravurewidth = static_cast<int>(rounded);
    }
    form.gravureText = QString::number(values.Gravurewidth);
    cfg.MULTIBEAM = values.Gravurewidth;
    entries.push_back({SecMain, QStringLiteral("MULTIBEAM"), form.gravureText});

    values.ShowSharp = form.sharp;
    cfg.SHOWSHARP = form.sharp ? 1 : 0;
    entries.push_back({SecMain, QStringLiteral("SHOWSHARP"), QString::number(cfg.SHOWSHARP)});

    // The form and the profile take units.SUnits as it stands after applyMode, not the mode the
    // form asked for.
    units.applyMode(form.unitMode);
    form.unitMode = units.SUnits;
    cfg.UNITS_mm = QString::number(units.SUnits);
    entries.push_back({SecMain, QStringLiteral("UNITS_mm"), cfg.UNITS_mm});

    cfg.TCPIP = tcpip ? 1 : 0;
    entries.push_back({SecMain, QStringLiteral("TCPIP"), QString::number(cfg.TCPIP)});

    cfg.Language = sprache;
    entries.push_back({SecMain, QStringLiteral("Language"), sprache});

    SettingsStore result;
    // All keys go to the profile in one write. cfg, units and values are already changed even when
    // that write fails.
    result.ok = cf.write(entries, &result.error);
    return result;
}

} // namespace taviron
