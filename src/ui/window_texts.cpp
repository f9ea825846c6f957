/*
 * Pushes a language's texts into windows that are already built. A table lists, per window object
 * name, which section and line feeds which control and which of its properties. applyWindowTexts
 * walks the entries for the given window and finds each control by object name inside that window
 * only; apply then sets the text according to the property kind. After the table it relabels
 * dialog button boxes from WORDS. It also handles a few controls whose text mixes words with
 * numbers: the about window's version, the shutter list, two readouts and the zero button. Smaller
 * helpers build a yes/no question and fill and read a language list whose items carry the
 * language's name as data.
 */
#include "ui/window_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <string_view>

#include "app/view_startup.h"
#include "camera/shutter.h"
#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {

// Says how an entry's text reaches its control. Tab, FormLabel, Header and ToolAction act on
// something the named control belongs to or holds, not on the control's own text.
enum class Prop {
    Text,       // caption of a button, label, action; title of a menu or group box
    Tip,        // tool tip
    Window,     // window title (name is empty)
    Tab,        // tab text of the page `name` inside a tab widget
    FormLabel,  // the label a form layout shows beside the field `name`
    Header,     // column header `column` of the table `name`
    ToolAction, // action number `column` of the tool bar `name` (separators count)
};

// column is read only by Header and ToolAction; other entries leave it at -1.
struct Entry {
    const char* window; // object name of the top-level window
    const char* section;
    int offset;
    const char* name; // object name of the control; empty for the window itself
    Prop prop;
    int column = -1;
};

namespace m = lang::maintext;
namespace c = lang::frmcamera;
namespace f = lang::frmfft;
namespace d = lang::frmdbtext;
namespace s = lang::frmsettext;
namespace o = lang::frmother;
using lang::FRMCAMERA, lang::FRMDBTEXT, lang::FRMFFT, lang::FRMOTHER, lang::FRMSETTEXT,
    lang::MAINMENU, lang::MAINTEXT, lang::MEASRESULT, lang::WORDS;

// Main window's object name, used in the table and in the special cases of applyWindowTexts. In
// the table, one line may feed several controls (the three Manual buttons) and one name may appear
// in several windows ("Cancelbtn"); the window column keeps these apart.
constexpr const char* Main = "FrmMain";

