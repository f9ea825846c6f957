// Every window in German: each text an operator reads must come from the language file, so none
// may still equal its English text, apart from a few words both languages share.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <set>

#include "app/view_startup.h"
#include "config/language_ids.h"
#include "ui/camera_video_widget.h"
#include "ui/server_page.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"
#include "ui_fixture.h"
#include "window_walk.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Words that are the same in German: units, names, abbreviations.
const std::set<QString> SameInBoth = {
    QStringLiteral("OK"),        QStringLiteral("PDF"),        QStringLiteral("FFT"),
    QStringLiteral("Zoom"),      QStringLiteral("Gamma"),      QStringLiteral("Pixel"),
    QStringLiteral("Cluster"),   QStringLiteral("Multibeam"),  QStringLiteral("Alternative"),
    QStringLiteral("Parameter"), QStringLiteral("FILM"),       QStringLiteral("Film"),
    QStringLiteral("Video"),     QStringLiteral("Amplitude"),  QStringLiteral("Minimum"),
    QStringLiteral("Maximum"),   QStringLiteral("TAVIRON"),    QStringLiteral("ORVELDIN"),
    QStringLiteral("L/cm"),      QStringLiteral("µm"),         QStringLiteral("/mm"),
    QStringLiteral("mm / µm"),   QStringLiteral("Inch / mil"), QStringLiteral("Inch / µm"),
    QStringLiteral("LAMS"),      QStringLiteral("NC"),         QStringLiteral("Version"),
};

// Texts that are numbers, units, names or the program's caption with serial and version.
bool sameInBoth(const QString& raw) {
    QString t = raw.trimmed();
    // A word followed by a number or version ("Version 0.1.0.0") counts as the word.
    t.remove(QRegularExpression(QStringLiteral("\\s+[0-9.]+$")));
    // Units are the same in both languages.
    QString letters = t;
    letters.remove(QRegularExpression(QStringLiteral("µm|L/cm|L/in|mil|Inch|/mm")));
    if (!letters.contains(QRegularExpression(QStringLiteral("\\p{L}")))) return true;
    if (t.size() == 1 || SameInBoth.count(t)) return true;
    // File names (the database in the status bar), names of the brands.
    if (QRegularExpression(QStringLiteral("^[\\w-]+\\.\\w+$")).match(t).hasMatch()) return true;
    if (QRegularExpression(QStringLiteral("^Brand [0-9]$")).match(raw.trimmed()).hasMatch())
        return true;
    if (t == productName(0) + u' ' + productTagline(0)) return true;
    // Values with their unit ("0.00 L/cm", "12 µm", "#0").
    static const QRegularExpression value(
        QStringLiteral("^[-+#]?[0-9.,:]+\\s*(%|µm|L/cm|L/in|mil|/mm|ms)?$"));
    if (value.match(t).hasMatch()) return true;
    // The window caption: product name, tagline, serial and version.
    if (t.startsWith(QLatin1String("TAVIRON ")) && t.contains(QLatin1String(" sn"))) return true;
    return false;
}

struct Walk {
    TempHome home;
    std::unique_ptr<ProgramWindows> program;
    std::map<QString, ShownText> texts;
    Walk(const char* language, const QString& connection) {
        app();
        home.writeFile(QStringLiteral("TAVIRON.INI"),
                       QByteArray("[TAVIRON]\nLanguage=") + language + "\n");
        program = std::make_unique<ProgramWindows>(home.path(), connection);
        texts = shownTexts(program->windows());
    }
};

TEST(Ui_GermanWalk, noWindowTextStaysEnglish) {
    const Walk en("English", QStringLiteral("walk_en"));
    ASSERT_TRUE(en.program->error.isEmpty()) << en.program->error.toStdString();
    const Walk de("German", QStringLiteral("walk_de"));
    ASSERT_TRUE(de.program->error.isEmpty()) << de.program->error.toStdString();
    ASSERT_EQ(de.program->main->lang.name(), QStringLiteral("German"));

    // The walk must see the windows' texts, not an empty shell.
    int compared = 0;
    QStringList offenders;
    for (const auto& [key, e] : en.texts) {
        const auto it = de.texts.find(key);
        if (it == de.texts.end()) continue;
        ++compared;
        if (qEnvironmentVariableIsSet("TAVIRON_WALK_DUMP"))
            std::printf("%s\t%s\t%s\n", qPrintable(key), qPrintable(e.text),
                        qPrintable(it->second.text));
        if (it->second.text.trimmed() == e.text.trimmed() && !sameInBoth(e.text))
            offenders << QStringLiteral("%1 %2 \"%3\"").arg(key, e.kind, e.text);
    }
    EXPECT_GT(compared, 250);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " texts stay English:\n"
                                     << offenders.join(u'\n').toStdString();
    for (const char* window : {"FrmMain", "FrmPreview", "FrmConnect", "FrmSettings", "AboutFrm",
                               "FFTForm", "PDFParam", "FrmHelp", "TVDBFrm"}) {
        const auto t = de.texts.find(QString::fromLatin1(window) + QStringLiteral("#title"));
        ASSERT_NE(t, de.texts.end()) << window;
    }
}

