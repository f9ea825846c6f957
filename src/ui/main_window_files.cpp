// The file side of the main window (load, save, zero image, density view) and its language
// routine.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include "app/density.h"
#include "app/result_captions.h"
#include "app/value_text.h"
#include "app/view_model.h"
#include "app/workbench_io.h"
#include "app/zero_images.h"
#include "config/language_ids.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_camera.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {

// A failed load or save in the language: the file reader's reason (which may name the file
// first) follows the sentence.
std::string fileFailure(const Language& l, WindowText t, const QString& fn, const std::string& m) {
    QString why = QString::fromStdString(m);
    const QString named = u'"' + fn + QStringLiteral("\": ");
    if (why.startsWith(named)) why = why.mid(named.size());
    return windowText(&l, t).arg(fn, why).toStdString();
}
// File dialog filters; Qt matches patterns by case on this platform, so both spellings are given.
const char* const LoadFilters = "TAVIRON Image (*.TVN *.tvn);;"
                                "Bitmap (*.bmp, *.png) (*.bmp *.BMP *.PNG *.png);;"
                                "NUBRA Imgae File (.NBR) (*.NBR *.nbr)";
const char* const SaveFilters = "TAVIRON Image (*.TVN *.tvn);;"
                                "Bitmap (*.PNG) (*.png *.PNG);;"
                                "JPEG Image File (*.jpg) (*.jpg *.JPG);;"
                                "Bitmap (*bmp) (*.bmp *.BMP)";

ImageFileOptions fileOptions(const TFrmMain& w) {
    ImageFileOptions o;
    o.homeDir = w.HomeDir.toStdString();
    o.serialNo = w.SerialNo.toStdString();
    o.structGamma = limitStructGamma(GetVal(w.structure->GammaEdit->text().toStdString()));
    return o;
}
} // namespace

// --- loading ---------------------------------------------------------------------------------

void TFrmMain::LoadbtnClick() {
    const QString title =
        lang.hasSection(QString::fromLatin1(lang::MAINPANEL))
            ? lang.text(QString::fromLatin1(lang::MAINPANEL), lang::mainpanel::Load)
            : Loadbtn->toolTip();
    const QString dir = QDir::current().filePath(QStringLiteral("Images"));
    const QString fn =
        QFileDialog::getOpenFileName(this, title, dir, QString::fromLatin1(LoadFilters));
    LoadImageFile(fn);
}

bool TFrmMain::LoadImageFile(const QString& fn) {
    // Stored display settings of the page, no live frames (a running capture is abandoned), no
    // modes, 1:1.
    SetDisplayBarPosition();
    const bool captureStopped = stopLiveView();
    if (captureStopped)
        message("TAVIRON", windowText(&lang, WindowText::CaptureStoppedByLoad).toStdString());
    endManualAndLineModes();
    // The measurement of the previous image goes with it; a file that does not load keeps both.
    const MType keptType = wb.MESSTYPE;
    const TMessung keptMess = wb.MyMess;
    wb.MESSTYPE = MT_NONE;
    wb.MyMess = TMessung{};
    wb.isDens = false;
    Densitybtn->setChecked(false);
    ZoomOn = 1;
    OldMark = noPoint();
    StartPos = noPoint();
    BusyScope busyCursor(*this);
    wb.page = activePage();

    bool ok = true;
    if (!fn.isEmpty()) {
        // The display pipeline below usually rebuilds the shown planes from the working plane;
        // the load smooths them only when it does not.
        ImageFileOptions io = fileOptions(*this);
        io.leaveUnsmoothed = true;
        const LoadResult r = loadImageFile(wb, fn.toStdString(), io);
        ok = r.ok;
        if (!r.ok) {
            wb.MESSTYPE = keptType;
            wb.MyMess = keptMess;
            message("TAVIRON", fileFailure(lang, WindowText::ImageNotLoaded, fn, r.message));
        } else {
            // No result of the previous image stays beside the new one.
            ShowEmpty();
            smoothLoadUnlessRebuilt(wb, displaySettings());
            if (r.zeroCaption) ZeroTRBtn->setText(*r.zeroCaption);
            if (r.structGamma) structure->GammaEdit->setText(structGammaText(*r.structGamma));
            if (r.pageChanged && wb.page <= PG_FILM) Analyzepages->setCurrentIndex(wb.page);
            DrawHist();
            setStatus(5, r.status);
            setStatus(8, QString()); // the last capture's time describes another picture now
        }
    }
    UpdateImage();
    SharpResImgClick(activePage());
    // A file that did not load changes nothing: without an image before there is none now.
    if (ok) ImgCaptured = true;
    return ok;
}

// --- saving ----------------------------------------------------------------------------------