// Which text feeds which control, window by window.
const Entry Entries[] = {
    // Main window: toolbar, display bars, menus, page tabs.
    {Main, MAINTEXT, m::Load, "Loadbtn", Prop::Text},
    {Main, MAINTEXT, m::Save, "Savebtn", Prop::Text},
    {Main, MAINTEXT, m::Report, "Reportbtn", Prop::Text},
    {Main, MAINTEXT, m::Database, "OpenDBbtn", Prop::Text},
    {Main, MAINTEXT, m::Density, "Densitybtn", Prop::Text},
    {Main, MAINTEXT, m::Zoom, "Zoombtn", Prop::Text},
    {Main, MAINTEXT, m::Brightness, "DisplayBrBarCap", Prop::Text},
    {Main, MAINTEXT, m::Gamma, "DisplayGammaBarCap", Prop::Text},
    {Main, MAINTEXT, m::Sharpen, "SharpSpinLabel", Prop::Text},
    {Main, MAINTEXT, m::SharpenHint, "SharpSpinEdit", Prop::Tip},
    {Main, MAINTEXT, m::Calibration, "Calibrate1", Prop::Text},
    {Main, MAINTEXT, m::PageCamera, "Camera", Prop::Tab},
    {Main, MAINTEXT, m::PageCalibration, "CALIBRATION", Prop::Tab},
    // The analysis buttons of the pages.
    {Main, MAINMENU, lang::mainmenu::Analyze, "AnalyzeMaskbtn", Prop::Text},
    {Main, MAINMENU, lang::mainmenu::Analyze, "AnalyzePlateBtn", Prop::Text},
    {Main, MAINMENU, lang::mainmenu::Analyze, "AnalyzeFilmbtn", Prop::Text},
    {Main, MAINMENU, lang::mainmenu::Alternative, "Alternativebtn", Prop::Text},
    {Main, MAINMENU, lang::mainmenu::Alternative, "FilmAlternative", Prop::Text},
    {Main, MAINMENU, lang::mainmenu::PageStructure, "AnalyzeStructurebtn", Prop::Text},
    {Main, MEASRESULT, lang::measresult::HintPixelPattern, "AnalyzeMaskStruct", Prop::Text},
    {Main, MEASRESULT, lang::measresult::LineWidth, "LineBtn", Prop::Text},
    {Main, MEASRESULT, lang::measresult::LineWidth, "FLinebtn", Prop::Text},
    {Main, MEASRESULT, lang::measresult::LineWidth, "FilmLinebtn", Prop::Text},
    {Main, MEASRESULT, lang::measresult::HintMiniDots, "AnalyseKFilmbtn", Prop::Text},
    {Main, MAINTEXT, m::Manual, "ManMaskbtn", Prop::Text},
    {Main, MAINTEXT, m::Manual, "ManPlatebtn", Prop::Text},
    {Main, MAINTEXT, m::Manual, "ManFilmbtn", Prop::Text},
    {Main, MAINTEXT, m::LinePattern, "AutoLine", Prop::Text},
    {Main, MAINTEXT, m::LinePattern, "StructAutoLine", Prop::Text},
    {Main, MAINTEXT, m::Fix, "FixLAMSScreenbtn", Prop::Text},
    {Main, MAINTEXT, m::Fix, "FixScreenbtn", Prop::Text},
    {Main, MAINTEXT, m::Fix, "FixFScreenbtn", Prop::Text},
    {Main, MAINTEXT, m::LocalTh, "DotAnalyze2TH", Prop::Text},
    {Main, MAINTEXT, m::Pixel, "DotNXPixel", Prop::Text},
    {Main, MAINTEXT, m::Burl, "KodakDotbtn", Prop::Text},
    {Main, MAINTEXT, m::Multibeam, "StructureStreifen", Prop::Text},
    {Main, MAINTEXT, m::LocalDensity, "LocalDensbtn", Prop::Text},
    {Main, MAINTEXT, m::Cluster, "KFilmClusterbtn", Prop::Text},
    {Main, MAINTEXT, m::OpenReference, "OpenStructureREfbtn", Prop::Text},
    {Main, MAINTEXT, m::SaveReference, "SaveRefImg", Prop::Text},
    {Main, MAINTEXT, m::StructureFlag, "ZOLKStructureFlag", Prop::Text},
    // Result sub-pages.
    {Main, MAINMENU, lang::mainmenu::TabValues, "StructValuesPage", Prop::Tab},
    {Main, MAINMENU, lang::mainmenu::TabHistogram, "StructHistPage", Prop::Tab},
    {Main, MAINMENU, lang::mainmenu::TabParameter, "StructParPage", Prop::Tab},
    {Main, MAINMENU, lang::mainmenu::TabParameter, "PlateParameter", Prop::Tab},
    {Main, MAINMENU, lang::mainmenu::TabParameter, "FilmParameter", Prop::Tab},
    {Main, MAINTEXT, m::Spectrum, "StructSpectrumPage", Prop::Tab},
    // Statistics tabs.
    {Main, MAINTEXT, m::StatNew, "NewStatbtn", Prop::Text},
    {Main, MAINTEXT, m::StatNew, "NewPStatbtn", Prop::Text},
    {Main, MAINTEXT, m::StatNew, "NewSStatbtn", Prop::Text},
    {Main, MAINTEXT, m::StatPdf, "StatPDFbtn", Prop::Text},
    {Main, MAINTEXT, m::StatPdf, "StatPPDFbtn", Prop::Text},
    {Main, MAINTEXT, m::StatPdf, "StatSPDFbtn", Prop::Text},
    {Main, MAINTEXT, m::StatSave, "StatSavebtn", Prop::Text},
    {Main, MAINTEXT, m::StatSave, "StatPSavebtn", Prop::Text},
    {Main, MAINTEXT, m::StatSave, "StatSSavebtn", Prop::Text},
    // Calibration page.
    {Main, MAINTEXT, m::ImageScale, "PPILabel", Prop::Text},
    {Main, MAINTEXT, m::TargetRuling, "ScrLabel", Prop::Text},
    {Main, MAINTEXT, m::TargetDotArea, "NominalLabel", Prop::Text},
    {Main, MAINTEXT, m::SerialNumber, "SerialLabel", Prop::Text},
    {Main, MAINTEXT, m::MeasureTarget, "CalTargetbtn", Prop::Text},
    {Main, MAINTEXT, m::Calibrate, "Calibbtn", Prop::Text},
    {Main, MEASRESULT, lang::measresult::EdgeWeight, "CalEdgebtn", Prop::Text},
    {Main, MEASRESULT, lang::measresult::EdgeWeight, "CalEdgeCap", Prop::Text},
    {Main, MAINTEXT, m::EdgeModel, "CalEdgeModelCap", Prop::Text},
    {Main, MAINTEXT, m::Residual, "CalModelResCap", Prop::Text},
    {Main, MAINTEXT, m::SimulatedCamera, "SimCameraMark", Prop::Text},
    {Main, MAINTEXT, m::CreateIni, "CreateINI", Prop::Text},
    {Main, MAINTEXT, m::Certificate, "CALPDFbtn", Prop::Text},
    {Main, MAINMENU, lang::mainmenu::Close, "Cancelbtn", Prop::Text},
    {Main, MAINTEXT, m::MeasuredRuling, "CalLCMCap", Prop::Text},
    {Main, MAINTEXT, m::MeasuredDotArea, "CalDotAreaCap", Prop::Text},
    {Main, MAINTEXT, m::Sharpness, "SharpnesLabel", Prop::Text},
    {Main, MAINTEXT, m::CameraBrightness, "BrTitleLabel", Prop::Text},
    {Main, MAINTEXT, m::Brand, "BrandGrp", Prop::Text},
    // Camera page (service).
    {Main, MAINTEXT, m::Images, "NumImgs", Prop::FormLabel},
    {Main, MAINTEXT, m::Grid, "Gridbtn", Prop::Text},
    {Main, MAINTEXT, m::GridWhite, "WGridbtn", Prop::Text},
    {Main, MAINTEXT, m::CameraZero, "Zerobtn", Prop::Text},
    {Main, MAINTEXT, m::ColourImage, "GrayImg", Prop::Text},
    {Main, MAINTEXT, m::GreyImage, "FullImg", Prop::Text},

    // Camera settings and driver selection.
    {"FrmPreview", FRMCAMERA, c::Caption, "", Prop::Window},
    {"FrmPreview", FRMCAMERA, c::Mirror, "Mirror", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Flip, "Flip", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Refresh, "Refreshbtn", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Apply, "Applybtn", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Ok, "OKBtn", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Reset, "RESET", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::GetModel, "GetModelbtn", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::VideoSource, "DriverLabel", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Resolution, "RVLabel", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Shutter, "ShutterLabel", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Gain, "GainLabel", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::Simulated, "SimLabel", Prop::Text},
    {"FrmPreview", FRMCAMERA, c::MoveSample, "SimMoveCheck", Prop::Text},
    {"SVDriverFrm", FRMCAMERA, c::DriverCaption, "", Prop::Window},

    // FFT window.
    {"FFTForm", FRMFFT, f::Caption, "", Prop::Window},
    {"FFTForm", FRMFFT, f::FrequencyLimit, "FrequenzLabel", Prop::Text},
    {"FFTForm", FRMFFT, f::Amplitude, "AmplitudeLabel", Prop::Text},
    {"FFTForm", FRMFFT, f::Draw, "SpeedButton1", Prop::Text},

    // Database window (its filter labels and hints come from FRMREPORT and FRMDB).
    {"TVDBFrm", FRMDBTEXT, d::Caption, "", Prop::Window},
    {"TVDBFrm", FRMDBTEXT, d::Plot, "DataPlotbtn", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::LoadImage, "UploadImg", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::StatisticsReport, "CreateStatPDF", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::OpenReport, "Reportbtn", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::Export, "StatSavebtn", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::Close, "Cancelbtn", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::ClearFilters, "ClearFilters", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::Maintenance, "CompressDB", Prop::Text},
    {"TVDBFrm", FRMDBTEXT, d::MaintenanceHint, "CompressDB", Prop::Tip},
    {"TVDBFrm", FRMDBTEXT, d::TabMask, "MASK", Prop::Tab},
    {"TVDBFrm", FRMDBTEXT, d::TabPlate, "PLATE", Prop::Tab},
    {"TVDBFrm", FRMDBTEXT, d::TabStructure, "STRUCTURE", Prop::Tab},
    {"TVDBFrm", FRMDBTEXT, d::TabFilm, "FILM", Prop::Tab},

    // Settings window and its server page (the rest comes from FRMSETTINGS).
    {"FrmSettings", WORDS, lang::words::Ok, "OKbtn", Prop::Text},
    {"FrmSettings", FRMSETTEXT, s::ShowStructPage, "ShowStructPage", Prop::Text},
    {"FrmSettings", FRMSETTEXT, s::LogoSize, "LogoSizeLabel", Prop::Text},
    {"FrmSettings", MAINMENU, lang::mainmenu::PageLams, "MaskEdit", Prop::FormLabel},
    {"FrmSettings", MAINMENU, lang::mainmenu::PagePlate, "PlateEdit", Prop::FormLabel},
    {"FrmSettings", MAINMENU, lang::mainmenu::PageStructure, "StructureEdit", Prop::FormLabel},
    {"FrmSettings", MAINMENU, lang::mainmenu::PageFilm, "FilmEdit", Prop::FormLabel},
    {"FrmSettings", FRMSETTEXT, s::ServerActive, "TCPIPActivate", Prop::Text},
    {"FrmSettings", FRMSETTEXT, s::ServerTest, "TCPIPTest", Prop::Text},
    {"FrmSettings", FRMSETTEXT, s::IpAddress, "IPAddressLabel", Prop::Text},
    {"FrmSettings", FRMSETTEXT, s::ColIp, "ConnectionsGrid", Prop::Header, 0},
    {"FrmSettings", FRMSETTEXT, s::ColName, "ConnectionsGrid", Prop::Header, 1},
    {"FrmSettings", FRMSETTEXT, s::ColLogin, "ConnectionsGrid", Prop::Header, 2},
    {"FrmSettings", FRMSETTEXT, s::ColLocal, "ConnectionsGrid", Prop::Header, 3},

    // Report dialog (its job labels come from FRMREPORT).
    {"PDFParam", FRMOTHER, o::ReportCaption, "", Prop::Window},
    {"PDFParam", FRMOTHER, o::SaveToDatabase, "SaveToDBbtn", Prop::Text},
    {"PDFParam", WORDS, lang::words::Ok, "OKbtn", Prop::Text},
    {"PDFParam", WORDS, lang::words::Cancel, "Cancelbtn", Prop::Text},

    // About, device selection, help.
    {"AboutFrm", MAINMENU, lang::mainmenu::About, "", Prop::Window},
    {"AboutFrm", FRMOTHER, o::AboutText, "AboutText", Prop::Text},
    {"FrmConnect", MAINMENU, lang::mainmenu::DeviceSelection, "", Prop::Window},
    {"FrmHelp", FRMOTHER, o::HelpCaption, "", Prop::Window},
    {"FrmHelp", FRMOTHER, o::FitWidth, "HelpToolBar", Prop::ToolAction, 0},
    {"FrmHelp", FRMOTHER, o::FitPage, "HelpToolBar", Prop::ToolAction, 1},
    {"FrmHelp", FRMOTHER, o::ZoomIn, "HelpToolBar", Prop::ToolAction, 2},
    {"FrmHelp", FRMOTHER, o::ZoomOut, "HelpToolBar", Prop::ToolAction, 3},

    // The report viewer (its caption adds the file's name once a report is open).
    {"ReportViewer", FRMOTHER, o::ViewerCaption, "", Prop::Window},
    {"ReportViewer", FRMOTHER, o::FitWidth, "ReportToolBar", Prop::ToolAction, 0},
    {"ReportViewer", FRMOTHER, o::FitPage, "ReportToolBar", Prop::ToolAction, 1},
    {"ReportViewer", FRMOTHER, o::ZoomIn, "ReportToolBar", Prop::ToolAction, 2},
    {"ReportViewer", FRMOTHER, o::ZoomOut, "ReportToolBar", Prop::ToolAction, 3},
    {"ReportViewer", FRMOTHER, o::SaveAsPdf, "ReportToolBar", Prop::ToolAction, 5},
    {"ReportViewer", FRMOTHER, o::Print, "ReportToolBar", Prop::ToolAction, 6},
    {"ReportViewer", FRMOTHER, o::OpenExternal, "ReportToolBar", Prop::ToolAction, 7},
};

