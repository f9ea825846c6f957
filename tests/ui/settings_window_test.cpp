// The real settings window driven offscreen in a temporary program folder: units and decimals
// applied to a measured mask, the language choice, the report logo and address, the service
// password and the structure parameter page.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "app/view_model.h"
#include "config/language_ids.h"
#include "config/profile.h"
#include "config/service_password.h"
#include "settings/report_logo.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_structure.h"
#include "ui/settings_window.h"
#include "ui/window_texts.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Main window and settings window in a temporary program folder; the configuration file is written
// only when ini text is given, and messages collects what the window would show.
struct Settings {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    std::unique_ptr<TFrmSettings> s;
    QStringList messages;

    explicit Settings(const QByteArray& ini = {}) {
        app();
        if (!ini.isEmpty()) home.writeFile(QStringLiteral("TAVIRON.INI"), ini);
        start();
    }
    // Rebuilds both windows over the same folder, so tests can check what a restart reads back;
    // the settings window goes first because it was built on the old main window.
    void start() {
        s.reset();
        w = std::make_unique<TFrmMain>(home.path());
        s = std::make_unique<TFrmSettings>(w.get());
        s->showMessage = [this](const QString& m) { messages << m; };
        w->setSettingsWindow(s.get());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    // Runs File / "Settings" with the operator's actions in between.
    void open(const std::function<void(TFrmSettings&)>& act) {
        // modalRun holds the operator's actions; triggering the menu entry runs them while the
        // window is open, in place of a user.
        s->modalRun = act;
        w->Settings1->trigger();
    }
    // Reads the key straight from TAVIRON.INI with "-" as default, so a missing key shows as "-".
    QString key(const char* k, const char* sec = "TAVIRON") const {
        return Profile(home.dir.filePath(QStringLiteral("TAVIRON.INI")))
            .readString(QString::fromLatin1(sec), QString::fromLatin1(k), QStringLiteral("-"));
    }
    QString lang(const char* sec, int k) const { return w->lang.text(QString::fromLatin1(sec), k); }
    void selectLanguage(const QString& name) {
        // Entries show each language by its own name; the file name is the entry's data.
        const int row = languageRow(s->LangFiles, name);
        ASSERT_GE(row, 0) << name.toStdString();
        s->LangFiles->setCurrentRow(row);
    }
};

// A plain red picture; QImage::save picks the format from the file's extension.
QString writePicture(const QString& folder, const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::red);
    const QString fn = folder + u'/' + QString::fromLatin1(name);
    img.save(fn);
    return fn;
}

// Decimals of a shown number ("3583.3 " -> 1).
int decimals(const QString& t) {
    // Takes the first word after trimming and counts the characters after the dot: "3583.3" has
    // size 6 and dot 4, so 6 - 4 - 1 = 1; no dot gives 0.
    const QString s = t.trimmed().section(u' ', 0, 0);
    const int dot = static_cast<int>(s.indexOf(u'.'));
    return dot < 0 ? 0 : static_cast<int>(s.size()) - dot - 1;
}

} // namespace