void TFrmMain::SavebtnClick() {
    ZoomOn = 1;
    QString fn = QFileDialog::getSaveFileName(this, Savebtn->toolTip(), QDir::currentPath(),
                                              QString::fromLatin1(SaveFilters));
    if (fn.isEmpty()) return;
    if (QFileInfo(fn).suffix().isEmpty()) fn += QStringLiteral(".PNG");
    SaveImageFile(fn);
}

bool TFrmMain::SaveImageFile(const QString& fn) {
    ZoomOn = 1;
    BusyScope busyCursor(*this);
    wb.page = activePage();
    const SaveResult r = saveImageFile(wb, fn.toStdString(), fileOptions(*this));
    if (!r.ok) {
        message("TAVIRON", fileFailure(lang, WindowText::ImageNotSaved, fn, r.message));
        return false;
    }
    if (r.structGamma) structure->GammaEdit->setText(structGammaText(*r.structGamma));
    if (r.dbmpRebuilt) DrawZoomed(wb.dbmp);
    setStatus(5, r.status);
    return true;
}

bool TFrmMain::imageReady() {
    if (ImgCaptured) return true;
    message("TAVIRON", windowText(&lang, WindowText::NoImage).toStdString());
    return false;
}

// --- zero image and density ------------------------------------------------------------------

void TFrmMain::ZeroTRbtnClick() {
    if (!ask("TAVIRON", lang.messagePlain(lang::msg::ZeroImageQuestion).toStdString())) return;
    wb.MESSTYPE = MT_NONE;
    wb.MyMess = TMessung{};
    ShowEmpty(); // the zero image replaces the measured one
    wb.isZeroImg = true;
    SharpPanel->hide();
    BRBar->hide();
    BRBarLabel->hide();
    BRShape->hide();
    // The capture of the active page stores the zero image; the Capture command itself would
    // clear isZeroImg.
    StartTime = taviron::camera::captureTicks();
    StartCapture();
}

void TFrmMain::DensitybtnClick() {
    BusyScope busyCursor(*this);
    wb.isDens = toggleDensity(wb);
    Densitybtn->setChecked(wb.isDens);
    ShowEmpty();
    DrawHist();
    UpdateImage();
}

// --- language routine --------------------------------------------------------------------------