// The first object of that name below `root`, not descending into other windows (its menus are
// its own).
QObject* findOwn(QObject* root, const QString& name) {
    // Searches depth-first over children in creation order, and the first match wins, so a name
    // must be unique within a window. Child widgets that are windows are skipped with their whole
    // subtree, except menus, which Qt makes windows but which belong to this one.
    for (QObject* ch : root->children()) {
        if (auto* w = qobject_cast<QWidget*>(ch); w && w->isWindow() && !qobject_cast<QMenu*>(w))
            continue;
        if (ch->objectName() == name) return ch;
        if (QObject* hit = findOwn(ch, name)) return hit;
    }
    return nullptr;
}

// For the page and then each of its parents, the nearest enclosing tab widget is asked for that
// widget's index, and the first widget it knows gets the text. If nothing matches before a window
// is reached, no tab changes.
void setTabOf(QWidget* page, const QString& t) {
    // The page may sit inside a scroll area: the tab is the ancestor that a tab widget holds.
    for (QWidget* w = page; w && !w->isWindow(); w = w->parentWidget())
        for (QWidget* anc = w->parentWidget(); anc; anc = anc->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(anc)) {
                const int i = tabs->indexOf(w);
                if (i >= 0) {
                    tabs->setTabText(i, t);
                    return;
                }
                // Only the nearest tab widget is asked for each w; a miss moves on to w's parent,
                // not to an outer tab widget.
                break;
            }
}