TEST(Ui_Settings, pagesAndFixedTexts) {
    Settings t;
    TFrmSettings& s = *t.s;
    const char* pages[] = {"LanguageTab", "Additionaltab", "Reports", "ORVELDIN", "ExportData"};
    ASSERT_EQ(s.Settingspages->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.Settingspages->widget(i)->objectName(), QString::fromLatin1(pages[i]));
    EXPECT_EQ(s.Settingspages->currentWidget(), s.LanguageTab);
    // "Never" plus 48 times in half-hour steps from midnight at entry 1, so entry 25 is 24 × 30
    // minutes later, 12:00 PM.
    EXPECT_EQ(s.BackUpTimeList->count(), 49);
    EXPECT_EQ(s.BackUpTimeList->itemText(25), QStringLiteral("12:00 PM"));
    EXPECT_EQ(s.ImgSeqGrid->rowCount(), 5);
    EXPECT_EQ(s.ImgSeqGrid->columnCount(), 3);
    EXPECT_EQ(s.ImgWait->minimum(), 1);
    EXPECT_EQ(s.ImgWait->maximum(), 5);
    EXPECT_EQ(s.ShowImgSeqbtn->text(), QStringLiteral("..."));
    EXPECT_EQ(s.LogoSizeLabel->text(), QStringLiteral("200x78 pixel"));
    // Hidden until the service password is given.
    EXPECT_TRUE(s.ImgPanel->isHidden());
    // These texts come from the language file once the window is shown, so they are checked inside
    // the run.
    t.open([&](TFrmSettings& f) {
        // Texts from the language file once the window is shown.
        namespace fs = lang::frmsettings;
        EXPECT_EQ(f.windowTitle(), t.lang(lang::FRMSETTINGS, fs::Caption));
        EXPECT_EQ(f.Settingspages->tabText(4), t.lang(lang::FRMSETTINGS, fs::TabExportData));
        EXPECT_EQ(f.BackUpTimeList->itemText(0), t.lang(lang::FRMSETTINGS, fs::Never));
        EXPECT_EQ(f.Sharpbx->text(), t.lang(lang::FRMSETTINGS, fs::SharpnessOnPreview));
        EXPECT_EQ(f.ImgSeqGrid->item(4, 0)->text(),
                  t.lang(lang::MAINMENU, lang::mainmenu::PageFilm));
        EXPECT_EQ(f.ImgSeqGrid->item(0, 2)->text(), t.lang(lang::FRMREPORT, lang::frmreport::To));
        EXPECT_EQ(f.Settingspages->tabText(3), QStringLiteral("ORVELDIN"));
        // The language list: names without extension, the one in use selected.
        ASSERT_EQ(f.LangFiles->count(), 2);
        EXPECT_EQ(f.LangFiles->currentItem()->text(), QStringLiteral("English"));
        // German is listed by its own name and stays "German" for the file and the key.
        const int de = languageRow(f.LangFiles, QStringLiteral("German"));
        ASSERT_GE(de, 0);
        EXPECT_EQ(f.LangFiles->item(de)->text(), QStringLiteral("Deutsch"));
        // The form shows the configuration.
        EXPECT_EQ(f.ImgSeqGrid->item(1, 2)->text(), QStringLiteral("18"));
        EXPECT_EQ(f.GravurewidthEdit->text(), QStringLiteral("240"));
    });
}

TEST(Ui_Settings, inchMilWithOneDecimalRelabelsTheMeasuredMask) {
    Settings t;
    ASSERT_TRUE(t.w->LoadImageFile(writeMaskTvn(t.home.path())));
    t.w->Analyzepages->setCurrentIndex(TAB_LAMS);
    t.w->lams->AnalyzeMaskbtn->click();
    ASSERT_NE(t.w->actx->ActAlternative, nullptr);
    const double lcm = t.w->lams->LCMResult->text().trimmed().section(u' ', 0, 0).toDouble();
    // 43000 / (12 × 2.54) is about 1410.8 with the default units, allowed to be off by 15.
    EXPECT_NEAR(lcm, 43000 / (12 * 2.54), 15);
    EXPECT_EQ(decimals(t.w->lams->LCMResult->text()), 2);
    t.open([](TFrmSettings& f) {
        // By default the first unit and the second digit choice are selected.
        EXPECT_EQ(f.Screenrulinggrp->itemIndex(), 0);
        EXPECT_EQ(f.Digitsgrp->itemIndex(), 1);
        // The click handler is called after changing the unit; it relabels the digit choices for
        // inch and mil, as the next check shows.
        f.Screenrulinggrp->setItemIndex(1);
        f.ScreenrulinggrpClick();
        EXPECT_EQ(f.Digitsgrp->itemText(0), QStringLiteral("0.0 mil / 0.0% / 0.0 LPI"));
        f.Digitsgrp->setItemIndex(0);
    });
    // The second unit is stored as UNITS_mm=1, the first digit choice as DIGITS=1.
    EXPECT_EQ(t.key("UNITS_mm"), QStringLiteral("1"));
    EXPECT_EQ(t.key("DIGITS"), QStringLiteral("1"));
    EXPECT_EQ(t.w->wb.units.SUnits, UM_INCH_MIL);
    EXPECT_EQ(t.w->wb.units.Digits, 1);
    const QString shown = t.w->lams->LCMResult->text();
    // In L/Inch the value becomes lcm × 2.54, about 3583 for 1410.8, now with one decimal.
    EXPECT_NEAR(shown.trimmed().section(u' ', 0, 0).toDouble(), lcm * 2.54, 1.0);
    EXPECT_EQ(decimals(shown), 1) << shown.toStdString();
    EXPECT_EQ(t.w->lams->LCMlabelMask->text(), QStringLiteral("L/Inch"));
}

