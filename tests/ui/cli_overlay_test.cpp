// The command line's --overlay is the picture the window shows after the same run: the grid
// annotation of the mask pattern and the stripe numbers of the multibeam run are texts, drawn
// with the same fonts on both sides.

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "cli/measure.h"
#include "files/image_files.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_structure.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

struct OverlayCase {
    const char* sample;                   // in the Images folder of the built program folder
    std::function<void(TFrmMain&)> click; // the window's inputs and button
    std::vector<std::string> args;        // the same run on the command line
};

QImage pixels(const QString& fn) {
    return QImage(fn).convertToFormat(QImage::Format_RGB32);
}

TEST(Ui_CliOverlay, theCommandLineDrawsTheWindowsOverlay) {
    app();
    const OverlayCase cases[] = {
        {"LAMS_60Lcm_20pct.TVN",
         [](TFrmMain& w) {
             w.lams->WSILcm->setText(QStringLiteral("60"));
             w.lams->AnalyzeMaskStruct->click();
         },
         {"--run", "AnalyzeMaskStruct", "--pattern-ruling", "60"}},
        {"Structure_Multibeam_60um.TVN",
         [](TFrmMain& w) { w.structure->StructureStreifen->click(); },
         {"--run", "StructureStreifen"}},
    };
    for (const OverlayCase& c : cases) {
        TempHome home;
        const QString fn = home.path() + QLatin1Char('/') + QLatin1String(c.sample);
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TAVIRON_HOME_OUT "/Images/") + QLatin1String(c.sample), fn))
            << c.sample;
        auto w = std::make_unique<TFrmMain>(home.path());
        ASSERT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
        ASSERT_TRUE(w->LoadImageFile(fn));
        c.click(*w);
        const std::filesystem::path windowPng = home.path().toStdString() + "/window.png";
        ASSERT_TRUE(SaveBmpAsPNG(w->wb.rbmp, windowPng).ok);

        const std::filesystem::path cliPng = home.path().toStdString() + "/cli.png";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--overlay", cliPng.string(), fn.toStdString()});
        std::ostringstream out, err;
        ASSERT_EQ(cli::runMeasure(args, home.path().toStdString(), out, err), 0) << err.str();

        const QImage a = pixels(QString::fromStdString(windowPng.string()));
        const QImage b = pixels(QString::fromStdString(cliPng.string()));
        ASSERT_FALSE(a.isNull());
        EXPECT_TRUE(a == b) << c.sample << ": the command line's overlay differs from the window's";
    }
}

} // namespace