// Walks up from the field's parent. At each level, every form layout below that widget is asked
// for the field's label, and the first QLabel found takes the text. The search ends at the window.
void setFormLabel(QWidget* field, const QString& t) {
    for (QWidget* p = field->parentWidget(); p; p = p->parentWidget()) {
        for (QFormLayout* form : p->findChildren<QFormLayout*>()) {
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(field))) {
                l->setText(t);
                return;
            }
        }
        if (p->isWindow()) return;
    }
}

// Only Window uses the window argument; every other kind acts on o and does nothing when o has the
// wrong type.
void apply(QWidget* window, QObject* o, const Entry& e, const QString& t) {
    switch (e.prop) {
    case Prop::Window:
        window->setWindowTitle(t);
        return;
    case Prop::Tab:
        if (auto* w = qobject_cast<QWidget*>(o)) setTabOf(w, t);
        return;
    case Prop::FormLabel:
        if (auto* w = qobject_cast<QWidget*>(o)) setFormLabel(w, t);
        return;
    // A missing header item is created first, so a table without headers still shows the text. A
    // column beyond the table's count is ignored.
    case Prop::Header:
        if (auto* table = qobject_cast<QTableWidget*>(o);
            table && e.column < table->columnCount()) {
            if (!table->horizontalHeaderItem(e.column))
                table->setHorizontalHeaderItem(e.column, new QTableWidgetItem);
            table->horizontalHeaderItem(e.column)->setText(t);
        }
        return;
    case Prop::ToolAction:
        if (auto* w = qobject_cast<QWidget*>(o)) {
            const QList<QAction*> actions = w->actions();
            // Actions are counted in the order the widget holds them, separators included; the
            // report viewer's entries skip index 4, whose action keeps its text.
            if (e.column >= 0 && e.column < actions.size()) actions[e.column]->setText(t);
        }
        return;
    case Prop::Tip:
        // Actions are tried before widgets; an object that is neither keeps its tip.
        if (auto* a = qobject_cast<QAction*>(o))
            a->setToolTip(t);
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->setToolTip(t);
        return;
    case Prop::Text:
        // Types are tried in the order action, menu, button, label, group box; an object of any
        // other type keeps its text.
        if (auto* a = qobject_cast<QAction*>(o))
            a->setText(t);
        else if (auto* menu = qobject_cast<QMenu*>(o))
            menu->setTitle(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(t);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(t);
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(t);
        return;
    }
}

void applyWords(QWidget* window, const Language& l) {
    const QString words = QString::fromLatin1(lang::WORDS);
    // Without a WORDS section, the buttons keep the texts they already have.
    if (!l.hasSection(words)) return;
    const struct {
        QDialogButtonBox::StandardButton button;
        int offset;
    } map[] = {
        {QDialogButtonBox::Ok, lang::words::Ok},
        {QDialogButtonBox::Cancel, lang::words::Cancel},
        {QDialogButtonBox::Yes, lang::words::Yes},
        {QDialogButtonBox::No, lang::words::No},
        {QDialogButtonBox::Close, lang::words::Close},
        {QDialogButtonBox::Save, lang::words::Save},
        {QDialogButtonBox::Open, lang::words::Open},
    };
    for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
        // findChildren also returns boxes inside child windows; only this window's own boxes are
        // relabelled, since each window gets its own call.
        if (box->window() != window) continue;
        for (const auto& m : map)
            if (QPushButton* b = box->button(m.button)) b->setText(l.text(words, m.offset));
    }
}

} // namespace