TEST(Ui_Settings, threeDecimalsSurviveTheWindow) {
    Settings t("[TAVIRON]\nDIGITS=3\n");
    // Three decimals have no button (index -1), yet closing the window keeps DIGITS=3 in file and
    // buffer.
    t.open([](TFrmSettings& f) { EXPECT_EQ(f.Digitsgrp->itemIndex(), -1); });
    EXPECT_EQ(t.key("DIGITS"), QStringLiteral("3"));
    EXPECT_EQ(t.w->wb.units.Digits, 3);
}

TEST(Ui_Settings, badWidthAndCellKeepThePreviousValues) {
    Settings t("[TAVIRON]\nMULTIBEAM=300\n[IMGSEQ]\nIMGSEQ20=3\n");
    // A width that is no number and a cell that is no number fall back to the previous values, in
    // the page and in the file, without a message.
    t.open([](TFrmSettings& f) {
        f.GravurewidthEdit->setText(QStringLiteral("wide"));
        f.ImgSeqGrid->item(3, 1)->setText(QStringLiteral("three"));
    });
    EXPECT_EQ(t.key("MULTIBEAM"), QStringLiteral("300"));
    EXPECT_EQ(t.s->GravurewidthEdit->text(), QStringLiteral("300"));
    EXPECT_EQ(t.key("IMGSEQ20", "IMGSEQ"), QStringLiteral("3"));
    EXPECT_EQ(t.s->ImgSeqGrid->item(3, 1)->text(), QStringLiteral("3"));
    EXPECT_TRUE(t.messages.isEmpty());
}

TEST(Ui_Settings, germanChangesBothWindowsAndIsWritten) {
    Settings t;
    t.open([&](TFrmSettings& f) {
        t.selectLanguage(QStringLiteral("German"));
        // The choice takes effect at once, while the window is still open.
        EXPECT_EQ(t.w->Sprache, QStringLiteral("German"));
        EXPECT_EQ(f.windowTitle(), t.lang(lang::FRMSETTINGS, lang::frmsettings::Caption));
    });
    EXPECT_EQ(t.key("Language"), QStringLiteral("German"));
    // A German language loaded separately proves that both windows now show German texts, and that
    // the menu entry no longer reads "Settings".
    Language german;
    ASSERT_TRUE(german.LoadLanguage(t.home.path(), QStringLiteral("German")).ok);
    EXPECT_EQ(t.s->windowTitle(),
              german.text(QString::fromLatin1(lang::FRMSETTINGS), lang::frmsettings::Caption));
    EXPECT_EQ(t.w->Settings1->text(),
              german.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::Settings));
    EXPECT_NE(t.w->Settings1->text(), QStringLiteral("Settings"));
}