namespace {
enum class Prop { Text, Tip, Title, Tab };
struct LangEntry {
    const char* section;
    int offset;
    const char* name; // object name; for Prop::Tab the name of the page inside a tab widget
    Prop prop;
};

// Which language text feeds which caption or hint.
constexpr LangEntry LanguageTable[] = {
    {lang::MAINMENU, 1, "File1", Prop::Title},
    {lang::MAINMENU, 2, "LoadImage1", Prop::Text},
    {lang::MAINMENU, 3, "SaveImage1", Prop::Text},
    {lang::MAINMENU, 4, "Settings1", Prop::Text},
    {lang::MAINMENU, 5, "Close1", Prop::Text},
    {lang::MAINMENU, 6, "Device1", Prop::Title},
    {lang::MAINMENU, 7, "Video1", Prop::Text},
    {lang::MAINMENU, 8, "Connect1", Prop::Text},
    {lang::MAINMENU, 9, "Help2", Prop::Title},
    {lang::MAINMENU, 9, "Help1", Prop::Text},
    {lang::MAINMENU, 10, "About1", Prop::Text},
    {lang::MAINMENU, 11, "Tools1", Prop::Title},
    {lang::MAINMENU, 12, "Preview1", Prop::Text},
    {lang::MAINMENU, 12, "Refreshbtn", Prop::Text},
    {lang::MAINMENU, 13, "Capture1", Prop::Text},
    {lang::MAINMENU, 13, "Capturebtn", Prop::Text},
    {lang::MAINMENU, 14, "Analyze1", Prop::Text},
    {lang::MAINMENU, 15, "Alternative1", Prop::Text},
    {lang::MAINMENU, 15, "Alternativebtn", Prop::Tip},
    {lang::MAINMENU, 15, "FilmAlternative", Prop::Tip},
    {lang::MAINMENU, 16, "LAMS", Prop::Tab},
    {lang::MAINMENU, 17, "Plate", Prop::Tab},
    {lang::MAINMENU, 18, "STRUCTURE", Prop::Tab},
    {lang::MAINMENU, 19, "MaskValues", Prop::Tab},
    {lang::MAINMENU, 20, "MaskHistPage", Prop::Tab},
    {lang::MAINMENU, 21, "MaskParameter", Prop::Tab},
    {lang::MAINMENU, 23, "OpenDatabase1", Prop::Text},
    {lang::MAINMENU, 24, "MaskStatTab", Prop::Tab},
    {lang::MAINMENU, 24, "PlateStatTab", Prop::Tab},
    {lang::MAINMENU, 24, "StructStatTab", Prop::Tab},
    {lang::MAINMENU, 25, "CreateDatabase1", Prop::Text},
    {lang::MAINMENU, 26, "FILM", Prop::Tab},
    {lang::MAINMENU, 27, "SaveSharpness", Prop::Text},
    {lang::MAINMENU, 28, "ClearSharpness", Prop::Text},
    {lang::MAINMENU, 29, "DisplayBrBar", Prop::Tip},
    {lang::MAINMENU, 30, "CrystalImg", Prop::Tip},
    {lang::MAINMENU, 30, "BRBar", Prop::Tip},
    {lang::MEASRESULT, 1, "AreaRB", Prop::Text},
    {lang::MEASRESULT, 1, "AreaRBPlate", Prop::Text},
    {lang::MEASRESULT, 3, "DiameterRB", Prop::Text},
    {lang::MEASRESULT, 3, "DiameterRBPlate", Prop::Text},
    {lang::MEASRESULT, 4, "SizeRB", Prop::Text},
    {lang::MEASRESULT, 4, "SizeRBPlate", Prop::Text},
    {lang::MEASRESULT, 16, "PlateDensCap", Prop::Text},
    {lang::MEASRESULT, 17, "LineLenCapMask", Prop::Text},
    {lang::MEASRESULT, 23, "PixelPatternCapMask", Prop::Text},
    {lang::MEASRESULT, 23, "PixelPatternCapStruct", Prop::Text},
    {lang::MEASRESULT, 17, "FLineLenCap", Prop::Text},
    {lang::MEASRESULT, 17, "LineLenCapStruct", Prop::Text},
    {lang::MEASRESULT, 17, "FilmLineLenCap", Prop::Text},
    {lang::MEASRESULT, 37, "SizeLimitCap", Prop::Text},
    {lang::MEASRESULT, 38, "StructContrastCap", Prop::Text},
    {lang::MEASRESULT, 39, "Gammabtn", Prop::Text},
    {lang::MAINPANEL, 1, "Refreshbtn", Prop::Tip},
    {lang::MAINPANEL, 2, "Capturebtn", Prop::Tip},
    {lang::MAINPANEL, 3, "ZeroTRBtn", Prop::Tip},
    {lang::MAINPANEL, 4, "Zoombtn", Prop::Tip},
    {lang::MAINPANEL, 5, "Densitybtn", Prop::Tip},
    {lang::MAINPANEL, 6, "Savebtn", Prop::Tip},
    {lang::MAINPANEL, 7, "Loadbtn", Prop::Tip},
    {lang::MAINPANEL, 9, "Reportbtn", Prop::Tip},
    {lang::MAINPANEL, 10, "OpenDBbtn", Prop::Tip},
    {lang::HINT, 2, "NewStatbtn", Prop::Tip},
    {lang::HINT, 2, "NewPStatbtn", Prop::Tip},
    {lang::HINT, 2, "NewSStatbtn", Prop::Tip},
    {lang::HINT, 3, "StatPlusbtn", Prop::Tip},
    {lang::HINT, 3, "StatPPlusbtn", Prop::Tip},
    {lang::HINT, 3, "StatSPlusbtn", Prop::Tip},
    {lang::HINT, 4, "StatDelBtn", Prop::Tip},
    {lang::HINT, 4, "StatPDelbtn", Prop::Tip},
    {lang::HINT, 4, "StatSDelbtn", Prop::Tip},
    {lang::HINT, 5, "StatPDFbtn", Prop::Tip},
    {lang::HINT, 5, "StatPPDFbtn", Prop::Tip},
    {lang::HINT, 5, "StatSPDFbtn", Prop::Tip},
    {lang::HINT, 6, "StatSavebtn", Prop::Tip},
    {lang::HINT, 6, "StatPSavebtn", Prop::Tip},
    {lang::HINT, 6, "StatSSavebtn", Prop::Tip},
    {lang::HINT, 7, "FixScreenbtn", Prop::Tip},
    {lang::HINT, 7, "FixFScreenbtn", Prop::Tip},
    {lang::HINT, 7, "FixLAMSScreenbtn", Prop::Tip},
    {lang::HINT, 7, "BRShape", Prop::Tip},
    {lang::HINT, 10, "ChgBRBarUp", Prop::Tip},
    {lang::HINT, 10, "ChgBRBarDown", Prop::Tip},
    {lang::HINT, 10, "DisplayBrBar", Prop::Tip},
    {lang::HINT, 11, "ChgGammabarUp", Prop::Tip},
    {lang::HINT, 11, "ChgGammabarDown", Prop::Tip},
    {lang::HINT, 11, "DisplayGammaBar", Prop::Tip},
};

// Second word of the composite hints of the analysis buttons (after MAINMENU 14).
struct CompositeHint {
    const char* name;
    const char* section;
    int offset;
};
constexpr CompositeHint CompositeHints[] = {
    {"AnalyzeMaskbtn", lang::MEASRESULT, 1},   {"AnalyzePlateBtn", lang::MEASRESULT, 1},
    {"AnalyzeFilmbtn", lang::MEASRESULT, 1},   {"AnalyzeMaskStruct", lang::MEASRESULT, 23},
    {"ManMaskbtn", lang::MAINMENU, 22},        {"ManPlatebtn", lang::MAINMENU, 22},
    {"ManFilmbtn", lang::MAINMENU, 22},        {"AutoLine", lang::MEASRESULT, 19},
    {"StructAutoLine", lang::MEASRESULT, 19},  {"LineBtn", lang::MEASRESULT, 7},
    {"FLinebtn", lang::MEASRESULT, 7},         {"FilmLinebtn", lang::MEASRESULT, 7},
    {"LocalDensbtn", lang::MEASRESULT, 18},    {"DotAnalyze2TH", lang::MEASRESULT, 24},
    {"StructureStreifen", lang::MAINMENU, 18}, {"AnalyzeStructurebtn", lang::MEASRESULT, 34},
    {"KodakDotbtn", lang::MEASRESULT, 34},     {"AnalyseKFilmbtn", lang::MEASRESULT, 35},
    {"KFilmClusterbtn", lang::MEASRESULT, 32}, {"DotNXPixel", lang::MEASRESULT, 33},
};

void setProp(QObject* o, Prop p, const QString& t) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (p == Prop::Tip)
            a->setToolTip(t);
        else
            a->setText(t);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->setTitle(t);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        if (p == Prop::Tip) {
            w->setToolTip(t);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(t);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(t);
        }
    }
}
} // namespace

