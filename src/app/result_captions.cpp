#include "app/result_captions.h"

#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {
constexpr ResultCaption Captions[] = {
    {"DotAreaCapMask", lang::MEASRESULT, 1, "Dot Area"},
    {"DotAreaCapPlate", lang::MEASRESULT, 1, "Dot Area"},
    {"DotAreaCapFilm", lang::MEASRESULT, 1, "Dot Area"},
    {"DiameterCapMask", lang::MEASRESULT, 3, "Dot Diameter"},
    {"DotDiameterCapPlate", lang::MEASRESULT, 3, "Dot Diameter"},
    {"DotDiameterCapFilm", lang::MEASRESULT, 3, "Dot Diameter"},
    {"SDiameterCap", lang::MEASRESULT, 3, "Dot Diameter"},
    {"SizeCapMask", lang::MEASRESULT, 4, "Dot Size"},
    {"SSizeCap", lang::MEASRESULT, 4, "Dot Size"},
    {"EdgefaktorTitle", lang::MEASRESULT, 6, "Edge Factor"},
    {"EdgeFactorCapPlate", lang::MEASRESULT, 6, "Edge Factor"},
    {"FilmEdgeFaktorTitle", lang::MEASRESULT, 6, "Edge Factor"},
    {"LineWidthCapMask", lang::MEASRESULT, 7, "Line Width"},
    {"FLineWidthCap", lang::MEASRESULT, 7, "Line Width"},
    {"FilmLineWidthCap", lang::MEASRESULT, 7, "Line Width"},
    {"AlphaCapMask", lang::MEASRESULT, 8, "Alpha"},
    {"AlphaCapPlate", lang::MEASRESULT, 8, "Alpha"},
    {"AlphaCapFilm", lang::MEASRESULT, 8, "Alpha"},
    {"SAlphaCap", lang::MEASRESULT, 8, "Alpha"},
    {"DotTolCapMask", lang::MEASRESULT, 9, "Dot Size Tolerance:"},
    {"DotTolCapPlate", lang::MEASRESULT, 9, "Dot Size Tolerance:"},
    {"TolCapStruct", lang::MEASRESULT, 9, "Dot Size Tolerance:"},
    {"AvgCapMask", lang::MEASRESULT, 10, "Average"},
    {"SAvgCap", lang::MEASRESULT, 10, "Average"},
    {"StdDevCapMask", lang::MEASRESULT, 13, "Standard Dev."},
    {"StdDevCapPlate", lang::MEASRESULT, 13, "Standard Dev."},
    {"SStdDevCap", lang::MEASRESULT, 13, "Standard Dev."},
    {"CountCapMask", lang::MEASRESULT, 15, "Count"},
    {"SCountCap", lang::MEASRESULT, 15, "Count"},
    {"PLineStructCap", lang::MEASRESULT, 19, "Line Structure"},
    {"FreqCapMask", lang::MEASRESULT, 21, "Freq:"},
    {"FreqPlateCap", lang::MEASRESULT, 21, "Freq:"},
    {"PeriodeCapMask", lang::MEASRESULT, 22, "Cycle:"},
    {"PeriodePlateCap", lang::MEASRESULT, 22, "Cycle:"},
    {"SStructAreaCap", lang::MEASRESULT, 25, "Structure Area"},
    {"DotCapStruct", lang::MAINMENU, 18, "Structure"},
};

struct ClassCaption {
    const char* name;
    const char* prefix;
    const char* text;
};
constexpr ClassCaption ClassCaptions[] = {
    {"DotAreammG", "> + ", "> + Tol"},
    {"DotAreammK", "< - ", "< - Tol"},
    {"StructmmG", "> + ", "> + Tol"},
    {"StructmmK", "< - ", "< - Tol"},
};
} // namespace

std::span<const ResultCaption> resultCaptions() {
    return Captions;
}

QString resultCaption(std::string_view name, const Language* lang) {
    for (const ClassCaption& c : ClassCaptions) {
        if (name != c.name) continue;
        const QString mr = QString::fromLatin1(lang::MEASRESULT);
        if (lang && lang->hasSection(mr))
            return QString::fromLatin1(c.prefix) + lang->text(mr, lang::measresult::Tolerance);
        return QString::fromLatin1(c.text);
    }
    for (const ResultCaption& c : Captions) {
        if (name != c.name) continue;
        const QString section = QString::fromLatin1(c.section);
        if (lang && lang->hasSection(section)) return lang->text(section, c.offset);
        return QString::fromUtf8(c.text);
    }
    return {};
}

} // namespace taviron
