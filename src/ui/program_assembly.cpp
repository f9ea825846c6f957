#include "ui/program_assembly.h"

#include <QPointer>

#include "camera/video_capture.h"
#include "ui/about_window.h"
#include "ui/connect_window.h"
#include "ui/database_window.h"
#include "ui/fft_window.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "ui/report_dialog.h"
#include "ui/settings_window.h"
#include "ui/shell_windows.h"

namespace taviron {

// --- command line ------------------------------------------------------------------------------

ProgramArgs parseProgramArgs(const QStringList& args) {
    ProgramArgs a;
    // Options with a value, as "--opt VALUE" or "--opt=VALUE".
    auto valued = [&](qsizetype& i, const QString& name, QString& out) {
        const QString& s = args[i];
        if (s == name) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                a.error = name + QStringLiteral(" needs a value");
                return true;
            }
            out = args[++i];
            return true;
        }
        if (s.startsWith(name + QLatin1Char('='))) {
            out = s.mid(name.size() + 1);
            if (out.isEmpty()) a.error = name + QStringLiteral(" needs a value");
            return true;
        }
        return false;
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& s = args[i];
        if (s == QLatin1String("--help") || s == QLatin1String("-h")) {
            a.help = true;
        } else if (s == QLatin1String("--version")) {
            a.version = true;
        } else if (valued(i, QStringLiteral("--home"), a.home) ||
                   valued(i, QStringLiteral("--camera"), a.camera)) {
            if (!a.error.isEmpty()) break;
        }
    }
    return a;
}

QString programUsage() {
    return QStringLiteral(
        "Usage: taviron [--home DIR] [--camera NAME]\n"
        "Measures the halftone of flexographic printing forms from microscope images.\n"
        "\n"
        "Options:\n"
        "  --home DIR      program folder (configuration, language files, database, reports);\n"
        "                  default: TAVIRON_HOME, the folder of the program when it holds a\n"
        "                  LANGUAGE folder, else a folder of the user filled at the first start\n"
        "  --camera NAME   the camera to use: \"sim\" for the simulated camera or a device name\n"
        "                  as the camera settings list it (also TAVIRON_CAMERA)\n"
        "  --version       print the version and exit\n"
        "  -h, --help      print this text and exit\n");
}

// --- the record store of the reports -----------------------------------------------------------

// Stores into the measurement database; a committed row is shown in the database window at once
// (unless the operator is editing a row of that table there: the grid keeps the edit and shows
// the new row at its next refresh).
class Program::WindowRecordStore : public RecordStore {
public:
    explicit WindowRecordStore(DatabaseStore& db) : db_(db) {}
    QPointer<TTVDBFrm> window;

    QString add(const QString& table, const QDateTime& dt, const Plane& ibmp, const TMessung& mess,
                const QString& pdfPath, const TJobDesc& job) override {
        const QString e = db_.add(table, dt, ibmp, mess, pdfPath, job);
        if (!e.isEmpty() || !window) return e;
        if (const std::optional<DbTable> t = tableByName(table)) {
            DbGridModel& m = window->gridModel(*t);
            if (!m.hasPendingEdits()) m.refresh();
        }
        return e;
    }

private:
    DatabaseStore& db_;
};

// --- the program -------------------------------------------------------------------------------

Program::Program(const ProgramSetup& setup)
    : DBStore(setup.connection), records(std::make_unique<WindowRecordStore>(DBStore)) {
    // The windows in their fixed order.
    FrmMain = std::make_unique<TFrmMain>(setup.homeDir);
    FrmPreview = std::make_unique<TFrmPreview>(setup.devices);
    if (setup.camera) FrmPreview->control.preferred = *setup.camera;
    FrmConnect = std::make_unique<TFrmConnect>(FrmMain.get());
    FrmSettings = std::make_unique<TFrmSettings>(FrmMain.get());
    AboutFrm = std::make_unique<TAboutFrm>(FrmMain.get());
    FFTForm = std::make_unique<TFFTForm>();
    PDFParam = std::make_unique<TPDFParam>(); // the report generator is a model object of FrmMain
    FrmHelp = std::make_unique<TFrmHelp>();
    TVDBFrm = std::make_unique<TTVDBFrm>(DBStore, FrmMain.get());
    MyMessageFrm = std::make_unique<TMyMessageFrm>();
    records->window = TVDBFrm.get();

    // Their connections.
    TFrmMain& m = *FrmMain;
    m.setDatabaseStore(&DBStore);
    m.setRecordStore(records.get());
    m.setConnectWindow(FrmConnect.get());
    m.setAboutWindow(AboutFrm.get());
    m.setFFTWindow(FFTForm.get());
    m.setDatabaseWindow(TVDBFrm.get());
    m.setSettingsWindow(FrmSettings.get());
    FrmSettings->setMessageWindow(MyMessageFrm.get());
    m.setReportDialog(PDFParam.get());
    m.setHelpWindow(FrmHelp.get());
    m.setPreviewWindow(FrmPreview.get());
}

// The windows go before the database they read, the camera settings window before the main
// window that shows its frames: members are destroyed in the reverse order of their creation.
Program::~Program() = default;

bool Program::start() {
    FrmMain->show();
    if (!FrmMain->FirstActivation()) {
        error_ = FrmMain->lastError();
        return false;
    }
    return true;
}

} // namespace taviron
