#pragma once
// Names for the positions of the language texts, so that windows and procedures say what they
// fetch instead of scattering numbers: a section name plus an offset below its header, e.g.
//   lang.text(lang::MEASRESULT, lang::measresult::DotArea)
//   lang.GetMessageString(lang::msg::BackupFolderMissing)
// The offsets are fixed by the language files: every file keeps the line structure of
// LANGUAGE/English.txt, so a number here never changes once a file has shipped.

#include <array>

namespace taviron::lang {

inline constexpr char MAINMENU[] = "MAINMENU";
inline constexpr char MEASRESULT[] = "MEASRESULT";
inline constexpr char MAINPANEL[] = "MAINPANEL";
inline constexpr char HINT[] = "HINT";
inline constexpr char MESSAGES[] = "MESSAGES";
inline constexpr char FRMSETTINGS[] = "FRMSETTINGS";
inline constexpr char FRMREPORT[] = "FRMREPORT";
inline constexpr char FRMDB[] = "FRMDB";
inline constexpr char MMODES[] = "MMODES";
inline constexpr char DBERROR[] = "DBERROR";
inline constexpr char CAMERA[] = "CAMERA";
// Sections added after CAMERA: captions of every window, own name of the language, common words.
inline constexpr char LANGNAME[] = "LANGNAME";
inline constexpr char WORDS[] = "WORDS";
inline constexpr char MAINTEXT[] = "MAINTEXT";
inline constexpr char FRMCAMERA[] = "FRMCAMERA";
inline constexpr char FRMFFT[] = "FRMFFT";
inline constexpr char FRMDBTEXT[] = "FRMDBTEXT";
inline constexpr char FRMSETTEXT[] = "FRMSETTEXT";
inline constexpr char FRMOTHER[] = "FRMOTHER";
// Why a command of the main window or the database window did not run.
inline constexpr char WINDOWMESSAGES[] = "WINDOWMESSAGES";

// Main menu, page captions and a few shared words.
namespace mainmenu {
enum : int {
    File = 1,
    LoadImage = 2,
    SaveImage = 3,
    Settings = 4,
    Close = 5, // also the hint of the database window's close button
    Device = 6,
    Video = 7,
    Connect = 8,
    Help = 9, // the menu and its item
    About = 10,
    Tools = 11,
    Preview = 12,
    Capture = 13,
    Analyze = 14,       // also the first word of the analysis button hints
    Alternative = 15,   // also the hint of the alternative buttons
    PageLams = 16,      // also row 1 of the image sequence table
    PagePlate = 17,     // row 2
    PageStructure = 18, // row 3; DotCapStruct; hint of StructureStreifen
    TabValues = 19,
    TabHistogram = 20,
    TabParameter = 21,
    DeviceSelection = 22, // device selection caption; second word of the manual-mode hints
    OpenDatabase = 23,
    TabStatistics = 24,
    CreateDatabase = 25,
    PageFilm = 26, // row 4 of the image sequence table
    SaveSharpness = 27,
    ClearSharpness = 28,
    HintDisplayBrightness = 29, // replaced by hint::DisplayBrightness when "HINT" exists
    HintSharpness = 30,         // CrystalImg and BRBar
    Lines = 30,
};
} // namespace mainmenu

// Result captions, statistics and report headings, analysis hint words.
namespace measresult {
enum : int {
    DotArea = 1,
    DotDiameter = 3,
    DotSize = 4,
    EdgeFactor = 6,
    LineWidth = 7,
    Alpha = 8,
    DotSizeTolerance = 9,
    Average = 10,
    StandardDev = 13,
    Tolerance = 14, // "> + " + text, "< - " + text
    Count = 15,
    DensityTh = 16,
    LineLength = 17,
    StripeStructure = 18,
    LineStructure = 19,
    PatternArea = 20, // dot area caption of the line pattern measurements
    Freq = 21,
    Cycle = 22,
    HintPixelPattern = 23,
    HintTwoThresholds = 24,
    StructureArea = 25,
    StatColumnMean = 26,
    StatColumnStdDev = 29,
    FrequencyHeading = 30, // + " 1" / " 2" and a unit
    PeriodHeading = 31,
    HintFilmCluster = 32,
    HintPixel = 33,
    HintBurlStructure = 34,
    HintMiniDots = 35,
    StripeWidth = 36, // + " " + 2 × Gravurewidth + "µm"
    MaxMicroDotSize = 37,
    StructureContrast = 38,
    Contrast = 39,
    EdgeWeight = 40, // calibration page: CalEdgebtn and the derived weight
    Lines = 40,
};
} // namespace measresult

// Toolbar hints.
namespace mainpanel {
enum : int {
    Refresh = 1,
    Capture = 2,
    Zero = 3,
    Zoom = 4, // UnZoombtn: text + " 1:1"
    Density = 5,
    Save = 6,
    Load = 7, // also the title of the load dialog
    Report = 9,
    OpenDB = 10,
    // Status bar: captions of the camera readouts and the tooltips of panels 0..3 and 5..8.
    StatusBrightness = 11,
    StatusContrast = 12,
    StatusTip0 = 13, // .. 20
    FitZoom = 21,    // caption of the fit-to-window button
    FitZoomHint = 22,
    Lines = 22,
};
} // namespace mainpanel

namespace hint {
enum : int {
    NewStatistics = 2,
    AddStatistics = 3,
    DeleteStatistics = 4,
    StatisticsPdf = 5,
    SaveStatistics = 6, // also the database window's save button
    FixScreen = 7,      // FixScreenbtn, FixFScreenbtn, BRShape
    DisplayBrightness = 10,
    DisplayGamma = 11,
    Lines = 11,
};
} // namespace hint

// Message numbers for GetMessageString / messagePlain.
namespace msg {
enum : int {
    CameraNotAvailable = 1,
    CameraWithoutDriverControls = 2,
    CameraInitialised = 3,
    VideoDeviceLost = 4,
    ZeroImageQuestion = 5, // read with messagePlain
    ZeroImageTooDark = 6,  // read with messagePlain; also "no zero image stored"
    BackupFolderMissing = 7,
    BackupInProgress = 8,
    BackupStopped = 9, // %1 the file, %2 the system's reason, %3 the kinds exported
    BackupNoDatabase = 10,
    BackupNoKindDone = 11, // %3 of BackupStopped when no kind was exported
    Lines = 11,
};
} // namespace msg

namespace frmsettings {
enum : int {
    Caption = 1,
    TabLanguage = 2,
    TabAdditional = 3,
    TabReports = 4,
    LogoLabel = 5,
    TextLabel = 6,
    TabExportData = 7,
    DestinationDirectory = 8,
    HintSelectDestination = 9,
    DailyBackupTime = 10,
    LastBackup = 11,
    HintApply = 12,
    Apply = 13,
    NextUpdate = 14,
    Database = 15,
    Never = 16,
    Suspend = 17,
    RestartFromDay = 18,
    Reset = 19,
    ImmediateBackup = 20,
    HintImmediateBackup = 21,
    ImgSeqCorner = 22,
    Wait = 23,
    GravureWidth = 24,
    SharpnessOnPreview = 25,
    Lines = 25,
};
} // namespace frmsettings

namespace frmreport {
enum : int {
    JobId = 1,
    Plate = 2,
    Operator = 3,  // report dialog and the database window's user filter
    Algorithm = 4, // filter labels; the second adds " 2"
    From = 5,      // also column 1 of the image sequence table
    To = 6,        // column 2
    Comment = 7,
    ShowPdf = 8,
    ByDate = 9,
    Lines = 9,
};
} // namespace frmreport

namespace frmdb {
enum : int {
    HintClearFilters = 1,
    HintPlot = 2,
    HintUploadImage = 3,
    HintReport = 4,
    HintStatisticsPdf = 5,
    ShowAllRecords = 6,
    Lines = 6,
};
} // namespace frmdb

// MMODES: offset t + 1 holds the name of measurement type t (0 .. 18).
namespace mmodes {
inline constexpr int Lines = 19;
} // namespace mmodes

namespace dberror {
enum : int {
    RecordLocked = 1,
    TableLocked = 2,
    RowChanged = 3,
    RowDeletedOrEngine = 4,
    Lines = 4,
};
} // namespace dberror

// CAMERA: the capture's own messages.
namespace camera {
enum : int {
    NotRunning = 1,   // capture without a live picture
    Stalled = 2,      // %1 = seconds without a picture
    NoPicture = 3,    // status panel 0 while the live view waits for frames
    BlackCapture = 4, // nothing stored
    ZeroNeedsSeries = 5,
    Lines = 5,
};
} // namespace camera

// LANGNAME: the language's own name, shown in the settings window's language list.
// WORDS: the standard buttons of dialogs and message boxes.
// MAINTEXT: captions and messages of the main window and its pages; FRMCAMERA: the camera settings
// and driver selection windows; FRMFFT, FRMDBTEXT, FRMSETTEXT: the FFT, database and settings
// windows; FRMOTHER: report dialog, about and help windows, report head lines.
namespace langname {
enum : int {
    OwnName = 1,
    Lines = 1,
};
} // namespace langname

namespace words {
enum : int {
    Ok = 1,
    Cancel = 2,
    Yes = 3,
    No = 4,
    Close = 5,
    Save = 6,
    Open = 7,
    Lines = 7,
};
} // namespace words

namespace maintext {
enum : int {
    Load = 1,
    Save = 2,
    Report = 3,
    Database = 4,
    Density = 5,
    Zoom = 6,
    NoZero = 7,
    Brightness = 8,
    Gamma = 9,
    Sharpen = 10,
    SharpenHint = 11,
    Calibration = 12,
    PageCamera = 13,
    PageCalibration = 14,
    Manual = 15,
    LinePattern = 16,
    Fix = 17,
    LocalTh = 18,
    Pixel = 19,
    Burl = 20,
    Multibeam = 21,
    LocalDensity = 22,
    Spectrum = 23,
    OpenReference = 24,
    SaveReference = 25,
    Cluster = 26,
    StructureFlag = 27,
    StatNew = 28,
    StatPdf = 29,
    StatSave = 30,
    TargetDotArea = 31,
    SerialNumber = 32,
    MeasureTarget = 33,
    Calibrate = 34,
    CreateIni = 35,
    Certificate = 36,
    MeasuredRuling = 37,
    MeasuredDotArea = 38,
    ImageScale = 39,
    TargetRuling = 40,
    Sharpness = 41,
    CameraBrightness = 42,
    Brand = 43,
    Images = 44,
    Grid = 45,
    GridWhite = 46,
    CameraZero = 47,
    ColourImage = 48,
    GreyImage = 49,
    CalibrationCaption = 50,
    CannotOpen = 51,
    NoImageToReport = 52,
    ReportNotWritten = 53,
    NoDatabase = 54,
    PathTooLong = 55,
    CertificateNotWritten = 56,
    SerialInvalid = 57,
    Second = 58,       // the unit word of the shutter times
    DynamicRange = 59, // camera page readouts
    Threshold = 60,
    SimulatedCamera = 61, // the status bar's mark while the simulated camera is in use
    EdgeModel = 62,       // calibration page: the edge model and the residual of each
    Residual = 63,
    Lines = 63,
};
} // namespace maintext

namespace frmcamera {
enum : int {
    Caption = 1,
    DriverCaption = 2,
    Mirror = 3,
    Flip = 4,
    Refresh = 5,
    Apply = 6,
    Ok = 7,
    Reset = 8,
    GetModel = 9,
    VideoSource = 10,
    Resolution = 11,
    Shutter = 12,
    Gain = 13,
    Simulated = 14,
    MoveSample = 15,
    NoDriver = 16,
    Model = 17,
    Lines = 17,
};
} // namespace frmcamera

namespace frmfft {
enum : int {
    Caption = 1,
    FrequencyLimit = 2,
    Amplitude = 3,
    Draw = 4,
    Lines = 4,
};
} // namespace frmfft

namespace frmdbtext {
enum : int {
    Caption = 1,
    Plot = 2,
    LoadImage = 3,
    StatisticsReport = 4,
    OpenReport = 5,
    Export = 6,
    Close = 7,
    ClearFilters = 8,
    Maintenance = 9,
    MaintenanceHint = 10,
    TabMask = 11,
    TabPlate = 12,
    TabStructure = 13,
    TabFilm = 14,
    DeleteRecord = 15,
    ReportMissing = 16,
    ReportNotOpened = 17,
    WrongExport = 18,
    Password = 19,
    Connections = 20,
    ReportNotWritten = 21,
    TextFile = 22,
    ExcelFile = 23,
    Lines = 23,
};
} // namespace frmdbtext

namespace frmsettext {
enum : int {
    ShowStructPage = 1,
    LogoSize = 2,
    ImgSeqCaption = 3,
    EnterPassword = 4,
    ServerActive = 5,
    ServerTest = 6,
    IpAddress = 7,
    ListeningOn = 8,
    NotListening = 9,
    ColIp = 10,
    ColName = 11,
    ColLogin = 12,
    ColLocal = 13,
    Lines = 13,
};
} // namespace frmsettext

namespace frmother {
enum : int {
    ReportCaption = 1,
    SaveToDatabase = 2,
    AboutText = 3,
    Version = 4,
    HelpCaption = 5,
    ReportTitle = 6,
    SerialNumber = 7,
    JobIdColon = 8,
    PlateColon = 9,
    OperatorColon = 10,
    // The report viewer's tool bar and caption.
    FitWidth = 11,
    FitPage = 12,
    ZoomIn = 13,
    ZoomOut = 14,
    SaveAsPdf = 15,
    Print = 16,
    OpenExternal = 17,
    ViewerCaption = 18,
    Lines = 18,
};
} // namespace frmother

namespace windowmessages {
inline constexpr int Lines = 17;
} // namespace windowmessages

// Every section with the number of text lines below its header, in file order.
struct SectionLayout {
    const char* name;
    int lines;
};

inline constexpr std::array<SectionLayout, 20> Sections = {{
    {MAINMENU, mainmenu::Lines},
    {MEASRESULT, measresult::Lines},
    {MAINPANEL, mainpanel::Lines},
    {HINT, hint::Lines},
    {MESSAGES, msg::Lines},
    {FRMSETTINGS, frmsettings::Lines},
    {FRMREPORT, frmreport::Lines},
    {FRMDB, frmdb::Lines},
    {MMODES, mmodes::Lines},
    {DBERROR, dberror::Lines},
    {CAMERA, camera::Lines},
    {LANGNAME, langname::Lines},
    {WORDS, words::Lines},
    {MAINTEXT, maintext::Lines},
    {FRMCAMERA, frmcamera::Lines},
    {FRMFFT, frmfft::Lines},
    {FRMDBTEXT, frmdbtext::Lines},
    {FRMSETTEXT, frmsettext::Lines},
    {FRMOTHER, frmother::Lines},
    {WINDOWMESSAGES, windowmessages::Lines},
}};

} // namespace taviron::lang
