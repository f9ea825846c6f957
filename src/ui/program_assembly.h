#pragma once
// The program as it runs: the measurement database, the camera devices, the windows in their
// fixed order and every connection between them. main() parses the command line and builds one
// Program; the window tests build the same Program, so nothing is tested that the program does
// not wire.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

#include "database/database_store.h"

namespace taviron {

namespace camera {
class DeviceRegistry;
}

class TFrmMain;
class TFrmPreview;
class TFrmConnect;
class TFrmSettings;
class TAboutFrm;
class TFFTForm;
class TPDFParam;
class TFrmHelp;
class TTVDBFrm;
class TMyMessageFrm;

// The command line of the program taviron.
struct ProgramArgs {
    bool help = false;
    bool version = false;
    QString home;   // --home DIR (empty: the usual choice of the program folder)
    QString camera; // --camera NAME ("sim" or a listed device; empty: the usual choice)
    QString error;  // an option without its value; empty when the line can be used
};

// Reads --help (-h), --version, --home DIR and --camera NAME (also as --opt=VALUE). Other
// arguments are left to Qt.
ProgramArgs parseProgramArgs(const QStringList& args);
// The text printed for --help.
QString programUsage();

struct ProgramSetup {
    QString homeDir;
    // The camera devices; null: the system's cameras and one simulated camera.
    std::shared_ptr<camera::DeviceRegistry> devices;
    // The camera asked for ("sim" or a listed name); nullopt: --camera or TAVIRON_CAMERA.
    std::optional<std::string> camera;
    // The name of the database connection; several programs in one process (tests) need their
    // own.
    QString connection = QStringLiteral("TAVIRON");
};

class Program {
public:
    explicit Program(const ProgramSetup& setup);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the main window and runs its first activation (languages, device selection,
    // configuration, database, server). False when the program has to end; the reason is in
    // error().
    bool start();
    const QString& error() const { return error_; }

private:
    class WindowRecordStore;

public:
    // Owned for the whole run; destroyed in the reverse order of their creation.
    DatabaseStore DBStore;
    // Where the reports store their records: the database, after which the database window
    // shows the new row.
    std::unique_ptr<WindowRecordStore> records;
    std::unique_ptr<TFrmMain> FrmMain;
    std::unique_ptr<TFrmPreview> FrmPreview;
    std::unique_ptr<TFrmConnect> FrmConnect;
    std::unique_ptr<TFrmSettings> FrmSettings;
    std::unique_ptr<TAboutFrm> AboutFrm;
    std::unique_ptr<TFFTForm> FFTForm;
    std::unique_ptr<TPDFParam> PDFParam;
    std::unique_ptr<TFrmHelp> FrmHelp;
    std::unique_ptr<TTVDBFrm> TVDBFrm;
    std::unique_ptr<TMyMessageFrm> MyMessageFrm;

private:
    QString error_;
};

} // namespace taviron
