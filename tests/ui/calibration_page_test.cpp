// The CALIBRATION page in the real window, offscreen: the service password, the page surviving
// activations, measure → calibrate → create, and Cancel.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/value_text.h"
#include "app/view_model.h"
#include "config/service_password.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// 339 pixels per period follows from the comment's numbers: 43 053 / 2.54 = 16 950 pixels per cm,
// and 16 950 / 50 = 339.
constexpr int TargetPeriod = 339; // 50 L/cm at 43 053 pixels per inch

// Each window gets its own temporary home, so settings and report files do not leak between tests.
// The password dialog is replaced by a hook that returns `typed`, where nullopt stands for
// cancelling it.
struct CalWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    std::optional<QString> typed = QStringLiteral("Qm7Zupo");
    int asked = 0;
    explicit CalWindow(const QByteArray& extra = {}) {
        app();
        // The reference ruling 50.0 and dot area 9.5 written here are what the page's edits show
        // after opening; `extra` appends further sections, such as a changed password digest.
        home.writeFile(QStringLiteral("TAVIRON.INI"), "[TAVIRON]\nCALON=70958\n[TAVIRONCAL]\n"
                                                      "REFLCM=50.0\nREFDOT=9.5\n" +
                                                          extra);
        w = std::make_unique<TFrmMain>(home.path());
        // The hook counts how often it is asked and checks the dialog's caption and prompt on
        // every call.
        w->passwordQuery = [this](const QString& caption, const QString& prompt) {
            ++asked;
            EXPECT_EQ(caption, "Password: ");
            EXPECT_EQ(prompt, "Insert Password: ");
            return typed;
        };
        EXPECT_TRUE(w->FirstActivation());
    }
    CalibrationPage& page() { return *w->calibration; }
    bool tabShown() const { return w->Analyzepages->isTabVisible(TAB_CALIBRATION); }
    // Counts as unlocked only when all four protected controls are shown at once.
    bool isProtectedShown() {
        return !page().Calibbtn->isHidden() && !page().CreateINI->isHidden() &&
               !page().CalEdgebtn->isHidden() && !page().BrandPanel->isHidden();
    }
};

// The cases are the exact password, the same letters in lower case, an empty answer and a
// cancelled dialog. Only the exact spelling unlocks, so the check is case-sensitive.
TEST(Ui_Calibration, passwordDecidesTheProtectedControls) {
    struct {
        std::optional<QString> typed;
        bool unlocked;
    } const cases[] = {{QStringLiteral("Qm7Zupo"), true},
                       {QStringLiteral("qm7zupo"), false},
                       {QStringLiteral(""), false},
                       {std::nullopt, false}};
    CalWindow cw;
    ASSERT_TRUE(cw.w->Calibrate1->isVisible());
    EXPECT_EQ(cw.w->Calibrate1->objectName(), "Calibrate1");
    // One window serves every case, so a lock after the unlocked first case shows that each
    // opening decides afresh.
    for (const auto& c : cases) {
        cw.typed = c.typed;
        cw.w->Calibrate1->trigger();
        EXPECT_TRUE(cw.tabShown());
        EXPECT_EQ(cw.w->Analyzepages->currentIndex(), TAB_CALIBRATION);
        EXPECT_EQ(cw.isProtectedShown(), c.unlocked) << c.typed.value_or("cancel").toStdString();
        EXPECT_EQ(cw.page().SerialEdit->isEnabled(), c.unlocked);
    }
    EXPECT_EQ(cw.asked, 4); // asked again at every opening
}

TEST(Ui_Calibration, changedPasswordSettingReplacesTheDefault) {
    // The stored setting is the digest of the new password, not the text itself. After it is set,
    // the password that unlocked in the first test is refused.
    CalWindow cw("[SERVICE]\nCALPASSWORD=" + passwordDigest(u"n3w").toLatin1() + "\n");
    cw.typed = QStringLiteral("Qm7Zupo");
    cw.w->Calibrate1Click();
    EXPECT_FALSE(cw.isProtectedShown());
    cw.typed = QStringLiteral("n3w");
    cw.w->Calibrate1Click();
    EXPECT_TRUE(cw.isProtectedShown());
}