// Entries are matched to the window by its object name, so a window whose name matches no entry
// gets only the button box and special-case handling below.
void applyWindowTexts(QWidget* window, const Language& l) {
    if (!window) return;
    const QString me = window->objectName();
    for (const Entry& e : Entries) {
        if (me != QLatin1String(e.window)) continue;
        const QString section = QString::fromLatin1(e.section);
        // An entry whose section the file lacks is skipped, and its control keeps whatever text it
        // has.
        if (!l.hasSection(section)) continue;
        // Window entries act on the window itself; all others look up the name with findOwn, and
        // an entry whose control is not found is skipped.
        QObject* o = e.prop == Prop::Window ? window : findOwn(window, QString::fromLatin1(e.name));
        if (o) apply(window, o, e, l.text(section, e.offset));
    }
    // Dialog button boxes are handled apart from the table, by standard button rather than by
    // name.
    applyWords(window, l);
    const QString other = QString::fromLatin1(lang::FRMOTHER);
    // The version line is a translated pattern whose lowest placeholder is filled with
    // programVersion().
    if (me == QLatin1String("AboutFrm") && l.hasSection(other))
        if (auto* v = qobject_cast<QLabel*>(findOwn(window, QStringLiteral("VersionLabel"))))
            v->setText(l.text(other, lang::frmother::Version).arg(programVersion()));
    // The shutter times, and the camera page's readouts, keep their numbers.
    if (me == QLatin1String("FrmPreview"))
        if (auto* c = qobject_cast<QComboBox*>(findOwn(window, QStringLiteral("ShutterCombo"))))
            for (int i = 0; i < c->count() && i < int(camera::ITStrings.size()); ++i)
                c->setItemText(i, QStringLiteral("    ") +
                                      shutterText(l, camera::ITStrings[size_t(i)]));
    if (me == QLatin1String(Main)) {
        // name[6] is the last character of "Label12" or "Label13": Label12 is treated as the
        // dynamic range and Label13 as the threshold. The label's current text supplies the number
        // that readoutText keeps.
        for (const char* name : {"Label12", "Label13"})
            if (auto* label = qobject_cast<QLabel*>(findOwn(window, QString::fromLatin1(name))))
                label->setText(readoutText(l, label->text(), name[6] == '2'));
    }
    // The zero button shows the date of the stored zero image, or the word for none.
    const QString main = QString::fromLatin1(lang::MAINTEXT);
    // A text containing any digit is kept as it is; only a text without digits is replaced by the
    // word for no zero image.
    if (me == QLatin1String(Main) && l.hasSection(main))
        if (auto* z = qobject_cast<QAbstractButton*>(findOwn(window, QStringLiteral("ZeroTRBtn"))))
            if (!z->text().contains(QRegularExpression(QStringLiteral("\\d"))))
                z->setText(l.text(main, lang::maintext::NoZero));
}

