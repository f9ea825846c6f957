// The manuals name only what the program has. Their markup: a caption in bold (**Analyze**) is a
// control's caption exactly as the window shows it in the manual's language; a key in code type
// (`F4`, `Ctrl+K`) is a shortcut of the main window; a quoted block ("> text") is a message of
// the language file, "#" read as a line break.

#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>

#include <set>

#include "config/language.h"
#include "config/language_ids.h"
#include "manual_text.h"
#include "ui_fixture.h"
#include "window_walk.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

struct ManualNames {
    QStringList captions, keys, quotes;
};

ManualNames namesOf(const QString& path) {
    const QString text = manualProse(path);
    ManualNames n;
    static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = bold.globalMatch(text); it.hasNext();)
        n.captions << it.next().captured(1).simplified();
    static const QRegularExpression code(QStringLiteral("`([^`\\n]+)`"));
    static const QRegularExpression keyLike(
        QStringLiteral(R"(^((Ctrl|Shift|Alt)\+)*(F[0-9]{1,2}|[A-Z]|Esc|Ctrl|Shift|Alt)$)"));
    for (auto it = code.globalMatch(text); it.hasNext();) {
        const QString c = it.next().captured(1);
        if (keyLike.match(c).hasMatch()) n.keys << c;
    }
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(QLatin1String("> "))) n.quotes << line.mid(2).simplified();
    return n;
}

// What the windows show, without the mnemonic marks of menus.
std::set<QString> captionsOf(const ProgramWindows& p) {
    std::set<QString> out;
    for (const auto& [key, t] : shownTexts(p.windows())) {
        QString s = t.text;
        s.remove(u'&');
        out.insert(s.simplified());
    }
    // The buttons of the program's questions.
    const Language& l = p.main->lang;
    for (int k = 1; k <= lang::words::Lines; ++k)
        out.insert(l.text(QString::fromLatin1(lang::WORDS), k));
    return out;
}

std::set<QString> shortcutsOf(const TFrmMain& w) {
    std::set<QString> out;
    for (const QAction* a : w.findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            out.insert(k.toString(QKeySequence::PortableText));
    // Modifiers of a click on the image.
    out.insert(QStringLiteral("Ctrl"));
    out.insert(QStringLiteral("Shift"));
    return out;
}

std::set<QString> messagesOf(const Language& l) {
    std::set<QString> out;
    for (const QString& line : l.lines()) {
        QString s = line;
        s.replace(u'#', u' ');
        out.insert(s.simplified());
    }
    return out;
}

class ManualControls : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualControls, everyNamedControlKeyAndMessageExists) {
    app();
    const QString language = QString::fromLatin1(GetParam());
    TempHome home;
    home.writeFile(QStringLiteral("TAVIRON.INI"),
                   "[TAVIRON]\nLanguage=" + language.toUtf8() + "\n");
    ProgramWindows program(home.path(), QStringLiteral("manual_") + language);
    ASSERT_TRUE(program.error.isEmpty()) << program.error.toStdString();
    ASSERT_EQ(program.main->lang.name(), language);

    const ManualNames n = namesOf(QStringLiteral(TAVIRON_SOURCE_DIR "/docs/manual/") + language +
                                  QStringLiteral(".md"));
    // The manual walks the operator through the windows: many controls, keys and messages.
    EXPECT_GE(n.captions.size(), 150);
    EXPECT_GE(n.keys.size(), 10);
    EXPECT_GE(n.quotes.size(), 8);

    const std::set<QString> captions = captionsOf(program);
    QStringList unknown;
    for (const QString& c : n.captions)
        if (!captions.count(c)) unknown << c;
    EXPECT_TRUE(unknown.isEmpty()) << "captions the windows do not show: "
                                   << unknown.join(QStringLiteral(" | ")).toStdString();

    const std::set<QString> keys = shortcutsOf(*program.main);
    QStringList badKeys;
    for (const QString& k : n.keys)
        if (!keys.count(k)) badKeys << k;
    EXPECT_TRUE(badKeys.isEmpty())
        << "keys without a command: " << badKeys.join(QStringLiteral(" ")).toStdString();

    const std::set<QString> messages = messagesOf(program.main->lang);
    QStringList badQuotes;
    for (const QString& q : n.quotes)
        if (!messages.count(q)) badQuotes << q;
    EXPECT_TRUE(badQuotes.isEmpty()) << "messages the language file does not hold:\n"
                                     << badQuotes.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ManualControls, ::testing::Values("English", "German"));

} // namespace
