#pragma once
// Language texts. Every caption, hint and message the operator reads comes from an exchangeable
// language file "LANGUAGE/<name>.txt" in the program folder. Texts are addressed by position, not
// by key: a section header line is found (whole line, case ignored, first match), and a text is
// the line a given number of lines below it (offset 1 is the next line). Every line counts, empty
// lines included, so a translation must keep the line structure of the English file.
//
// The object holds one language at a time. Creating it is CreateLanguage (an empty list); loading
// another language replaces the list only when the new file could be read, so a failed load keeps
// the texts shown so far.
//
// Failures are returned, never shown: LoadLanguage answers a missing file with the message
// "Language file <full path> not found!". The callers decide what follows:
//  - at start-up the main window shows the message in a message box and ends the program with
//    exit code 1 (the English file must always be present, since it is loaded first);
//  - the command-line tool prints the message as one line on stderr and exits with code 1;
//  - the settings window ignores a failed load when the operator picks a language: its texts stay
//    as they were and no message is shown.
//
// Encodings: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE. Without a mark, bytes that
// form valid UTF-8 are read as UTF-8, anything else as Windows-1252, so files written on the
// original platform (ANSI code page) still load.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace taviron {

enum class TextEncoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Windows1252 };

struct LanguageLoadResult {
    bool ok = false;
    QString message; // operator message when !ok
    QString path;    // full path of the file that was read (or looked for)
};

// --- decoding helpers (exposed for the tests and for other readers of operator text files)

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(const QByteArray& bytes);
// Windows-1252 to Unicode; the five bytes the code page leaves undefined become U+FFFD.
QString decodeWindows1252(const QByteArray& bytes);
// Picks the encoding as described above and decodes; the mark itself is dropped. A UTF-16 file
// with an odd number of bytes loses the dangling last byte; unpaired surrogates become U+FFFD.
QString decodeLanguageBytes(const QByteArray& bytes, TextEncoding* used = nullptr);
// Splits at CR LF, CR or LF. A line break at the very end does not start another line; an empty
// text has no lines.
QStringList splitLanguageLines(const QString& text);

// Full path of the language file of `name` under `homeDir`. The folder "LANGUAGE" and the file
// name are matched without regard to case when the exact spelling does not exist (file systems
// here are case-sensitive; the settings window lists "*.TXT" in any case). Returns the exact
// spelling when nothing matches, for the message.
QString languageFilePath(const QString& homeDir, const QString& name);

// The own name of the language file `name` under homeDir ("Deutsch" for "German"), or `name`
// itself when the file cannot be read or names none.
QString languageOwnName(const QString& homeDir, const QString& name);

class Language {
public:
    static constexpr int MModeCount = 19; // measurement types MT_NONE .. MT_END

    Language(); // CreateLanguage: the empty list

    // LoadLanguage(alang): reads homeDir/LANGUAGE/alang.txt and replaces the list. A name that is
    // not a plain file name (path separators, "..", control characters) is never opened: it
    // could point outside the language folder; it is answered like a missing file.
    LanguageLoadResult LoadLanguage(const QString& homeDir, const QString& alang);
    // Reads a language file given by path (the name is what name() reports afterwards).
    LanguageLoadResult loadFile(const QString& path, const QString& name = {});
    // Replaces the list by decoded file contents (used by loadFile and the tests).
    void setBytes(const QByteArray& bytes, const QString& name = {});

    // Line number of the first line equal to s (case ignored), or -1.
    int IndexOf(const QString& s) const;
    bool hasSection(const QString& section) const { return IndexOf(section) >= 0; }

    // Line j, or the decimal j + " not found" when j is not a line of the list (also j < 0).
    QString GetLanguageString(int j) const;
    // Message j: line IndexOf("MESSAGES") + j with every "#" replaced by a line break; the decimal
    // j + " not found" when the section is missing or the line does not exist.
    QString GetMessageString(int j) const;
    // Message j as written, "#" kept (the zero-image question and the zero-image warning).
    QString messagePlain(int j) const;

    // Text at `offset` of `section`: GetLanguageString(IndexOf(section) + offset) when the section
    // exists, else the decimal offset + " not found" (rather than reading from the top of the
    // file). Callers that keep design texts for a missing section test hasSection first.
    QString text(const QString& section, int offset) const;

    // The language's own name for lists ("Deutsch" for German.txt): the text below "LANGNAME",
    // or `fallback` when the file names none.
    QString ownName(const QString& fallback) const;

    // Measurement type names in this language: offsets 1 .. 19 of "MMODES" for types 0 .. 18.
    const std::array<QString, MModeCount>& mmodes() const { return mmodes_; }
    // Name of type t; t outside 0 .. 18 gives an empty text.
    QString mmode(int t) const;

    const QStringList& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    const QString& name() const { return name_; }
    TextEncoding encoding() const { return encoding_; }

private:
    QString messageLine(int j, bool replaceHash) const;
    void fillMmodes();

    QStringList lines_;
    QString name_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::array<QString, MModeCount> mmodes_;
};

} // namespace taviron