// Only the unit is translated: chopped(6) removes "second" but keeps the space before it, so "1/60
// second" becomes "1/60 " plus the translated word. Without MAINTEXT, or with any other ending,
// the text is returned as given.
QString shutterText(const Language& l, const char* shutter) {
    QString t = QString::fromLatin1(shutter);
    const QString main = QString::fromLatin1(lang::MAINTEXT);
    if (l.hasSection(main) && t.endsWith(QLatin1String(" second")))
        t = t.chopped(6) + l.text(main, lang::maintext::Second);
    return t;
}

// Everything before the first digit is replaced by the translated caption and one space. For "X
// 42" the digit sits at index 2, so "42" is kept. Text without a digit, or a language without
// MAINTEXT, is returned unchanged.
QString readoutText(const Language& l, const QString& text, bool range) {
    const QString main = QString::fromLatin1(lang::MAINTEXT);
    if (!l.hasSection(main)) return text;
    // The caption is everything before the first digit.
    const qsizetype digit = text.indexOf(QRegularExpression(QStringLiteral("\\d")));
    if (digit < 0) return text;
    const QString value = text.mid(digit);
    return l.text(main, range ? lang::maintext::DynamicRange : lang::maintext::Threshold) +
           QLatin1Char(' ') + value;
}

// The fallback is used only when the section is missing; a present section returns whatever
// Language::text gives for that line.
QString uiText(const Language& l, const char* section, int offset, const QString& fallback) {
    const QString s = QString::fromLatin1(section);
    return l.hasSection(s) ? l.text(s, offset) : fallback;
}

