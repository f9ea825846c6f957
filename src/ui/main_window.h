#pragma once
// TFrmMain: the main window. It owns the workbench (planes, record, labels) and the display
// state, lays out the toolbar, the display controls, the pages and the image view, and hands
// each command to the model. Handlers keep their names from the operator's manual of the
// program (LoadbtnClick, AnalyzeMaskbtnClick, ...): they gather what the operator chose, call
// the model, and show the result.

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/statistics.h"
#include "app/view_pipeline.h"
#include "app/view_pipeline_memo.h"
#include "app/view_status.h"
#include "app/workbench.h"
#include "camera/capture_sequence.h"
#include "camera/motion_detect.h"
#include "config/config.h"
#include "config/language.h"
#include "config/profile.h"
#include "measure/calibration.h"
#include "measure/mask_display.h"
#include "measure/structure_cells.h"
#include "reports/measurement_report.h"
#include "server/server_host.h"
#include "ui/about_window.h"
#include "ui/connect_window.h"
#include "ui/fft_window.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QFrame;

namespace taviron {

class ImageView;
class LamsPage;
class PlatePage;
class StructurePage;
class FilmPage;
class CameraPage;
class CalibrationPage;
class PictureBox;
class ClickLabel;
class StatTab;
class DatabaseStore;
enum class DbTable;
class TPDFParam;
class TReportViewer;
class TFrmPreview;
class TFrmHelp;
class ServerPage;

class TFrmMain : public QMainWindow, public ProgressSink, public ServerHost {
    Q_OBJECT
public:
    explicit TFrmMain(const QString& homeDir, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Windows created after the main window that it talks to.
    void setConnectWindow(TFrmConnect* w) { FrmConnect = w; }
    void setFFTWindow(TFFTForm* w) { FFTForm = w; }
    void setAboutWindow(TAboutFrm* w) { AboutFrm = w; }
    void setDatabaseWindow(QWidget* w) { TVDBFrm = w; }
    void setSettingsWindow(QWidget* w) { FrmSettings = w; }
    // The measurement database shared with the other windows (made in main).
    void setDatabaseStore(DatabaseStore* s) { DBStore = s; }
    // The camera settings window: its camera serves the Camera page's bars and BRBar.
    void setPreviewWindow(TFrmPreview* w);
    // The help window that shows the manual.
    void setHelpWindow(TFrmHelp* w);

    // First activation: languages, device selection, configuration. False when the program has
    // to end (a language file is missing); the message is in lastError().
    bool FirstActivation();
    const QString& lastError() const { return lastError_; }

    // Picks a device configuration among the names offered; nullopt = cancelled. By default the
    // device selection window is shown modally; tests replace it.
    std::function<std::optional<QString>(const QStringList&)> deviceChooser;

    // Asks for a fixed screen ruling: caption, prompt and default text; nullopt = cancelled. By
    // default an input dialog; tests replace it.
    std::function<std::optional<QString>(const QString&, const QString&, const QString&)>
        rulingQuery;

    // Answers a Yes/No question (caption, question); by default a message box. Tests replace it.
    std::function<bool(const QString&, const QString&)> questionQuery;

    // --- ProgressSink
    void progress(int percent) override;
    void busy(bool on) override;
    bool ask(const std::string& caption, const std::string& question) override;
    void message(const std::string& caption, const std::string& text) override;

    // --- model and state (public for the tests and the sibling windows)
    Workbench wb;
    Language lang;
    Profile cf;                            // the active configuration file (cf_inifile)
    Config cfg;                            // its keys as last read
    std::unique_ptr<AnalysisContext> actx; // label plane, dots and classes of the current image
    QString HomeDir;
    QString Sprache = QStringLiteral("English");
    QString SerialNo = QStringLiteral("0000");
    int Brand = 0;
    bool FirstActivate = true;
    bool ImgCaptured = false;
    bool ManOn = false, LineOn = false;
    bool liveView = false; // the live preview runs (mouse actions ignored)
    int ZoomOn = 1;
    QPoint StartPos{-1, -1}, OldMark{-1, -1};
    int OldBr = 0, OldGama = 0, OldSharp = 1;
    double SharpRef = 0; // the sharpness readings are wb.Maxsharp and wb.ActSharp
    double GScreen = 0, GFScreen = 0, GLScreen = 0;

    // --- handlers
    void Connect1Click();
    void DoFirstActivate();
    void FormActivate(); // the part of every activation
    void SetLanguage();
    void LoadbtnClick();
    void SavebtnClick();
    // The load and save operations behind the dialogs; false with a message on failure.
    bool LoadImageFile(const QString& fn);
    bool SaveImageFile(const QString& fn);
    // Loads the picture of a stored measurement (row id of table t); false with a message.
    bool LoadStoredImage(DbTable t, qint64 id);
    void ZeroTRbtnClick();
    void UpdateImage();
    void SetDisplayBarPosition();
    void DrawZoomed(const Plane& abmp);
    void DrawMark(int X, int Y, bool Kreis);
    void DrawHist();
    void ShowEmpty();
    void ShowLabels(); // copies the workbench's result labels into the page labels
    void ZoombtnClick();
    void UnZoombtnClick();
    // Fit: the whole picture scaled into the image area (on until a zoom or 1:1 is chosen).
    void FitZoombtnClick();
    bool FitOn = true;
    // The scale of the picture in the image area that the fit mode asks for (1 without it).
    double fitViewScale() const;
    void DensitybtnClick();
    void DisplayBrBarChange();
    void DisplayGammaBarChange();
    void ChgBRBarClick(int delta);
    void ChgGammabarClick(int delta);
    void BRRulerLabelDblClick();
    void GammaRulerLabelDblClick();
    void SharpSpinEditChange();
    void GammabtnClick();
    void AnalyseImageMouseDown(QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m);
    void AnalyseImageMouseMove(QPoint p);
    void AnalyseImageMouseUp(QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m);
    void AnalyseImageMouseLeave();
    void HistImgMouseDown(QPoint p);
    void GrayImgClick();
    void FullImgClick();
    void AnalyzepagesChange(int tab);
    void SubPageChange(const char* key, int index);
    void FFT1Click();
    void FFTAmplitudeChange();
    void SharpResImgClick(int page);
    void SaveSharpnessClick();
    void ClearSharpnessClick();
    void Analyze1Click();
    void Alternative1Click();
    void HelpClick();
    void AboutClick();
    // File / "Settings" (the settings window), the current result shown again in the units and
    // decimals just set (LAMS and Plate pages), and the report logo file at the first activation.
    void Settings1Click();
    void RedrawResult();
    void loadReportLogo();
    void PlateTHBarChange();
    // Camera controls (Device / Video, the Camera page's shutter and gain bars, BRBar).
    void Video1Click();
    // Device / Video in the menu: in service mode and while the simulated camera is in use (its
    // scenes are chosen in the camera settings window). Ctrl+K opens the window always.
    void showVideoItem();
    QLabel* SimCameraMark = nullptr; // status bar mark of the simulated camera
    void ITBarChange();
    void BRBarChange();
    void ShowCameraLabels();
    // Live view and capture (main_window_capture.cpp).
    void RefreshbtnClick();
    void CapturebtnClick();
    void StartCapture();
    void Capture();
    void PreviewImage(const Plane& abmp);
    // Ends the live view's frame handling (a loaded image, a stopped preview); a running capture
    // is abandoned. True when a capture was running.
    bool stopLiveView();
    // The live view runs or not: liveView and the Preview button, which stays down meanwhile.
    void setLiveView(bool on);
    // Tells why an analysis cannot run when there is no image; false then.
    bool imageReady();
    void motionGetImage(Plane& bmp);
    void gCapDeviceLost();
    void CaptureStalled();
    void CrystalImgClick(); // the sharpness picture: shows the focus readout
    void PlayMySound(const QString& name);
    void setupCapture(); // wires the commands and the camera settings window's frame handler
    std::unique_ptr<camera::ControlledCamera> seqCam;
    std::unique_ptr<camera::CaptureSequence> seq;
    camera::TMotionDetect_bmp motion;
    bool initmotion = true, ismoving = false;
    int64_t StartTime = 0;   // milliseconds of the Capture command (steady clock)
    uint64_t liveFrames = 0; // live frames since the Preview command
    Plane capturedImg, liveImg;
    // Plate page
    void AnalyzePlateBtnClick();
    void DotAnalyze2THClick();
    void DotNXPixelClick();
    void ManPlatebtnClick();
    void FixScreenbtnClick();
    void AlternativebtnClick();
    // LAMS page
    void AnalyzeMaskbtnClick();
    void ManMaskbtnClick();
    void AnalyzeMaskStructClick();
    void FixLAMSScreenbtnClick();
    void AutoLineClick();
    // Line mode buttons of the LAMS, Plate and Film pages.
    void LineBtnClick();
    void FLinebtnClick();
    void FilmLinebtnClick();
    // Measures the line of a drag from press point p2 to release point p1 (view coordinates) and
    // shows the fitted edges; true when a line was found.
    bool CalcLine(QPoint p1, QPoint p2);
    // Shows the active mask class again (after a mouse edit or a fixed ruling change).
    void ShowMaskAlternative();
    // A click on a dot of the shown class (Ctrl adds, Shift removes, manual mode toggles).
    void editDotAt(QPoint image, bool ctrl, bool shift);
    void editPlateDotAt(QPoint image, bool ctrl, bool shift);
    // FILM page and the burl button of the Plate page
    void AnalyzeFilmbtnClick();
    void AnalyseKFilmbtnClick();
    void KFilmClusterbtnClick();
    void ManFilmbtnClick();
    void FilmAlternativeClick();
    void FixFScreenbtnClick();
    void KodakDotbtnClick();
    void editFilmDotAt(QPoint image, bool ctrl, bool shift);
    MaskView maskView; // size histogram and grid texts of the last mask display
    // Structure page
    void AnalyzeStructurebtnClick();
    void StructAutoLineClick();
    void LocalDensbtnClick(); // StructureStreifen: the multibeam stripes
    void SaveRefImgClick();
    void OpenStructureREfbtnClick(); // also at the first activation
    StructureView structureView;     // pictures of the last structure pattern analysis
    Plane structureReference;        // the structure reference image shown

    // --- statistics tabs (the list is shared by the LAMS, Plate and Structure pages)
    Statistics stats;
    StatTab *MaskStat = nullptr, *PlateStat = nullptr, *StructStat = nullptr;
    // Asks for the export file; nullopt = cancelled. By default a save dialog; tests replace it.
    std::function<std::optional<QString>()> statFileChooser;
    // Appends MyMess to the list (when it fits), then CalcShowStat and UpdateStatImgs.
    void AddStatistic();
    // The class stepping: the shown class replaces the record of the same result.
    void StepStatistic();
    void CalcShowStat(); // rebuilds the three grids from the list
    void UpdateStatImgs();
    void ClearMaskGrid();
    void ClearPlateGrid();
    void ClearStructGrid();
    void SaveStatistik();
    void NewStatbtnClick();
    void NewPStatbtnClick();
    void NewSStatbtnClick();
    void StatPlusbtnClick();
    void StatPPlusbtnClick();
    void StatSPlusbtnClick();
    void StatDelBtnClick();
    void StatPDelbtnClick();
    void StatSDelbtnClick();
    void StatSavebtnClick();
    void StatPSavebtnClick();
    void StatSSavebtnClick();
    // Collecting off and the three collect buttons released (page change, report buttons).
    void stopCollecting();
    // Measurement database (main_window_database.cpp).
    DatabaseStore* DBStore = nullptr;
    void CreateDatabase1Click();
    void OpenDatabase1Click();
    // Opens the database of the "DATABASE" key and names it in panel 6; false with a message.
    bool OpenMeasurementDatabase();
    // File of the database dialogs (save or open, caption, preset); empty = cancelled. By
    // default a file dialog; tests replace it.
    std::function<QString(bool, const QString&, const QString&)> databaseFileQuery;
    // Calibration page
    void Calibrate1Click();
    void CancelbtnClick();
    void CalTargetbtnClick();
    void CalibbtnClick();
    void CalEdgebtnClick();
    void CreateINIClick();
    CalibrationState calState; // edits, unlocked state and the last target measurement
    // Asks for the service password: caption, prompt; nullopt = cancelled. By default a masked
    // input dialog; tests replace it.
    std::function<std::optional<QString>(const QString&, const QString&)> passwordQuery;

    // --- measurement report (main_window_report.cpp)
    void setReportDialog(TPDFParam* w);
    void setRecordStore(RecordStore* s) { CalRepFrm.store = s; }
    void ReportbtnClick();
    // The report of the active page as it shows, with the dialog's job data.
    MeasurementReport pageReport() const;
    // Answers the report dialog with its result code; by default it is shown modally.
    std::function<int(TPDFParam&)> reportQuery;
    // Shows a written report; by default the report viewer.
    std::function<void(const QString&)> showReport;
    TCalRepFrm CalRepFrm; // the report generator
    // --- statistics and calibration reports (main_window_more_reports.cpp)
    void StatPDFbtnClick();
    void StatPPDFbtnClick();
    void StatSPDFbtnClick();
    void statReportClick(int page);
    void CALPDFbtnClick();
    // Logo, address text, home folder and language of the report generator.
    void prepareReportFrame();
    // Shows a written report (showReport, else the report viewer).
    void showWrittenReport(const QString& path);
    QPointer<TPDFParam> PDFParam;
    QPointer<TReportViewer> ReportViewer;

    // --- widgets (each objectName is the member's name, so tests, language lines and the manual
    //     find a control by one name)
    QFrame* Menupanel = nullptr;
    QToolButton *Refreshbtn, *Capturebtn, *ZeroTRBtn, *Zoombtn, *UnZoombtn, *FitZoombtn,
        *Densitybtn, *Savebtn, *Loadbtn, *Reportbtn, *OpenDBbtn;
    QLabel* OSKAVLogo = nullptr;
    QFrame* SharpPanel = nullptr;
    PictureBox* CrystalImg = nullptr;
    QLabel *Varianzlabel, *VarDiffLabel;
    QMenu* SharpMenu = nullptr;
    QFrame* PreviewPanel = nullptr;
    QProgressBar* MainProgress = nullptr;
    QSlider *DisplayBrBar, *DisplayGammaBar, *BRBar;
    QToolButton *ChgBRBarUp, *ChgBRBarDown, *ChgGammabarUp, *ChgGammabarDown;
    ClickLabel *BRRulerLabel, *GammaRulerLabel;
    QSpinBox* SharpSpinEdit = nullptr;
    PictureBox* Image2 = nullptr;
    QLabel *BRBarLabel, *BRShape;
    QTabWidget* Analyzepages = nullptr;
    LamsPage* lams = nullptr;
    PlatePage* plate = nullptr;
    StructurePage* structure = nullptr;
    FilmPage* film = nullptr;
    CameraPage* camera = nullptr;
    CalibrationPage* calibration = nullptr;
    QScrollArea* ImageScroll = nullptr;
    ImageView* AnalyseImage = nullptr;
    QLabel* StatusPanels[9] = {};
    QAction *LoadImage1, *SaveImage1, *Settings1, *OpenDatabase1, *CreateDatabase1, *Close1,
        *Preview1, *Capture1, *Analyze1, *Alternative1, *FFT1, *Video1, *Connect1, *Calibrate1,
        *About1, *Help1, *SaveSharpness1, *ClearSharpness1;
    QMenu *File1, *Tools1, *Device1, *HelpMenu;

    // --- network server (main_window_server.cpp): the page "ORVELDIN", made on first use, and
    // what the server reads of the window
    ServerPage* serverPage();
    // Server settings from the configuration; starts the server when "TCPIP" is 1.
    void startServerFromConfig();
    std::string serverResultLine() override;
    const Plane& serverDisplayPlane() override;
    Plane serverViewPicture() override;
    Plane serverStripPicture() override;
    void serverShowInView(const Plane& picture) override;
    bool serverBusy() override { return busyDepth_ > 0; }
    void serverLog(const QString& line) override;
    void serverTableChanged() override;
    void serverStateChanged(const QString& state) override;
    void serverNotice(const QString& text) override;

    // Sets a status bar panel (0..8); the panel shows the value with its caption where it has
    // one ("b177" as "Brightness 177"). status() is the value as set.
    void setStatus(int panel, const QString& text);
    QString status(int panel) const;

    // Size, position and fit mode of the window in the main configuration file of the program
    // folder; restored at creation (brought onto the screen), written when the window closes.
    void saveWindowState();
    void restoreWindowState();

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Closing the main window ends the program, whatever other windows are open.
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void connectDatabaseHandlers();
    QString askDatabaseFile(bool save, const QString& caption, const QString& preset);
    bool useDatabaseKey(const QString& file);
    void buildToolbar(QWidget* parent);
    void buildPreviewPanel(QWidget* parent);
    void buildPages();
    void buildStatusBar();
    void applyStatusTexts(); // captions and tooltips of the status bar in the current language
    void updateFit();        // applies the fit scale to the image view
    // A new picture in the image view (not a redraw of the same): the Histogram tab of the
    // Structure page gets its picture at once, the Spectrum tab when it shows.
    void noteShownImage();
    bool spectrumVisible() const;
    void refreshSpectrum();
    // Keeps the whole window (frame included) on the screen it stands on.
    void keepOnScreen();
    void connectHandlers();
    void applyServiceVisibility();
    void applyDebugVisibility();
    void endManualAndLineModes();
    void showPagePanels(std::initializer_list<const char*> names, bool visible);
    int activePage() const; // PageIndex of the active tab
    QString configString(const char* key, const QString& def) const;
    int configInt(const char* key, int def) const;
    void writeConfigInt(const char* key, int value);
    bool leftButtonDown() const;
    void drawLogo();
    void connectPlatePage();
    void connectLamsPage();
    void connectStructurePage();
    StructureParams structureParams() const;
    void showStructureReference();
    void connectFilmPage();
    // Runs a FILM procedure with the window's modes and shows its outcome.
    template <typename F> void runFilm(F&& procedure);
    void connectCalibrationPage();
    // Edits of the calibration page into calState, and calState and the labels back.
    void readCalibrationEdits();
    void showCalibration();
    // Tells the operator why a calibration button refused.
    void calibrationRefused(const CalOutcome& o);
    MaskParams maskParams() const;
    // Ends the manual and line modes as the automatic analyses do (the four buttons released).
    void releaseAnalysisModes();
    // Shows the outcome of a mask dot or pattern measurement: labels, the common-end panels,
    // the size histogram and rbmp.
    void showMaskResult();
    // Shows the result panels and the MaskValues tab as the workbench holds them.
    void mirrorPanels();
    void setMaskValuesTabVisible(bool visible);
    void lineModeClick(int page);
    // Runs a Plate procedure with the window's modes and shows its outcome.
    template <typename F> void runPlate(F&& procedure);
    void buildStatTabs();
    void newStatClick();
    void collectClick(int page);
    void removeStatClick();
    StatTab* statTab(int page) const;
    DisplaySettings displaySettings() const;
    // The display pipeline with the given bars, through the window's memo: a procedure's refresh
    // on the plane the view already shows copies the planes instead of computing them again.
    std::function<void(Workbench&)> displayRefresh(const DisplaySettings& ds) const;

    TPDFParam* reportDialog();
    void connectReport();
    bool reportLogoLoaded_ = false;
    QPointer<TFrmConnect> FrmConnect;
    QPointer<TFFTForm> FFTForm;
    QPointer<TAboutFrm> AboutFrm;
    QPointer<QWidget> TVDBFrm, FrmSettings;
    QPointer<TFrmPreview> FrmPreview;
    QPointer<TFrmHelp> FrmHelp;
    std::unique_ptr<FftWorkspace> fftWs_; // spectrum tab of the Structure page
    std::shared_ptr<DisplayPipelineMemo> viewMemo_ = std::make_shared<DisplayPipelineMemo>();
    QString lastError_;
    int busyDepth_ = 0;
    bool activating_ = false;
    QPointer<ServerPage> serverPage_;
    QPointer<QWidget> serverNotice_; // the open "Maximum Clients connected!" box
    QString statusValues_[9];        // the panels' values as set
    StatusCaptions statusCaptions_;  // their captions in the current language
    bool shownOnce_ = false;
    size_t dbmpFingerprint_ = 0;
    bool spectrumStale_ = true;
};

} // namespace taviron