TEST(Ui_Calibration, measureCalibrateCreateAndCancel) {
    CalWindow cw;
    TFrmMain& w = *cw.w;
    w.Calibrate1Click();
    EXPECT_EQ(cw.page().ScreenEdit->text(), "50.0");
    EXPECT_EQ(cw.page().CalDotAreaEdit->text(), "9.5");
    EXPECT_EQ(cw.page().SerialEdit->text(), "0000");
    EXPECT_EQ(cw.page().SerialEdit->maxLength(), 24);

    // Measuring without an image is refused.
    w.CalTargetbtnClick();
    EXPECT_EQ(cw.page().CalLCMREs->text(), "---");

    // The target, stored from the FILM page, is loaded on the calibration page and stays
    // there, also through the activation after the file dialog.
    const QString fn = writeMaskTvn(cw.home.path(), TargetPeriod, 58.9, 3);
    ASSERT_TRUE(w.LoadImageFile(fn));
    EXPECT_EQ(w.Analyzepages->currentIndex(), TAB_CALIBRATION);
    // Simulates the window being activated again after the file dialog; the calibration tab must
    // stay current.
    w.FormActivate();
    EXPECT_TRUE(cw.tabShown());
    EXPECT_EQ(w.Analyzepages->currentIndex(), TAB_CALIBRATION);

    w.CalTargetbtnClick();
    EXPECT_EQ(w.wb.MESSTYPE, MT_CALDOT);
    const double shown = GetVal(cw.page().CalLCMREs->text().toStdString());
    // Expected 430 000 / (339 × 25.4) ≈ 49.94 L/cm for the 339-pixel period at 43 000 pixels per
    // inch.
    EXPECT_NEAR(shown, 43000 * 10 / (TargetPeriod * 25.4), 0.02);
    EXPECT_NEAR(GetVal(cw.page().CalDotArea->text().toStdString()), 9.5, 1.0);

    cw.page().ScreenEdit->setText("50");
    w.CalibbtnClick();
    const double ppi = w.wb.units.PixelperInch;
    // Calibrating to 50 L/cm makes 339 pixels one period: 339 × 2.54 × 50 = 43 053 pixels per
    // inch, allowed to be 0.2 % (about 86) off.
    EXPECT_NEAR(ppi, TargetPeriod * 2.54 * 50, TargetPeriod * 2.54 * 50 * 0.002);
    EXPECT_EQ(cw.page().PPIValLabel->text().toStdString(), SetVal(2, ppi));

    cw.page().SerialEdit->setText("42");
    w.CreateINIClick();
    // The typed serial "42" is padded to five digits and names the report file.
    EXPECT_EQ(w.SerialNo, "00042");
    EXPECT_TRUE(QFile::exists(cw.home.path() + "/CALReports/00042_TAVIRON.INI"));

    // Cancel hides the tab and returns to the LAMS page.
    w.CancelbtnClick();
    EXPECT_FALSE(cw.tabShown());
    EXPECT_EQ(w.Analyzepages->currentIndex(), TAB_LAMS);

    // The device selection closes the page as well.
    w.Calibrate1Click();
    ASSERT_TRUE(cw.tabShown());
    w.Connect1Click();
    EXPECT_FALSE(cw.tabShown());
}

// With the password dialog cancelled, creating gives no report directory and the serial keeps the
// "0000" read from the page.
TEST(Ui_Calibration, lockedPageWritesNothing) {
    CalWindow cw;
    cw.typed = std::nullopt;
    cw.w->Calibrate1Click();
    cw.w->CreateINIClick();
    EXPECT_FALSE(QFile::exists(cw.home.path() + "/CALReports"));
    EXPECT_EQ(cw.w->SerialNo, "0000");
}

} // namespace
