/*
 * Builds and runs the main window. The constructor creates the tool bar with the preview panel,
 * the image view in a scroll area, the analysis pages, the menus and the nine-panel status bar,
 * then restores the stored geometry. The first activation loads English, lets the user pick a
 * device configuration, opens the database and runs DoFirstActivate, which reads the
 * configuration, language and units and starts the server; every later activation rereads the
 * configuration through FormActivate. The window also serves as progress sink and as the source of
 * messages and questions, which fall back to the log or to a refusal where no screen exists.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/brand_logo.h"
#include "app/config_apply.h"
#include "app/view_empty.h"
#include "app/view_geometry.h"
#include "app/view_model.h"
#include "app/view_startup.h"
#include "app/view_status.h"
#include "app/zero_images.h"
#include "config/language_ids.h"
#include "files/nbr_zero.h"
#include "ui/about_window.h"
#include "ui/connect_window.h"
#include "ui/fft_window.h"
#include "ui/image_view.h"
#include "ui/page_calibration.h"
#include "ui/page_camera.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/server_page.h"
#include "ui/shell_windows.h"
#include "ui/window_messages.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {
// Minimum widths of status panels 0 to 8; for panels 5 and 6 the values serve as maximum widths
// instead.
constexpr int StatusWidths[9] = {60, 45, 45, 95, 45, 380, 380, 45, 60};

// A status panel for a long name (the image file, the database): what does not fit gives way in
// the middle, so that the start of the path and the file name stay readable and the text never
// runs into the next panel; the tooltip keeps the whole text.
class ElidedPanel : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the whole text apart from the shown one, so each refit elides from the original rather
    // than from an already shortened text.
    void setFullText(const QString& t) {
        full_ = t;
        refit();
    }
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        // Asks for the full text's width plus margins and 8 pixels of slack, but never more than
        // the maximum width, so the layout gives the panel spare room up to that limit.
        return {std::min(maximumWidth(), fontMetrics().horizontalAdvance(full_) + m.left() +
                                             m.right() + 2 * margin() + 8),
                QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        // Lets the layout shrink the panel down to its minimum width, since the text then gives
        // way.
        return {minimumWidth(), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // The room for the text changes with every resize, so the elided text is rebuilt.
        refit();
    }

private:
    void refit() {
        // The room is the contents width less both margins and 4 pixels, and never negative;
        // QLabel::setText is called directly so that full_ keeps the whole text.
        const int room = std::max(0, contentsRect().width() - 2 * margin() - 4);
        QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, room));
    }
    QString full_;
};

// Builds a 75 by 70 tool-bar button with a 32-pixel standard icon above its text; the checkable
// ones (Fit and Density) stay down while on.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        QStyle::StandardPixmap icon, bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(75, 70);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
}

QToolButton* arrowButton(QWidget* parent, const char* name, Qt::ArrowType a) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(a);
    b->setFixedSize(18, 12);
    // Auto-repeat makes a held arrow step again and again.
    b->setAutoRepeat(true);
    return b;
}

// Wraps a page into a scroll area so nothing is cut off on small screens.
QScrollArea* scrolled(QWidget* page) {
    auto* s = new QScrollArea;
    s->setWidget(page);
    // The page stretches with the area, and scroll bars appear once the area is smaller than the
    // page's minimum size.
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return s;
}

// The offscreen and minimal platforms have no screen to show dialogs or place windows on.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}
} // namespace

TFrmMain::TFrmMain(const QString& homeDir, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmMain"));
    // Creation: program folder, planes, zero image, main configuration file, calibration.
    FirstActivate = true;
    HomeDir = homeDir;
    // Strips trailing slashes or backslashes but keeps a single-character root: "/opt/taviron//"
    // becomes "/opt/taviron", and "/" stays.
    while (HomeDir.size() > 1 &&
           (HomeDir.endsWith(QLatin1Char('/')) || HomeDir.endsWith(QLatin1Char('\\'))))
        HomeDir.chop(1);
    wb.page = PG_LAMS;
    actx = std::make_unique<AnalysisContext>();
    // Loads the zero image into wb.bgimg at once; its caption appears on the button only when
    // DoFirstActivate loads it again.
    LoadZeroImage(HomeDir.toStdString(), PG_NONE, wb.bgimg);
    cf = Profile(mainConfigFile(HomeDir));
    // Fills the units and values from the main configuration file before the pages and labels that
    // show them are built.
    LoadCal(cf, wb.units, wb.values);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Creates Menupanel, so it must run before the panel is added to the layout.
    buildToolbar(central);
    v->addWidget(Menupanel);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    ImageScroll = new QScrollArea(central);
    ImageScroll->setObjectName(QStringLiteral("ImageScroll"));
    ImageScroll->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the view through setWidget.
    AnalyseImage = new ImageView;
    ImageScroll->setWidget(AnalyseImage);
    ImageScroll->setAlignment(Qt::AlignCenter);
    ImageScroll->viewport()->installEventFilter(this); // the fit follows the area's size
    body->addWidget(ImageScroll, 1);
    buildPages();
    auto* right = new QFrame(central);
    right->setObjectName(QStringLiteral("RightPanel"));
    // Wide enough for the 401-pixel size histogram of the LAMS page without a scroll bar.
    right->setFixedWidth(444);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(2, 2, 2, 2);
    rl->addWidget(Analyzepages);
    body->addWidget(right);
    v->addLayout(body, 1);
    setCentralWidget(central);

    buildMenus();
    // The status panels must exist before applyStatusTexts, at the end of the constructor, writes
    // into them.
    buildStatusBar();
    connectHandlers();
    buildStatTabs();
    connectReport();

    // The picture shown at start; a missing file leaves the grey view.
    const QString def = HomeDir + QStringLiteral("/defaultimage.bmp");
    if (QFileInfo::exists(def)) {
        QImage img(def);
        if (!img.isNull()) AnalyseImage->showImage(img);
    }
    applyDebugVisibility();
    ZoomOn = 1;
    stats.StatActive = false;
    OldBr = 0;
    OldGama = 0;
    OldSharp = 1;
    // The display bars start at 0 here; FormActivate later sets them from the configuration
    // without firing their signals.
    DisplayBrBar->setValue(0);
    DisplayGammaBar->setValue(0);
    ShowEmpty();
    drawLogo();
    // The caption uses brand 0 until DoFirstActivate has read the brand and serial number from the
    // configuration.
    setWindowTitle(windowCaption(0, SerialNo, programVersion()));
    applyStatusTexts();
    // Runs last: it sets the Fit button from the stored state and places the fully built window on
    // a screen.
    restoreWindowState();
}

TFrmMain::~TFrmMain() {
    delete serverPage_; // the server closes its connections while the window still stands
}

void TFrmMain::buildToolbar(QWidget* parent) {
    Menupanel = new QFrame(parent);
    Menupanel->setObjectName(QStringLiteral("Menupanel"));
    Menupanel->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(Menupanel);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    Refreshbtn = toolButton(Menupanel, "Refreshbtn", tr("Preview"), QStyle::SP_MediaPlay);
    Capturebtn = toolButton(Menupanel, "Capturebtn", tr("Capture"), QStyle::SP_DialogApplyButton);
    ZeroTRBtn =
        toolButton(Menupanel, "ZeroTRBtn", QStringLiteral("ZERO!"), QStyle::SP_DialogResetButton);
    // The button shows the date of the zero image: room for a long one ("28 Sept. 2026").
    ZeroTRBtn->setFixedWidth(std::max(
        75, ZeroTRBtn->fontMetrics().horizontalAdvance(QStringLiteral("28 Sept. 2026")) + 14));
    Zoombtn = toolButton(Menupanel, "Zoombtn", tr("Zoom"), QStyle::SP_ArrowUp);
    UnZoombtn = toolButton(Menupanel, "UnZoombtn", QStringLiteral("1:1"), QStyle::SP_ArrowDown);
    FitZoombtn =
        toolButton(Menupanel, "FitZoombtn", tr("Fit"), QStyle::SP_TitleBarNormalButton, true);
    {
        // A picture frame with its four corners drawn in: the whole picture in the window.
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 86, 150), 2));
        p.drawRect(QRectF(7, 9, 18, 14));
        // Each corner is a three-point L with 5-pixel arms, e.g. (1,6)→(1,1)→(6,1) at the top
        // left, around the rectangle drawn above.
        const QPointF corners[4][3] = {{{1, 6}, {1, 1}, {6, 1}},
                                       {{26, 1}, {31, 1}, {31, 6}},
                                       {{1, 26}, {1, 31}, {6, 31}},
                                       {{26, 31}, {31, 31}, {31, 26}}};
        for (const auto& c : corners)
            p.drawPolyline(c, 3);
        p.end();
        FitZoombtn->setIcon(QIcon(icon));
    }
    // Set from the default FitOn here; restoreWindowState sets it again from the stored state.
    FitZoombtn->setChecked(FitOn);
    Densitybtn = toolButton(Menupanel, "Densitybtn", tr("Density"), QStyle::SP_DriveDVDIcon, true);
    Savebtn = toolButton(Menupanel, "Savebtn", tr("Save"), QStyle::SP_DialogSaveButton);
    Loadbtn = toolButton(Menupanel, "Loadbtn", tr("Load"), QStyle::SP_DialogOpenButton);
    Reportbtn = toolButton(Menupanel, "Reportbtn", tr("Report"), QStyle::SP_FileDialogDetailedView);
    OpenDBbtn = toolButton(Menupanel, "OpenDBbtn", tr("Database"), QStyle::SP_FileDialogListView);
    // The buttons appear left to right in this order; the stretch after them pushes the sharpness
    // panel and the logo to the right.
    for (QToolButton* b : {Refreshbtn, Capturebtn, ZeroTRBtn, Zoombtn, UnZoombtn, FitZoombtn,
                           Densitybtn, Savebtn, Loadbtn, Reportbtn, OpenDBbtn})
        row->addWidget(b);
    row->addStretch(1);

    SharpPanel = new QFrame(Menupanel);
    SharpPanel->setObjectName(QStringLiteral("SharpPanel"));
    SharpPanel->setFrameShape(QFrame::StyledPanel);
    auto* sp = new QHBoxLayout(SharpPanel);
    CrystalImg = new PictureBox(SharpPanel, "CrystalImg", 48, 48);
    Varianzlabel = makeResult(SharpPanel, "Varianzlabel", QStringLiteral("00000"));
    VarDiffLabel = makeLabel(SharpPanel, "VarDiffLabel", QStringLiteral("00000"));
    sp->addWidget(CrystalImg);
    auto* sl = new QVBoxLayout;
    sl->addWidget(Varianzlabel);
    sl->addWidget(VarDiffLabel);
    sp->addLayout(sl);
    SharpPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The sharpness panel starts hidden, and FirstActivation hides it again.
    SharpPanel->hide();
    row->addWidget(SharpPanel);

    OSKAVLogo = new QLabel(Menupanel);
    OSKAVLogo->setObjectName(QStringLiteral("OSKAVLogo"));
    OSKAVLogo->setFixedSize(200, 74);
    row->addWidget(OSKAVLogo);
    v->addLayout(row);
    buildPreviewPanel(Menupanel);
    v->addWidget(PreviewPanel);
}

void TFrmMain::buildPreviewPanel(QWidget* parent) {
    PreviewPanel = new QFrame(parent);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto* h = new QHBoxLayout(PreviewPanel);
    h->setContentsMargins(2, 0, 2, 0);
    MainProgress = new QProgressBar(PreviewPanel);
    MainProgress->setObjectName(QStringLiteral("MainProgress"));
    // The range 0–100 matches the clamping in progress().
    MainProgress->setRange(0, 100);
    MainProgress->setValue(0);
    MainProgress->setMaximumWidth(220);
    h->addWidget(MainProgress);
    h->addSpacing(12);

    // Builds one captioned slider with stacked up and down arrow buttons and a sunken value label,
    // and hands the created widgets back through the reference parameters. The caption label is
    // named after the slider plus "Cap".
    auto bar = [&](const char* name, const char* up, const char* down, const char* ruler,
                   const QString& caption, int min, int max, QSlider*& s, QToolButton*& bu,
                   QToolButton*& bd, ClickLabel*& rl) {
        h->addWidget(makeLabel(PreviewPanel, (std::string(name) + "Cap").c_str(), caption));
        s = makeTrackBar(PreviewPanel, name, min, max, 0);
        s->setMinimumWidth(140);
        s->setMaximumWidth(220);
        h->addWidget(s);
        auto* ud = new QVBoxLayout;
        ud->setSpacing(0);
        bu = arrowButton(PreviewPanel, up, Qt::UpArrow);
        bd = arrowButton(PreviewPanel, down, Qt::DownArrow);
        ud->addWidget(bu);
        ud->addWidget(bd);
        h->addLayout(ud);
        rl = new ClickLabel(QStringLiteral("0"), PreviewPanel);
        rl->setObjectName(QString::fromLatin1(ruler));
        rl->setMinimumWidth(26);
        rl->setAlignment(Qt::AlignCenter);
        rl->setFrameShape(QFrame::Panel);
        rl->setFrameShadow(QFrame::Sunken);
        h->addWidget(rl);
        h->addSpacing(10);
    };
    bar("DisplayBrBar", "ChgBRBarUp", "ChgBRBarDown", "BRRulerLabel", tr("Brightness"), BrBarMin,
        BrBarMax, DisplayBrBar, ChgBRBarUp, ChgBRBarDown, BRRulerLabel);
    bar("DisplayGammaBar", "ChgGammabarUp", "ChgGammabarDown", "GammaRulerLabel", tr("Gamma"),
        GammaBarMin, GammaBarMax, DisplayGammaBar, ChgGammabarUp, ChgGammabarDown, GammaRulerLabel);

    Image2 = new PictureBox(PreviewPanel, "Image2", 20, 20);
    {
        // A small focus symbol: a dot in a ring.
        QImage icon(20, 20, QImage::Format_RGB32);
        icon.fill(PreviewPanel->palette().color(QPalette::Window));
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 86, 150), 1.5));
        p.drawEllipse(QPointF(10, 10), 7, 7);
        p.setBrush(QColor(0, 86, 150));
        p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
        p.end();
        Image2->setImage(icon);
    }
    Image2->setCursor(Qt::PointingHandCursor);
    h->addWidget(makeLabel(PreviewPanel, "SharpSpinLabel", tr("Sharpen")));
    h->addWidget(Image2);
    SharpSpinEdit = new QSpinBox(PreviewPanel);
    SharpSpinEdit->setObjectName(QStringLiteral("SharpSpinEdit"));
    SharpSpinEdit->setRange(SharpMin, SharpMax);
    SharpSpinEdit->setValue(SharpDefault);
    SharpSpinEdit->setToolTip(QStringLiteral("Sharpness filter (Default = 1)"));
    h->addWidget(SharpSpinEdit);
    h->addSpacing(10);

    BRBarLabel = makeLabel(PreviewPanel, "BRBarLabel", QStringLiteral("0"));
    // A hidden slider from -4 to 6 with its label and shape; FirstActivation hides them once more.
    BRBar = makeTrackBar(PreviewPanel, "BRBar", -4, 6, 0);
    BRShape = makeLabel(PreviewPanel, "BRShape", QString());
    BRShape->setFixedSize(12, 12);
    h->addWidget(BRBarLabel);
    h->addWidget(BRBar);
    h->addWidget(BRShape);
    BRBarLabel->hide();
    BRBar->hide();
    BRShape->hide();
    h->addStretch(1);
}

void TFrmMain::buildPages() {
    Analyzepages = new QTabWidget;
    Analyzepages->setObjectName(QStringLiteral("Analyzepages"));
    lams = new LamsPage;
    plate = new PlatePage;
    structure = new StructurePage;
    film = new FilmPage;
    camera = new CameraPage;
    calibration = new CalibrationPage;
    // The order in which these tabs are added gives the indexes that TAB_LAMS, TAB_CAMERA and
    // TAB_CALIBRATION select below and elsewhere in this window.
    Analyzepages->addTab(scrolled(lams), QStringLiteral("LAMS Mask"));
    Analyzepages->addTab(scrolled(plate), QStringLiteral("Plate"));
    Analyzepages->addTab(scrolled(structure), QStringLiteral("Structure"));
    Analyzepages->addTab(scrolled(film), QStringLiteral("FILM"));
    Analyzepages->addTab(scrolled(camera), QStringLiteral("Camera"));
    Analyzepages->addTab(scrolled(calibration), QStringLiteral("CALIBRATION"));
    // Camera and calibration start hidden. applyServiceVisibility shows the camera tab when the
    // configuration asks for it, and DoFirstActivate hides calibration again.
    Analyzepages->setTabVisible(TAB_CAMERA, false);
    Analyzepages->setTabVisible(TAB_CALIBRATION, false);
    Analyzepages->setCurrentIndex(TAB_LAMS);
}

void TFrmMain::buildMenus() {
    // Adds an item with the given object name and, only when one is given, a shortcut.
    auto act = [this](QMenu* m, const char* name, const QString& text,
                      const QKeySequence& key = {}) {
        QAction* a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    File1 = menuBar()->addMenu(tr("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    LoadImage1 = act(File1, "LoadImage1", tr("Load Image"));
    SaveImage1 = act(File1, "SaveImage1", tr("Save Image"));
    File1->addSeparator();
    Settings1 = act(File1, "Settings1", tr("Settings"));
    OpenDatabase1 = act(File1, "OpenDatabase1", tr("Open Database"));
    CreateDatabase1 = act(File1, "CreateDatabase1", tr("Create Database"));
    File1->addSeparator();
    Close1 = act(File1, "Close1", tr("Close"));
    Tools1 = menuBar()->addMenu(tr("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    Preview1 = act(Tools1, "Preview1", tr("Preview"), QKeySequence(Qt::Key_F2));
    Capture1 = act(Tools1, "Capture1", tr("Capture"), QKeySequence(Qt::Key_F3));
    Analyze1 = act(Tools1, "Analyze1", tr("Analyze"), QKeySequence(Qt::Key_F4));
    Alternative1 = act(Tools1, "Alternative1", tr("Alternative"), QKeySequence(Qt::Key_F5));
    FFT1 = act(Tools1, "FFT1", QStringLiteral("FFT"));
    Device1 = menuBar()->addMenu(tr("&Device"));
    Device1->setObjectName(QStringLiteral("Device1"));
    Video1 = act(Device1, "Video1", tr("Video"), QKeySequence(Qt::CTRL | Qt::Key_K));
    Video1->setVisible(false);
    // A hidden menu item keeps its shortcut when the action lives on the window as well.
    addAction(Video1);
    Connect1 = act(Device1, "Connect1", tr("Connect"));
    Calibrate1 = act(Device1, "Calibrate1", tr("Calibration"));
    Calibrate1->setVisible(false);
    HelpMenu = menuBar()->addMenu(tr("&Help"));
    HelpMenu->setObjectName(QStringLiteral("Help2"));
    Help1 = act(HelpMenu, "Help1", tr("Help"), QKeySequence::HelpContents);
    About1 = act(HelpMenu, "About1", tr("About"));

    // A menu outside the menu bar, holding the two sharpness commands.
    SharpMenu = new QMenu(this);
    SharpMenu->setObjectName(QStringLiteral("SharpMenu"));
    SaveSharpness1 = act(SharpMenu, "SaveSharpness", tr("Save Sharpness"));
    ClearSharpness1 = act(SharpMenu, "ClearSharpness", tr("Clear Sharpness"));
}

void TFrmMain::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setSizeGripEnabled(true);
    for (int i = 0; i < 9; ++i) {
        // Panels 5 and 6 hold the long names and are ElidedPanels; setStatus relies on this when
        // it casts them.
        auto* l = i == 5 || i == 6 ? new ElidedPanel(sb) : new QLabel(sb);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(StatusWidths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (i == 5 || i == 6) {
            // The two names give way on a narrow screen (the tooltip keeps the whole text).
            l->setMinimumWidth(120);
            l->setMaximumWidth(StatusWidths[i]);
        }
        StatusPanels[i] = l;
        // Stretch 1 gives the two name panels the spare width, while the others keep their size.
        sb->addWidget(l, i == 5 || i == 6 ? 1 : 0);
    }
}

void TFrmMain::setStatus(int panel, const QString& text) {
    // Panels outside 0 to 8 are ignored.
    if (panel < 0 || panel >= 9) return;
    // The raw value is kept so that applyStatusTexts can show it again with the captions of
    // another language.
    statusValues_[panel] = text;
    const StatusCaptions& c = statusCaptions_;
    if (panel == 5 || panel == 6)
        static_cast<ElidedPanel*>(StatusPanels[panel])->setFullText(text);
    else
        StatusPanels[panel]->setText(statusDisplayText(panel, text, c));
    // A name panel's tooltip is the caption's tip, followed by ": " and the value when there is
    // one.
    if (panel == 5 || panel == 6)
        StatusPanels[panel]->setToolTip(
            text.isEmpty() ? c.tips[panel] : c.tips[panel] + QStringLiteral(": ") + text);
}

QString TFrmMain::status(int panel) const {
    return panel >= 0 && panel < 9 ? statusValues_[panel] : QString();
}

void TFrmMain::applyStatusTexts() {
    // With no language loaded (count 0), the captions are built without a language.
    statusCaptions_ = statusCaptions(lang.count() > 0 ? &lang : nullptr);
    for (int i = 0; i < 9; ++i) {
        // The tooltip is first reset to the plain tip; setStatus then adds the value for panels 5
        // and 6.
        StatusPanels[i]->setToolTip(statusCaptions_.tips[i]);
        setStatus(i, statusValues_[i]); // captions of the shown values in this language
    }
    const QString panel = QString::fromLatin1(lang::MAINPANEL);
    const int header = lang.IndexOf(panel), next = lang.IndexOf(QString::fromLatin1(lang::HINT));
    // The Fit texts are used only when the MAINPANEL section exists and its hint line comes before
    // the HINT section, so that the language file surely has that line; otherwise the button keeps
    // "Fit". For example, with MAINPANEL at 100 and HINT at 120, the line is read only if 100 +
    // FitZoomHint is below 120.
    if (header >= 0 && (next < 0 || header + lang::mainpanel::FitZoomHint < next)) {
        FitZoombtn->setText(lang.text(panel, lang::mainpanel::FitZoom));
        FitZoombtn->setToolTip(lang.text(panel, lang::mainpanel::FitZoomHint));
    }
}

// --- window state -------------------------------------------------------------------------------

void TFrmMain::restoreWindowState() {
    const WindowState s = readWindowState(Profile(mainConfigFile(HomeDir)));
    FitOn = s.fit;
    FitZoombtn->setChecked(FitOn);
    // The stored window goes back to the screen that holds its centre; if no screen does, or
    // nothing was stored, the primary screen is used.
    const QScreen* sc = s.stored() ? QGuiApplication::screenAt(s.normal.center()) : nullptr;
    if (!sc) sc = QGuiApplication::primaryScreen();
    if (!sc) {
        // With no screen at all, only the design size is set.
        resize(DesignWindowSize);
        return;
    }
    const QRect avail = sc->availableGeometry();
    // A stored rectangle is clamped into the screen's free area; without one, an initial rectangle
    // is computed from that area.
    setGeometry(s.stored() ? clampWindowRect(s.normal, avail) : initialWindowRect(avail));
    // Maximised only after the normal geometry is set, so un-maximising returns to the stored
    // rectangle.
    if (s.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmMain::saveWindowState() {
    WindowState s;
    // While maximised, normalGeometry keeps the unmaximised rectangle; geometry is used when it is
    // invalid.
    s.normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.maximized = isMaximized();
    s.fit = FitOn;
    Profile main(mainConfigFile(HomeDir));
    QString err;
    // A failed write is only logged, and closing goes on.
    if (!writeWindowState(main, s, &err)) qWarning("TAVIRON: %s", qPrintable(err));
}

void TFrmMain::keepOnScreen() {
    if (isMaximized() || isFullScreen() || !screen()) return;
    const QRect g = geometry(), f = frameGeometry();
    // The frame's width on each side, taken from the difference between the frame and client
    // rectangles, so that the clamp keeps the title bar and borders on the screen too.
    const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                         f.bottom() - g.bottom());
    const QRect r = clampWindowRect(g, screen()->availableGeometry(), frame, minimumSizeHint());
    // The window is moved only when the clamp changed something.
    if (r != g) setGeometry(r);
}

void TFrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first non-spontaneous show is checked, and never without a screen.
    if (shownOnce_ || e->spontaneous() || headless()) return;
    shownOnce_ = true;
    // The window manager adds its frame after the window appears: check again once it has.
    QTimer::singleShot(0, this, [this] { keepOnScreen(); });
    QTimer::singleShot(400, this, [this] { keepOnScreen(); });
}

bool TFrmMain::eventFilter(QObject* o, QEvent* e) {
    // Refits the picture to the viewport's new size; the event then goes on to its normal
    // handling.
    if (ImageScroll && o == ImageScroll->viewport() && e->type() == QEvent::Resize) updateFit();
    return QMainWindow::eventFilter(o, e);
}

void TFrmMain::drawLogo() {
    OSKAVLogo->setPixmap(QPixmap::fromImage(brandLogo(Brand)));
}

// --- activation --------------------------------------------------------------------------------

bool TFrmMain::FirstActivation() {
    // Once DoFirstActivate has finished, further calls return true at once.
    if (!FirstActivate) return true;
    // Marks the activation so that changeEvent does not run FormActivate while the dialogs shown
    // below change the active window.
    activating_ = true;
    // English first: it must exist, since every other language keeps its line structure.
    LanguageLoadResult r = lang.LoadLanguage(HomeDir, QStringLiteral("English"));
    if (!r.ok) {
        lastError_ = r.message;
        activating_ = false;
        return false;
    }
    SetLanguage();
    Connect1Click();
    // Connect1Click ends in DoFirstActivate, which leaves a message in lastError_ when the
    // configured language fails to load; FirstActivate then stays true.
    if (!lastError_.isEmpty()) {
        activating_ = false;
        return false;
    }
    OpenMeasurementDatabase();
    SharpPanel->hide();
    BRBar->hide();
    BRBarLabel->hide();
    BRShape->hide();
    ImgCaptured = false;
    loadReportLogo();
    FormActivate();
    activating_ = false;
    return true;
}

void TFrmMain::FormActivate() {
    // Every activation rereads the configuration, since the settings window may have changed it.
    cfg.load(cf);
    applyStatusTexts(); // the language may have changed in the settings window
    applyServiceVisibility();
    // Negative stored page indexes become 0.
    lams->MaskPageControl->setCurrentIndex(std::max(0, cfg.MASKPAGE));
    plate->PlatePageControl->setCurrentIndex(std::max(0, cfg.PLATEPAGE));
    structure->StructurePageControl->setCurrentIndex(std::max(0, cfg.STRUCTPAGE));
    film->FilmParameterPages->setCurrentIndex(std::max(0, cfg.FILMPAGE));
    // Stored values outside a bar's range are clamped to it, e.g. a brightness above BrBarMax
    // shows as BrBarMax.
    OldBr = std::clamp(cfg.DISPLAYBRIGHTNESS, BrBarMin, BrBarMax);
    OldGama = std::clamp(cfg.DISPLAYGAMMA, GammaBarMin, GammaBarMax);
    // Blocks the bars' signals while they are set, so their handlers do not run; for that reason
    // the value labels are set by hand below.
    const QSignalBlocker b1(DisplayBrBar), b2(DisplayGammaBar);
    DisplayBrBar->setValue(OldBr);
    DisplayGammaBar->setValue(OldGama);
    BRRulerLabel->setText(QString::number(DisplayBrBar->value()));
    GammaRulerLabel->setText(QString::number(DisplayGammaBar->value()));
}

void TFrmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Runs only when the window becomes active after the first activation, never during it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !FirstActivate && !activating_)
        FormActivate();
}

void TFrmMain::closeEvent(QCloseEvent* e) {
    // The geometry is written before the window closes.
    saveWindowState();
    QMainWindow::closeEvent(e);
    // Ends the event loop even when other top-level windows are still open.
    QCoreApplication::quit();
}

void TFrmMain::applyServiceVisibility() {
    Analyzepages->setTabVisible(TAB_CAMERA, cfg.showCamera());
    Calibrate1->setVisible(cfg.calOn());
    showVideoItem();
    // The tabs are looked up by widget, so this holds whatever their order; the values tab is
    // always hidden.
    const int values = structure->StructurePageControl->indexOf(structure->StructValuesPage);
    structure->StructurePageControl->setTabVisible(values, false);
    const int par = structure->StructurePageControl->indexOf(structure->StructParPage);
    structure->StructurePageControl->setTabVisible(par, cfg.showStructPar());
}

void TFrmMain::applyDebugVisibility() {
    // One configuration switch shows or hides the histogram tab and the sharpness picture and
    // label on each of the four pages.
    const bool on = cfg.testSharp();
    lams->MaskPageControl->setTabVisible(lams->MaskPageControl->indexOf(lams->MaskHistPage), on);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lams->SharpResImgMask, plate->SharpResImgP, structure->SharpResImgStr,
             film->SharpResImgF, lams->SharpResLabelMask, plate->SharpResLabelP,
             structure->SharpResLabelStr, film->SharpResLabelF})
        w->setVisible(on);
}

void TFrmMain::Connect1Click() {
    // With no device configuration entries, no choice is offered and the current configuration
    // stays.
    const QStringList entries = deviceConfigEntries(HomeDir);
    if (!entries.isEmpty()) {
        std::optional<QString> chosen;
        // A chooser function, when one is set, is used instead of the connect dialog.
        if (deviceChooser) {
            chosen = deviceChooser(entries);
        } else if (FrmConnect) {
            FrmConnect->setWindowTitle(
                lang.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::DeviceSelection));
            chosen = FrmConnect->choose(entries);
        }
        // An empty or cancelled choice keeps the current configuration file.
        if (chosen && !chosen->isEmpty()) {
            QString path = cf.path();
            QString err;
            // On success the selected file becomes cf and the calibration is reloaded from it; on
            // failure the error is shown and cf stays as it was.
            if (selectDeviceConfig(HomeDir, *chosen, path, &err)) {
                cf = Profile(path);
                LoadCal(cf, wb.units, wb.values);
            } else {
                message("TAVIRON", err.toStdString());
            }
        }
    }
    // Runs whether or not a device was chosen.
    DoFirstActivate();
}

void TFrmMain::DoFirstActivate() {
    // The calibration page closes at the first activation and with every device selection, not
    // at later activations (each dialog and each return to the program activates the window).
    Analyzepages->setTabVisible(TAB_CALIBRATION, false);
    // The zero image is reloaded here and its caption is shown on the ZERO button.
    const ZeroImageLoad z = LoadZeroImage(HomeDir.toStdString(), PG_NONE, wb.bgimg);
    ZeroTRBtn->setText(z.caption);
    OldMark = noPoint();
    StartPos = noPoint();
    cfg.load(cf);
    SerialNo = cfg.SERIAL;
    Brand = cfg.brandIndex();
    setWindowTitle(windowCaption(Brand, SerialNo, programVersion()));
    drawLogo();
    OpenStructureREfbtnClick();
    Sprache = cfg.Language;
    // The language file is reloaded only when the configured name differs, ignoring case.
    if (Sprache.compare(lang.name(), Qt::CaseInsensitive) != 0) {
        LanguageLoadResult r = lang.LoadLanguage(HomeDir, Sprache);
        if (!r.ok) {
            // Returns before FirstActivate is cleared, so the error stays and the first activation
            // is not marked as done.
            lastError_ = r.message;
            return;
        }
    }
    SetLanguage();
    applyStatusTexts();
    applyConfig(cfg, wb.units, wb.values);
    applyUnitLabels(wb.units, wb.labels);
    ShowLabels();
    CalcShowStat(); // the grids follow the unit mode and the decimal places
    ShowCameraLabels();
    startServerFromConfig();
    GScreen = 0;
    GFScreen = 0;
    // Cleared last, so FirstActivation treats the work as done only after every step above.
    FirstActivate = false;
}

// --- help and about ---------------------------------------------------------------------------

void TFrmMain::setHelpWindow(TFrmHelp* w) {
    FrmHelp = w;
}

void TFrmMain::HelpClick() {
    // The program's own viewer shows the manual; the system's viewer is not needed.
    const QString fn = manualFile(HomeDir, Sprache);
    // The program's own viewer is preferred; when it is set but cannot open the file, the system
    // viewer is not tried and the message below is shown.
    if (FrmHelp && FrmHelp->openManual(fn)) {
        FrmHelp->show();
        FrmHelp->raise();
        return;
    }
    // Without an own viewer the system opens the file; if that fails, the missing-manual message
    // names the file.
    if (!FrmHelp && QDesktopServices::openUrl(QUrl::fromLocalFile(fn))) return;
    message("TAVIRON", windowText(&lang, WindowText::ManualMissing).arg(fn).toStdString());
}

void TFrmMain::AboutClick() {
    // Modal; does nothing when no about window was set.
    if (AboutFrm) AboutFrm->exec();
}

// --- ProgressSink -------------------------------------------------------------------------------

void TFrmMain::progress(int percent) {
    // Values outside 0–100 are clamped.
    MainProgress->setValue(std::clamp(percent, 0, 100));
    // Network commands wait until the analysis ends: socket notifiers stay out of this pump.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

void TFrmMain::busy(bool on) {
    // Counts nesting: the wait cursor is set only on the first busy(true) and restored only when
    // the count drops back to 0. Two calls on and one off keep the cursor, and an off at count 0
    // is ignored.
    if (on) {
        if (busyDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        QApplication::restoreOverrideCursor();
        if (serverPage_) serverPage_->server().resume(); // runs the lines that waited
    }
}

bool TFrmMain::ask(const std::string& caption, const std::string& question) {
    // A question function, when one is set, answers instead of the dialog.
    if (questionQuery)
        return questionQuery(QString::fromStdString(caption), QString::fromStdString(question));
    // Without a screen, every question is answered no.
    if (headless()) return false;
    return askYesNo(this, lang, QString::fromStdString(caption), QString::fromStdString(question));
}

void TFrmMain::message(const std::string& caption, const std::string& text) {
    // Without a screen, the message goes to the log instead of a dialog.
    if (headless()) {
        qWarning("%s: %s", caption.c_str(), text.c_str());
        return;
    }
    QMessageBox::information(this, QString::fromStdString(caption), QString::fromStdString(text));
}

} // namespace taviron
