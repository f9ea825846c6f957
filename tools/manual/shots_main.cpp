// Takes the pictures of the user manual from the real main window: the shipped sample images are
// loaded and measured as an operator would, and the window is grabbed into PNG files.
// Usage: taviron-shots PROGRAM_FOLDER OUTDIR   (run with QT_QPA_PLATFORM=offscreen or under Xvfb)

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "app/view_model.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"

using namespace taviron;

namespace {

struct Shot {
    const char* file;   // picture name in OUTDIR
    const char* sample; // image of the program folder's "Images"
    int tab;            // result page shown
    std::function<void(TFrmMain&)> act;
};

bool take(const QString& home, const QString& outDir, const Shot& s) {
    // A scratch copy of the program folder, so the pictures never depend on earlier runs.
    QTemporaryDir scratch;
    QDir().mkpath(scratch.filePath(QStringLiteral("LANGUAGE")));
    for (const char* f : {"English.txt", "German.txt"})
        QFile::copy(home + QStringLiteral("/LANGUAGE/") + QLatin1String(f),
                    scratch.filePath(QStringLiteral("LANGUAGE/") + QLatin1String(f)));
    TFrmMain w(scratch.path());
    w.resize(1280, 800);
    w.show();
    if (!w.FirstActivation()) {
        std::fprintf(stderr, "taviron-shots: %s\n", qPrintable(w.lastError()));
        return false;
    }
    const QString sample = home + QStringLiteral("/Images/") + QLatin1String(s.sample);
    if (!w.LoadImageFile(sample)) {
        std::fprintf(stderr, "taviron-shots: cannot load %s\n", qPrintable(sample));
        return false;
    }
    w.Analyzepages->setCurrentIndex(s.tab);
    if (s.act) s.act(w);
    QApplication::processEvents();
    const QString out = outDir + u'/' + QLatin1String(s.file);
    if (!w.grab().save(out, "PNG")) {
        std::fprintf(stderr, "taviron-shots: cannot write %s\n", qPrintable(out));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: taviron-shots PROGRAM_FOLDER OUTDIR\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "taviron-shots: cannot create %s\n", qPrintable(out));
        return 1;
    }
    const Shot shots[] = {
        {"main-loaded.png", "LAMS_60Lcm_20pct.TVN", TAB_LAMS, nullptr},
        {"lams-dots.png", "LAMS_60Lcm_20pct.TVN", TAB_LAMS,
         [](TFrmMain& w) { w.lams->AnalyzeMaskbtn->click(); }},
        {"plate-dots.png", "Plate_54Lcm_40pct.TVN", TAB_PLATE,
         [](TFrmMain& w) { w.plate->AnalyzePlateBtn->click(); }},
        {"film-loaded.png", "Film_70Lcm_50pct.TVN", TAB_FILM, nullptr},
        {"structure-loaded.png", "Structure_Cells_18um_45deg.TVN", TAB_STRUCTURE, nullptr},
    };
    for (const Shot& s : shots)
        if (!take(home, out, s)) return 1;
    return 0;
}
