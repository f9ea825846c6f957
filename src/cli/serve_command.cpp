/*
 * Implements the serve command. It parses the options and prepares one workbench from the optional
 * file and run. It fills the server settings from the options, else from the main configuration,
 * and runs a MeasurementServer in the Qt event loop until SIGINT or SIGTERM. WorkbenchHost is the
 * server's link to the workbench: it gives out the result line and the display plane, and keeps
 * its own view and strip pictures that commands replace. Signals are blocked and read through a
 * signalfd watched by a QSocketNotifier, so shutdown runs inside the event loop instead of in a
 * signal handler.
 */
#include "cli/serve_command.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "app/result_labels.h"
#include "app/value_text.h"
#include "app/workbench.h"
#include "cli/measure.h"
#include "cli/measure_runs.h"
#include "config/config.h"
#include "config/profile.h"
#include "config/program_folder.h"
#include "server/measurement_server.h"

namespace taviron::cli {

namespace {

// Size of the strip profile picture of the Structure page.
constexpr int StripWidth = 260, StripHeight = 120;

// The server's view of a workbench: the view shows rbmp until a command shows a picture.
class WorkbenchHost : public ServerHost {
public:
    // The view starts as rbmp; the strip starts as a 260 by 120 plane filled with 255.
    WorkbenchHost(Workbench& wb, std::ostream* log) : wb_(wb), log_(log) {
        view_.assign(wb.rbmp);
        strip_.resize(StripWidth, StripHeight);
        strip_.fill(255);
    }
    // The line is built from the workbench on every call, so it follows later changes.
    std::string serverResultLine() override { return GetMessString(wb_); }
    // Returned by reference, so the server sees the workbench's current dbmp.
    const Plane& serverDisplayPlane() override { return wb_.dbmp; }
    Plane serverViewPicture() override { return view_; }
    Plane serverStripPicture() override { return strip_; }
    // The view picture is replaced; later calls of serverViewPicture give this picture until the
    // next replacement.
    void serverShowInView(const Plane& p) override { view_.assign(p); }
    void serverLog(const QString& line) override {
        // Logging happens only with --log; std::endl flushes each line at once.
        if (log_) *log_ << line.toStdString() << std::endl;
    }

private:
    Workbench& wb_;
    std::ostream* log_;
    Plane view_, strip_;
};

// Names match case-insensitively, and the page number is the position in the list, so "structure"
// gives 2 and anything else gives false with page untouched.
bool parsePageName(const std::string& s, int& page) {
    static const char* const names[] = {"LAMS", "Plate", "Structure", "Film"};
    for (int i = 0; i < 4; ++i)
        if (QString::fromStdString(s).compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            page = i;
            return true;
        }
    return false;
}

// SIGINT and SIGTERM arrive as readable data on a descriptor the event loop watches.
int blockedSignalsFd() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals must be blocked before signalfd can take them over; otherwise their default
    // action ends the process first.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    // A result of -1 from either step makes runServe skip the notifier and the closing of the
    // descriptor.
    return signalfd(-1, &set, SFD_CLOEXEC);
}

} // namespace

bool parseServeArgs(const std::vector<std::string>& args, ServeOptions& opt, std::string& error) {
    // Takes the argument after args[i] into v and advances i; it sets error and returns false when
    // none follows.
    auto value = [&](size_t& i, std::string& v) {
        if (i + 1 >= args.size()) {
            error = args[i] + " needs a value";
            return false;
        }
        v = args[++i];
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--listen") {
            if (!value(i, v)) return false;
            opt.listen = v;
        } else if (a == "--port") {
            if (!value(i, v)) return false;
            int p = -1;
            // Port 0 is accepted and, per the help text, takes a free port.
            if (!textToInt(v, p) || p < 0 || p > 65535) {
                error = "--port must be 0 to 65535";
                return false;
            }
            opt.port = p;
        } else if (a == "--idle-limit") {
            if (!value(i, v)) return false;
            int ms = -1;
            // The command line accepts any value from 1, below the 50 that the TCPIPIDLE
            // configuration key allows.
            if (!textToInt(v, ms) || ms < 1) {
                error = "--idle-limit must be a number of milliseconds, at least 1";
                return false;
            }
            opt.idleMillis = ms;
        } else if (a == "--save-root") {
            if (!value(i, v)) return false;
            opt.saveRoot = v;
        } else if (a == "--page") {
            if (!value(i, v)) return false;
            int p = 0;
            if (!parsePageName(v, p)) {
                error = "--page must be LAMS, Plate, Structure or Film";
                return false;
            }
            opt.page = p;
        } else if (a == "--run") {
            if (!value(i, opt.run)) return false;
        } else if (a == "--log") {
            opt.log = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (opt.file) {
            error = "only one image file can be served";
            return false;
        } else {
            opt.file = a;
        }
    }
    // The run checks come after the loop, so --run may stand before or after the file.
    if (!opt.run.empty()) {
        const MeasureRun* run = findMeasureRun(opt.run);
        if (!run) {
            error = "unknown run \"" + opt.run + "\" (see taviron-cli measure --help)";
            return false;
        }
        // Runs that need a drawn line are refused, since serve has no way to give one.
        if (run->needsLine) {
            error = std::string(run->name) + " needs a drawn line; serve cannot run it";
            return false;
        }
        if (!opt.file) {
            error = "--run needs an image file";
            return false;
        }
    }
    return true;
}

