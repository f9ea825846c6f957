#pragma once
// The texts of every window from the language file: a table says which section line feeds which
// caption, hint, tab, group title or window title, by the object names of the controls. The main
// window's own routine covers the sections it has always read; this table covers every other text.

#include <QString>
#include <QStringList>

class QListWidget;
class QWidget;

namespace taviron {

class Language;

// Sets the texts of `window` (a top-level window, found by its object name in the table) and of
// its controls. Controls inside other windows are never touched, even when a dialog is a child
// of the window. A section missing from the file keeps the design texts of its entries. The
// standard buttons of the window's button boxes take the section "WORDS".
void applyWindowTexts(QWidget* window, const Language& lang);

// Text `offset` of `section`, or `fallback` when the file lacks the section.
QString uiText(const Language& lang, const char* section, int offset, const QString& fallback);

// A shutter time ("1/30 second") with the language's unit word.
QString shutterText(const Language& lang, const char* shutter);
// A camera page readout ("Dynamic Range: 120" when `range`, else "TH: 40 / 300") with the
// language's caption in front of its numbers.
QString readoutText(const Language& lang, const QString& text, bool range);

// A question with Yes and No buttons in the language; true when Yes was chosen.
bool askYesNo(QWidget* parent, const Language& lang, const QString& caption, const QString& text);

// The settings window's language list: each language by its own name ("Deutsch"), the file name
// ("German") kept as the entry's data, which is what the configuration stores.
void fillLanguageList(QListWidget* list, const QString& homeDir, const QStringList& names);
// Row of the language file `name` in that list, or -1.
int languageRow(const QListWidget* list, const QString& name);
// File name of a list entry's language (its data; its text for entries filled otherwise).
QString languageOfRow(const QListWidget* list, int row);

} // namespace taviron
