#pragma once
// Captions of the result rows of the measuring pages: which language text (section "MEASRESULT"
// or "MAINMENU" and offset) names which caption label, and the built-in text a label shows
// without a language file. The window's language routine, the reports and the command-line
// tool read the same table.

#include <QString>

#include <span>
#include <string_view>

namespace taviron {

class Language;

struct ResultCaption {
    const char* name;             // object name of the caption label
    const char* section;          // language section
    int offset;                   // offset in the section
    const char* text;             // built-in caption
    const char* prefix = nullptr; // put before the language text (the class labels)
};

// Every caption label of the result rows, the dot class tables included.
std::span<const ResultCaption> resultCaptions();

// The caption in the language (null or without the section: the built-in text); the class
// labels "DotAreammG"/"DotAreammK" (and their structure twins) are their prefix and the
// tolerance text.
QString resultCaption(const ResultCaption& c, const Language* lang);
// The same by label name; an empty text for names that are not in the table.
QString resultCaption(std::string_view name, const Language* lang);

} // namespace taviron