std::string serveHelp() {
    return "usage: taviron-cli [--home DIR] serve [options] [FILE]\n"
           "\n"
           "Loads FILE as \"measure\" does, runs the analysis --run NAME on it (see\n"
           "taviron-cli measure --help; without it the file is only loaded; without FILE the\n"
           "empty record is served), then serves that workbench to network clients with the\n"
           "program's measurement server until SIGINT or SIGTERM.\n"
           "\n"
           "options:\n"
           "  --listen ADDR     address to listen on (default: TCPIPBIND, empty = all)\n"
           "  --port N          port (default: TCPIPPORT, 50000); 0 takes a free port\n"
           "  --save-root DIR   folder the save commands write into and below (default:\n"
           "                    TCPIPSAVEROOT, else the folder TCPIP of the program folder)\n"
           "  --idle-limit MS   a connection that has sent no complete line after MS\n"
           "                    milliseconds is closed (default: TCPIPIDLE, 10000)\n"
           "  --page P          LAMS, Plate, Structure or Film (as for measure)\n"
           "  --run NAME        the analysis button to run on FILE\n"
           "  --log             the traffic log on stderr\n"
           "\n"
           "Prints \"Listening on ADDR:PORT\" once listening. Exit status 0 after SIGINT or\n"
           "SIGTERM, 1 when the file, the save folder or the listen fails, 2 for a usage error.\n";
}

int runServe(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
             std::ostream& out, std::ostream& err) {
    // --help or -h anywhere wins over every other argument.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            out << serveHelp();
            return 0;
        }
    ServeOptions opt;
    std::string error;
    if (!parseServeArgs(args, opt, error)) {
        err << "taviron-cli serve: " << error << '\n';
        return 2;
    }

    // Only run and page reach the measure options; everything else keeps its defaults.
    MeasureOptions mo;
    mo.run = opt.run;
    mo.page = opt.page;
    std::unique_ptr<Workbench> wb;
    // With no file, the workbench is prepared without one, which the help text calls the empty
    // record.
    if (!prepareWorkbench(opt.file, mo, homeDir, wb, error)) {
        err << "taviron-cli serve: " << (opt.file ? opt.file->string() + ": " : "") << error
            << '\n';
        return 1;
    }

    const QString home = QString::fromStdString(homeDir.string());
    Config cfg;
    cfg.load(Profile(mainConfigFile(home)));
    ServerSettings s;
    s.bind = opt.listen ? QString::fromStdString(*opt.listen) : cfg.TCPIPBIND;
    const int port = opt.port.value_or(cfg.TCPIPPORT);
    // The port from either source is checked before it is narrowed to quint16.
    if (port < 0 || port > 65535) {
        err << "taviron-cli serve: TCPIPPORT " << port << " is not a port\n";
        return 1;
    }
    s.port = quint16(port);
    // Without --save-root the configuration gives TCPIPSAVEROOT, or the TCPIP folder of the home
    // folder when that is empty.
    s.saveRoot = opt.saveRoot ? QString::fromStdString(*opt.saveRoot) : cfg.serverSaveRoot(home);
    s.idleMillis = opt.idleMillis.value_or(cfg.TCPIPIDLE);

    // Signals are blocked before the server starts, so a SIGINT arriving during startup stays
    // pending until the notifier reads it.
    const int sigFd = blockedSignalsFd();
    WorkbenchHost host(*wb, opt.log ? &err : nullptr);
    MeasurementServer server(host);
    QString why;
    // On a failed start the signal descriptor is closed before returning 1.
    if (!server.start(s, &why)) {
        err << "taviron-cli serve: " << why.toStdString() << '\n';
        if (sigFd >= 0) ::close(sigFd);
        return 1;
    }
    // std::endl flushes, so a script waiting for this line sees it at once.
    out << "Listening on " << server.listenText().toStdString() << std::endl;

    std::unique_ptr<QSocketNotifier> onSignal;
    if (sigFd >= 0) {
        onSignal = std::make_unique<QSocketNotifier>(sigFd, QSocketNotifier::Read);
        QObject::connect(onSignal.get(), &QSocketNotifier::activated, [&] {
            signalfd_siginfo info;
            // The read only empties the descriptor; its result does not change the shutdown.
            if (::read(sigFd, &info, sizeof info) < 0) {
                // nothing to do: the signal still ends the server
            }
            // The notifier is disabled first, so a second signal does not run the stop again.
            onSignal->setEnabled(false);
            server.stop();
            QCoreApplication::quit();
        });
    }
    // Returns after QCoreApplication::quit; the notifier is destroyed before its descriptor is
    // closed.
    QCoreApplication::exec();
    onSignal.reset();
    if (sigFd >= 0) ::close(sigFd);
    return 0;
}

} // namespace taviron::cli