TEST(Ui_GermanWalk, messagesAndQuestionsSpeakGerman) {
    const Walk de("German", QStringLiteral("walk_msg"));
    ASSERT_TRUE(de.program->error.isEmpty());
    TFrmMain& w = *de.program->main;

    // A message the operator meets: the report without an image (offscreen it goes to the log).
    static QStringList logged;
    logged.clear();
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
    w.ReportbtnClick();
    qInstallMessageHandler(old);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(
        w.lang.text(QString::fromLatin1(lang::MAINTEXT), lang::maintext::NoImageToReport)))
        << logged[0].toStdString();
    EXPECT_FALSE(logged[0].contains(QLatin1String("There is no image"))) << logged[0].toStdString();

    // A question shows its buttons in the language.
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                box->button(QMessageBox::No)->click();
            }
    });
    EXPECT_FALSE(askYesNo(&w, w.lang, QStringLiteral("TAVIRON"), QStringLiteral("?")));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
}

// The refusals, errors and notices the windows say, and the texts they make on the way (the
// server page's address line and table heads, the camera list's simulated camera and the mark on
// its picture): each from the German file, none left English.
TEST(Ui_GermanWalk, operatorMessagesSpeakGerman) {
    const Walk en("English", QStringLiteral("walk_msg_en"));
    const Walk de("German", QStringLiteral("walk_msg_de"));
    ASSERT_TRUE(de.program->error.isEmpty()) << de.program->error.toStdString();
    const Language& english = en.program->main->lang;
    const Language& german = de.program->main->lang;
    QStringList offenders;
    for (int t = 0; t < int(WindowText::Count); ++t) {
        const QString e = windowText(&english, WindowText(t));
        const QString g = windowText(&german, WindowText(t));
        EXPECT_EQ(e, windowText(nullptr, WindowText(t))) << "English file and built-in text " << t;
        if (g == e || g.contains(QLatin1String("not found"))) offenders << e;
        // The same placeholders, so that no value is lost in translation.
        for (const char* p : {"%1", "%2"})
            EXPECT_EQ(g.contains(QLatin1String(p)), e.contains(QLatin1String(p)))
                << e.toStdString();
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();

    ServerPage& server = *de.program->main->serverPage();
    server.TCPIPTestClick();
    server.RedrawTable();
    QStringList shown = {server.ListenLabel->text()};
    for (int c = 0; c < server.ConnectionsGrid->columnCount(); ++c)
        shown << server.ConnectionsGrid->item(0, c)->text();
    TFrmPreview& camera = *de.program->preview;
    camera.Refreshbtn->click();
    ASSERT_GT(camera.DriverList->count(), 0);
    shown << camera.DriverList->item(0)->text() << camera.gCapView->simulatedMark();
    ServerPage& serverEn = *en.program->main->serverPage();
    serverEn.TCPIPTestClick();
    serverEn.RedrawTable();
    QStringList shownEn = {serverEn.ListenLabel->text()};
    for (int c = 0; c < serverEn.ConnectionsGrid->columnCount(); ++c)
        shownEn << serverEn.ConnectionsGrid->item(0, c)->text();
    en.program->preview->Refreshbtn->click();
    shownEn << en.program->preview->DriverList->item(0)->text()
            << en.program->preview->gCapView->simulatedMark();
    ASSERT_EQ(shown.size(), shownEn.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (!sameInBoth(shownEn[i]))
            EXPECT_NE(shown[i], shownEn[i]) << shownEn[i].toStdString() << " stays English";
}

} // namespace
