/*
 * Computes focus readouts and keeps a per-page sharpness reference both in the Config object and
 * in the profile file. A four-entry table maps each measuring page to its reference and brightness
 * key names and to the matching Config members. One lookup therefore serves the key names, the
 * in-memory values and the file writes. SaveSharpness records only while no reference is held,
 * ClearSharpness resets it, and LoadSharpReference reads it back from the Config into the
 * workbench.
 */
#include "app/sharp_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/geometry.h"
#include "imaging/sharpness.h"

namespace taviron {

namespace {

// The reference and brightness keys of the four measuring pages.
struct PageKeys {
    const char* sharp;
    const char* brightness;
    // Pointers to Config members, so the values SaveSharpness sets in memory are the ones
    // LoadSharpReference later reads.
    int Config::*sharpField;
    int Config::*brightnessField;
};

const PageKeys* pageKeys(int page) {
    static const PageKeys keys[4] = {
        {"SHARPLAMS", "BRLAMS", &Config::SHARPLAMS, &Config::BRLAMS},
        {"SHARPPLATE", "BRPLATE", &Config::SHARPPLATE, &Config::BRPLATE},
        {"SHARPSTRUCT", "BRSTRUCT", &Config::SHARPSTRUCT, &Config::BRSTRUCT},
        {"SHARPFILM", "BRFILM", &Config::SHARPFILM, &Config::BRFILM},
    };
    // The page value itself indexes the table, so this relies on PG_LAMS..PG_FILM matching the
    // table order. Any other page gives nullptr.
    return page >= PG_LAMS && page <= PG_FILM ? &keys[page] : nullptr;
}

} // namespace

// GetCombinedSharpness needs these counters as out-parameters. Their values are dropped here and
// only the combined measure is returned.
double FocusOfGreyPlane(const Plane& dbmp) {
    uint32_t ct255 = 0, ct = 0;
    double brf = 0, ri = 0, rs = 0;
    return GetCombinedSharpness(dbmp, SharpRect, 0, ct255, ct, brf, ri, rs);
}

int SharpReadout(const Workbench& wb) {
    // For example, a focus measure of 700 reads 100.
    return int(roundEven(FocusOfGreyPlane(wb.dbmp) / 7));
}

QString sharpRefKey(int page) {
    const PageKeys* k = pageKeys(page);
    return k ? QString::fromLatin1(k->sharp) : QString();
}

QString sharpBrightnessKey(int page) {
    const PageKeys* k = pageKeys(page);
    return k ? QString::fromLatin1(k->brightness) : QString();
}

SaveSharpnessResult SaveSharpness(Workbench& wb, Config& cfg, Profile& file, int brBarPosition) {
    SaveSharpnessResult res;
    // While a reference is held, the call returns saved = false and changes nothing;
    // ClearSharpness has to run first.
    if (wb.SharpRef != 0) return res;
    wb.SharpRef = wb.Maxsharp;
    if (const PageKeys* k = pageKeys(wb.page)) {
        // Both keys in one atomic write, so a reference never lands without its brightness.
        const int ref = int(std::clamp<int64_t>(roundEven(wb.SharpRef), INT32_MIN, INT32_MAX));
        cfg.*(k->sharpField) = ref;
        cfg.*(k->brightnessField) = brBarPosition;
        // A failed write only fills res.error. The Config values stay updated and saved is still
        // reported true.
        file.write({{QStringLiteral("TAVIRON"), QString::fromLatin1(k->sharp), QString::number(ref)},
                    {QStringLiteral("TAVIRON"), QString::fromLatin1(k->brightness),
                     QString::number(brBarPosition)}},
                   &res.error);
    }
    // Pages without keys also report saved; their reference exists only in wb.SharpRef.
    res.saved = true;
    return res;
}

bool ClearSharpness(Workbench& wb, Config& cfg, Profile& file, QString* error) {
    bool ok = true;
    // Only the reference key is reset; the brightness key keeps its value. SharpRef becomes 0 even
    // when the write fails or the page has no keys.
    if (const PageKeys* k = pageKeys(wb.page)) ok = cfg.setInt(file, QString::fromLatin1(k->sharp), 0, error);
    wb.SharpRef = 0;
    return ok;
}

std::optional<int> LoadSharpReference(Workbench& wb, const Config& cfg) {
    const PageKeys* k = pageKeys(wb.page);
    if (!k) return std::nullopt;
    // A zero or negative stored value still replaces SharpRef but yields no brightness, since only
    // positive values count as a reference.
    wb.SharpRef = cfg.*(k->sharpField);
    if (wb.SharpRef > 0) return cfg.*(k->brightnessField);
    return std::nullopt;
}

} // namespace taviron
