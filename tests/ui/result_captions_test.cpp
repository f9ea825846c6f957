// The captions of the result rows: the window's language routine and the reports read one
// table, so every caption label shows the text of its language line in English and German, and
// the report prints the same caption the page shows.

#include <QLabel>
#include <QTabWidget>

#include <memory>

#include "app/result_captions.h"
#include "app/view_model.h"
#include "config/language_ids.h"
#include "reports/measurement_report.h"
#include "reports/report_canvas.h"
#include "ui/main_window.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

struct LanguageWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    explicit LanguageWindow(const char* language) {
        app();
        home.writeFile(QStringLiteral("TAVIRON.INI"),
                       QByteArray("[TAVIRON]\nLanguage=") + language + "\n");
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    QString shown(const char* name) const {
        const auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<no label>");
    }
    // The text of a language line, read from the file the window loaded.
    QString line(const char* section, int offset) const {
        return w->lang.text(QString::fromLatin1(section), offset);
    }
};

} // namespace

TEST(Ui_Language, everyResultCaptionShowsItsLanguageLine) {
    QString englishArea;
    for (const char* language : {"English", "German"}) {
        SCOPED_TRACE(language);
        LanguageWindow lw(language);
        ASSERT_EQ(lw.w->lang.name(), QString::fromLatin1(language));
        for (const ResultCaption& c : resultCaptions()) {
            SCOPED_TRACE(c.name);
            QString expected = lw.line(c.section, c.offset);
            ASSERT_FALSE(expected.isEmpty());
            if (c.prefix) expected.prepend(QString::fromLatin1(c.prefix));
            EXPECT_EQ(lw.shown(c.name), expected);
        }
        // The class rows are the tolerance text behind their sign.
        EXPECT_EQ(lw.shown("DotAreammG"),
                  QStringLiteral("> + ") + lw.line(lang::MEASRESULT, lang::measresult::Tolerance));
        if (englishArea.isEmpty())
            englishArea = lw.shown("DotAreaCapPlate");
        else
            EXPECT_NE(lw.shown("DotAreaCapPlate"), englishArea); // really translated
    }
}

TEST(Ui_Language, reportPrintsTheCaptionsThePageShows) {
    LanguageWindow lw("German");
    TFrmMain& w = *lw.w;
    ASSERT_TRUE(w.LoadImageFile(writeMaskTvn(lw.home.path())));
    w.Analyzepages->setCurrentIndex(TAB_PLATE);
    w.AnalyzePlateBtnClick();
    ASSERT_EQ(w.wb.MESSTYPE, MT_PLATEDOT);
    RecordingCanvas c;
    CopyPageData(c, w.pageReport(), 200, 12, 24, 100);
    for (const char* name : {"DotAreaCapPlate", "DotDiameterCapPlate", "AlphaCapPlate",
                             "EdgeFactorCapPlate", "StdDevCapPlate"}) {
        SCOPED_TRACE(name);
        const RecordingCanvas::Call* call = c.findText(lw.shown(name));
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->rect.x(), 24);
    }
    EXPECT_NE(c.findText(lw.line(lang::MEASRESULT, lang::measresult::EdgeFactor)), nullptr);
}
