#include "ui/window_messages.h"

#include <iterator>

#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {
constexpr const char* Section = lang::WINDOWMESSAGES;

constexpr const char* English[] = {
    "",
    "There is no image to measure: capture an image (F3) or load one first.",
    "The manual \"%1\" cannot be shown: it is missing or no PDF document.",
    "This record was stored without a report.",
    "Choose a record in the table first.",
    "The capture was stopped because an image was loaded.",
    "No dots were found in this image. Check the zero image, the focus and the page.",
};
static_assert(std::size(English) == int(WindowText::Lines) + 1);
static_assert(int(WindowText::Lines) == lang::windowmessages::Lines);
} // namespace

QString windowText(const Language* lang, WindowText t) {
    const int n = int(t);
    const int head = lang ? lang->IndexOf(QLatin1String(Section)) : -1;
    if (head >= 0 && head + n < lang->count()) {
        const QString s = lang->GetLanguageString(head + n);
        if (!s.trimmed().isEmpty()) return s;
    }
    return QString::fromLatin1(English[n]);
}

} // namespace taviron