TEST(Ui_Settings, unreadableLanguageKeepsTheOldOne) {
    Settings t;
    // Listed, but it cannot be read.
    ASSERT_TRUE(QFile::link(t.home.dir.filePath(QStringLiteral("LANGUAGE/none")),
                            t.home.dir.filePath(QStringLiteral("LANGUAGE/Broken.txt"))));
    const QString title = t.lang(lang::FRMSETTINGS, lang::frmsettings::Caption);
    t.open([&](TFrmSettings& f) {
        ASSERT_EQ(f.LangFiles->count(), 3);
        t.selectLanguage(QStringLiteral("Broken"));
        // The selection goes back to English and the one message names the file.
        EXPECT_EQ(f.LangFiles->currentItem()->text(), QStringLiteral("English"));
    });
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_TRUE(t.messages[0].contains(QStringLiteral("Broken.txt")));
    EXPECT_EQ(t.w->Sprache, QStringLiteral("English"));
    EXPECT_EQ(t.key("Language"), QStringLiteral("English"));
    EXPECT_EQ(t.s->windowTitle(), title);
    // The next start still finds its language.
    t.start();
    EXPECT_EQ(t.w->lang.name(), QStringLiteral("English"));
}

TEST(Ui_Settings, logoImportKeepsProportionsAndIgnoresBrokenFiles) {
    Settings t;
    EXPECT_EQ(t.s->LogoBmp.size(), QSize(200, 78)); // the built-in logo
    // Picture size, the logo size expected, and x, the column where the picture starts in the
    // logo.
    struct Case {
        const char* file;
        int w, h;
        QSize logo;
        int x;
    } cases[] = {
        {"wide.png", 400, 100, {400, 156}, 0},
        {"square.bmp", 100, 100, {256, 100}, 155},
        {"exact.jpg", 200, 78, {200, 78}, 0},
    };
    for (const Case& c : cases) {
        const QString fn = writePicture(t.home.path(), c.file, c.w, c.h);
        t.s->logoFileChooser = [fn] { return std::optional<QString>(fn); };
        t.s->OpenLogobtn->click();
        SCOPED_TRACE(c.file);
        ASSERT_EQ(t.s->LogoBmp.size(), c.logo);
        EXPECT_GT(t.s->LogoBmp.pixelColor(c.x + 1, 1).red(), 200);
        EXPECT_LT(t.s->LogoBmp.pixelColor(c.x + 1, 1).green(), 60);
        EXPECT_GT(t.s->LogoBmp.pixelColor(c.x + c.w - 1, c.h - 1).red(), 200); // whole picture
        EXPECT_LT(t.s->LogoBmp.pixelColor(c.x + c.w - 1, c.h - 1).green(), 60);
        // Left of a picture that does not start at x 0 the logo is white.
        if (c.x > 0) {
            EXPECT_EQ(t.s->LogoBmp.pixelColor(c.x - 1, 1), QColor(Qt::white));
        }
        // The logo file holds the new logo at its new size.
        EXPECT_EQ(QImage(logoFilePath(t.home.path())).size(), c.logo);
    }
    // A file that is no picture leaves logo and logo file as they were and gives one message.
    const QString broken = t.home.dir.filePath(QStringLiteral("broken.png"));
    t.home.writeFile(QStringLiteral("broken.png"), "not a picture");
    t.s->logoFileChooser = [broken] { return std::optional<QString>(broken); };
    t.s->OpenLogobtn->click();
    EXPECT_EQ(t.s->LogoBmp.size(), QSize(200, 78));
    EXPECT_EQ(QImage(logoFilePath(t.home.path())).size(), QSize(200, 78));
    EXPECT_EQ(t.messages.size(), 1);
    // Cancelled: nothing happens.
    t.s->logoFileChooser = [] { return std::optional<QString>(); };
    t.s->OpenLogobtn->click();
    EXPECT_EQ(t.messages.size(), 1);
    // The next start loads the imported logo.
    t.start();
    EXPECT_EQ(t.s->LogoBmp.size(), QSize(200, 78));
    EXPECT_GT(t.s->LogoBmp.pixelColor(1, 1).red(), 200);
}