// Modal: exec blocks until the box closes, and any outcome other than Yes returns false.
bool askYesNo(QWidget* parent, const Language& l, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.button(QMessageBox::Yes)
        ->setText(uiText(l, lang::WORDS, lang::words::Yes, QStringLiteral("Yes")));
    box.button(QMessageBox::No)
        ->setText(uiText(l, lang::WORDS, lang::words::No, QStringLiteral("No")));
    return box.exec() == QMessageBox::Yes;
}

// Each item shows the language's own name from languageOwnName and stores the given name under
// Qt::UserRole, which languageOfRow reads back.
void fillLanguageList(QListWidget* list, const QString& homeDir, const QStringList& names) {
    for (const QString& n : names) {
        auto* item = new QListWidgetItem(languageOwnName(homeDir, n), list);
        item->setData(Qt::UserRole, n);
    }
}

// Linear search returning the first matching row, or -1. Names compare exactly, including case.
int languageRow(const QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i)
        if (languageOfRow(list, i) == name) return i;
    return -1;
}

QString languageOfRow(const QListWidget* list, int row) {
    const QListWidgetItem* it = list->item(row);
    if (!it) return {};
    const QVariant v = it->data(Qt::UserRole);
    // An item without UserRole data falls back to its shown text, so a plain item is matched by
    // its text.
    return v.isValid() ? v.toString() : it->text();
}

} // namespace taviron