void TFrmMain::SetLanguage() {
    for (const LangEntry& e : LanguageTable) {
        const QString section = QString::fromLatin1(e.section);
        if (!lang.hasSection(section)) continue; // the block keeps its design texts
        if (std::string_view(e.section) == lang::MAINMENU && e.offset == 29 &&
            lang.hasSection(QString::fromLatin1(lang::HINT)))
            continue; // the brightness hint comes from "HINT"
        const QString t = lang.text(section, e.offset);
        const QString name = QString::fromLatin1(e.name);
        if (e.prop == Prop::Tab) {
            // The page may sit inside a scroll area: the tab is the ancestor that a tab widget
            // holds.
            bool done = false;
            for (QWidget* w = findChild<QWidget*>(name); w && !done; w = w->parentWidget())
                for (QWidget* anc = w->parentWidget(); anc; anc = anc->parentWidget())
                    if (auto* tabs = qobject_cast<QTabWidget*>(anc)) {
                        const int i = tabs->indexOf(w);
                        if (i >= 0) {
                            tabs->setTabText(i, t);
                            done = true;
                        }
                        break;
                    }
            continue;
        }
        if (QObject* o = findChild<QObject*>(name)) setProp(o, e.prop, t);
    }
    const QString mm = QString::fromLatin1(lang::MAINMENU);
    if (lang.hasSection(mm) && lang.hasSection(QString::fromLatin1(lang::MAINPANEL))) {
        const QString analyze = lang.text(mm, lang::mainmenu::Analyze);
        for (const CompositeHint& h : CompositeHints)
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(h.name)))
                w->setToolTip(analyze + QLatin1Char(' ') +
                              lang.text(QString::fromLatin1(h.section), h.offset));
        UnZoombtn->setToolTip(
            lang.text(QString::fromLatin1(lang::MAINPANEL), lang::mainpanel::Zoom) +
            QStringLiteral(" 1:1"));
    }
    // The captions of the result rows come from the table the reports read.
    for (const ResultCaption& c : resultCaptions()) {
        if (!lang.hasSection(QString::fromLatin1(c.section))) continue;
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(c.name)))
            l->setText(resultCaption(c, &lang));
    }
    // The rest of this window's texts, and those of every other window that exists.
    applyWindowTexts(this, lang);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this) applyWindowTexts(w, lang);
    // The row titles of the statistics grids follow the captions.
    if (MaskStat) CalcShowStat();
    // The database window has its own routine once it exists.
    if (TVDBFrm && TVDBFrm->metaObject()->indexOfMethod("SetLanguage()") >= 0)
        QMetaObject::invokeMethod(TVDBFrm, "SetLanguage", Qt::DirectConnection);
}

} // namespace taviron