TEST(Ui_Settings, addressComesBackAfterRestart) {
    Settings t;
    EXPECT_TRUE(t.s->Memo1->toPlainText().isEmpty());
    t.open([](TFrmSettings& f) {
        f.Memo1->setPlainText(QStringLiteral("Druckerei Süd\nWeg 3"));
        f.OKbtn->click();
    });
    // Closing without OK applies the settings but does not write the address.
    t.open([](TFrmSettings& f) {
        f.Memo1->setPlainText(QStringLiteral("not stored"));
        f.reject();
    });
    // Only the address confirmed with OK comes back after the restart.
    t.start();
    EXPECT_EQ(t.s->Memo1->toPlainText(), QStringLiteral("Druckerei Süd\nWeg 3"));
}

TEST(Ui_Settings, servicePasswordOpensTheCaptureTable) {
    Settings t;
    struct Case {
        const char* typed;
        bool shown;
    } cases[] = {{nullptr, false}, {"qumb7tz", false}, {"QUMB7TZ ", false}, {"QUMB7TZ", true}};
    for (const Case& c : cases) {
        QString caption;
        t.s->passwordQuery = [&](const QString& cap, const QString&) {
            caption = cap;
            return c.typed ? std::optional<QString>(QString::fromLatin1(c.typed)) : std::nullopt;
        };
        // The double click asks with a fixed caption before opening the table.
        emit t.s->ShowImgSeqbtn->doubleClicked();
        EXPECT_EQ(caption, QStringLiteral("TAVIRON Image Sequence configuration"));
        EXPECT_EQ(!t.s->ImgPanel->isHidden(), c.shown) << (c.typed ? c.typed : "cancelled");
    }
    // A second double click hides the panel without asking.
    bool asked = false;
    t.s->passwordQuery = [&](const QString&, const QString&) {
        asked = true;
        return std::optional<QString>();
    };
    emit t.s->ShowImgSeqbtn->doubleClicked();
    EXPECT_TRUE(t.s->ImgPanel->isHidden());
    EXPECT_FALSE(asked);
    // A changed password: the delivered one no longer opens the table.
    Profile cf(t.home.dir.filePath(QStringLiteral("TAVIRON.INI")));
    ASSERT_TRUE(cf.writeString(u"SERVICE", u"SEQPASSWORD", passwordDigest(u"Neu-2")));
    for (const auto& [typed, shown] : {std::pair{"QUMB7TZ", false}, std::pair{"Neu-2", true}}) {
        // Hidden before each try, since a double click on an open table hides it without asking.
        t.s->ImgPanel->hide();
        // The binding is copied into the lambda by name, as a structured binding cannot be
        // captured directly before C++20.
        t.s->passwordQuery = [typed = typed](const QString&, const QString&) {
            return std::optional<QString>(QString::fromLatin1(typed));
        };
        emit t.s->ShowImgSeqbtn->doubleClicked();
        EXPECT_EQ(!t.s->ImgPanel->isHidden(), shown) << typed;
    }
}

TEST(Ui_Settings, showStructPageWritesTheServiceValue) {
    // SERVICEVALUE is the value the box writes when switched on.
    Settings t("[SERVICE]\nSERVICEVALUE=12345\n");
    QTabWidget* pages = t.w->structure->StructurePageControl;
    const int par = pages->indexOf(t.w->structure->StructParPage);
    EXPECT_FALSE(pages->isTabVisible(par));
    for (const bool on : {true, false}) {
        // Setting the opposite state first makes the click land on the state wanted; on writes
        // SERVICEVALUE to SHOWSTRUCTPAR, off writes 0, and the structure parameter tab follows.
        t.s->ShowStructPage->setChecked(!on);
        t.s->ShowStructPage->click();
        EXPECT_EQ(t.key("SHOWSTRUCTPAR"), on ? QStringLiteral("12345") : QStringLiteral("0"));
        EXPECT_EQ(pages->isTabVisible(par), on);
    }
}
