/*
 * Holds the fixed table of result-row captions and turns an entry into the text a label shows.
 * Each entry pairs a label name with a language section and offset, a built-in text and, for the
 * class labels, a prefix. resultCaption reads the section and offset from the language, or falls
 * back to the built-in text when there is no language or it lacks the section. The lookup by name
 * walks the table and uses the first entry whose name matches.
 */
#include "app/result_captions.h"

#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {
// Several labels share one language entry: the three dot area captions all read offset 1 of
// MEASRESULT, and the structure diameter and size rows reuse the mask offsets 3 and 4. The four
// entries with a prefix are the class labels. All four read offset 14 and put "> + " or "< - " in
// front of that text.
constexpr ResultCaption Captions[] = {
    {"DotAreaCapMask", lang::MEASRESULT, 1, "Dot Area"},
    {"DotAreaCapPlate", lang::MEASRESULT, 1, "Dot Area"},
    {"DotAreaCapFilm", lang::MEASRESULT, 1, "Dot Area"},
    {"DotDiameterCapMask", lang::MEASRESULT, 3, "Dot Diameter"},
    {"DotDiameterCapPlate", lang::MEASRESULT, 3, "Dot Diameter"},
    {"DotDiameterCapFilm", lang::MEASRESULT, 3, "Dot Diameter"},
    {"SDiameterCap", lang::MEASRESULT, 3, "Dot Diameter"},
    {"DotSizeCapMask", lang::MEASRESULT, 4, "Dot Size"},
    {"SSizeCap", lang::MEASRESULT, 4, "Dot Size"},
    {"EdgefaktorTitle", lang::MEASRESULT, 6, "Edge Factor"},
    {"EdgeFactorCapPlate", lang::MEASRESULT, 6, "Edge Factor"},
    {"FilmEdgeFaktorTitle", lang::MEASRESULT, 6, "Edge Factor"},
    {"LineWidthLabel", lang::MEASRESULT, 7, "Line Width"},
    {"PlateLineWidthLabel", lang::MEASRESULT, 7, "Line Width"},
    {"FLineWidthLabel", lang::MEASRESULT, 7, "Line Width"},
    {"AlphaCapMask", lang::MEASRESULT, 8, "Alpha"},
    {"AlphaCapPlate", lang::MEASRESULT, 8, "Alpha"},
    {"AlphaCapFilm", lang::MEASRESULT, 8, "Alpha"},
    {"AlphaCapStruct", lang::MEASRESULT, 8, "Alpha"},
    {"DotTolCapMask", lang::MEASRESULT, 9, "Dot Size Tolerance:"},
    {"DotTolCapPlate", lang::MEASRESULT, 9, "Dot Size Tolerance:"},
    {"TolCapStruct", lang::MEASRESULT, 9, "Dot Size Tolerance:"},
    {"AvgCapMask", lang::MEASRESULT, 10, "Average"},
    {"SAvgCap", lang::MEASRESULT, 10, "Average"},
    {"StdDevCapMask", lang::MEASRESULT, 13, "Standard Dev."},
    {"StdDevCapPlate", lang::MEASRESULT, 13, "Standard Dev."},
    {"SStdDevCap", lang::MEASRESULT, 13, "Standard Dev."},
    {"DotAreammG", lang::MEASRESULT, 14, "> + Tol", "> + "},
    {"DotAreammK", lang::MEASRESULT, 14, "< - Tol", "< - "},
    {"StructmmG", lang::MEASRESULT, 14, "> + Tol", "> + "},
    {"StructmmK", lang::MEASRESULT, 14, "< - Tol", "< - "},
    {"CountCapMask", lang::MEASRESULT, 15, "Count"},
    {"SCountCap", lang::MEASRESULT, 15, "Count"},
    {"PlateLineStructLabel", lang::MEASRESULT, 19, "Line Structure"},
    {"FreqTitleLabel", lang::MEASRESULT, 21, "Freq:"},
    {"StructureFreqLabel", lang::MEASRESULT, 21, "Freq:"},
    {"CycleLabel", lang::MEASRESULT, 22, "Cycle:"},
    {"StructureCycleLabel", lang::MEASRESULT, 22, "Cycle:"},
    {"DotAreaCapStruct", lang::MEASRESULT, 25, "Structure Area"},
    {"DotCapStruct", lang::MAINMENU, 18, "Structure"},
};
// Fails the build if the language's tolerance entry moves away from offset 14. Without it, the
// four class-label entries would silently show some other text.
static_assert(lang::measresult::Tolerance == 14);
} // namespace

std::span<const ResultCaption> resultCaptions() {
    return Captions;
}

// Without a language the built-in text is used whole, prefix included ("> + Tol"). With one, only
// the prefix is added before the language text, so the label reads "> + " followed by the
// translated tolerance caption.
QString resultCaption(const ResultCaption& c, const Language* lang) {
    const QString section = QString::fromLatin1(c.section);
    if (!lang || !lang->hasSection(section)) return QString::fromUtf8(c.text);
    const QString t = lang->text(section, c.offset);
    return c.prefix ? QString::fromLatin1(c.prefix) + t : t;
}

QString resultCaption(std::string_view name, const Language* lang) {
    // Exact, case-sensitive comparison of the whole name. Any name not in the table gives an empty
    // string, not a built-in text.
    for (const ResultCaption& c : Captions)
        if (name == c.name) return resultCaption(c, lang);
    return {};
}

} // namespace taviron
