// taviron-cli: headless commands on image files. This file only dispatches; each command lives
// in its own file of the cli library.

#include <QGuiApplication>
#include <QStringList>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/capture_command.h"
#include "cli/info_command.h"
#include "cli/measure.h"
#include "cli/report_command.h"
#include "cli/serve_command.h"
#include "config/program_folder.h"

namespace {

using CommandFn = int (*)(const std::vector<std::string>& args, const std::filesystem::path& home,
                          std::ostream& out, std::ostream& err);

struct Command {
    const char* name;
    const char* usage;
    CommandFn run;
};

const Command Commands[] = {
    {"info", "info FILE...      size, marker, range, header and threshold of image files",
     taviron::cli::runInfo},
    {"measure", "measure --run NAME FILE...  one measurement per file (measure --help)",
     taviron::cli::runMeasure},
    {"report", "report --run NAME FILE...   measurement report per file (report --help)",
     taviron::cli::runReport},
    {"serve", "serve [options] [FILE]  serve a measured file to network clients (serve --help)",
     taviron::cli::runServe},
    {"capture", "capture [--camera NAME] [--zero] [--out FILE] [--run NAME ...]  take an image",
     taviron::cli::runCapture},
};

void printHelp(std::ostream& o) {
    o << "usage: taviron-cli [--home DIR] COMMAND ARGS...\n\ncommands:\n";
    for (const Command& c : Commands)
        o << "  " << c.usage << '\n';
    o << "\n--home DIR selects the program folder (zero images, configuration); otherwise\n"
         "TAVIRON_HOME, the folder of the executable or the per-user data folder is used.\n";
}

// The first argument that is not the program folder option; empty when there is none.
std::string commandWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0)
            ++i;
        else if (std::strncmp(argv[i], "--home=", 7) != 0)
            return argv[i];
    }
    return {};
}

bool isHelp(const std::string& a) {
    return a == "--help" || a == "-h" || a == "help";
}

} // namespace

int main(int argc, char** argv) {
    // The help needs no application at all.
    const std::string command = commandWord(argc, argv);
    if (isHelp(command)) {
        printHelp(std::cout);
        return 0;
    }
    // Fonts for the report texts and the grid texts of the mask overlay need the graphical
    // application; it runs offscreen unless a platform is chosen. info draws nothing and starts
    // without the platform plugin and the font configuration.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        command == "info" ? std::make_unique<QCoreApplication>(argc, argv)
                          : std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TAVIRON"));

    // The program folder option may stand anywhere; the rest are the command and its arguments.
    QStringList qargs;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--home" && i + 1 < argc) {
            qargs << QString::fromLocal8Bit(argv[i]) << QString::fromLocal8Bit(argv[i + 1]);
            ++i;
        } else if (a.rfind("--home=", 0) == 0) {
            qargs << QString::fromLocal8Bit(argv[i]);
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty()) {
        std::cerr << "taviron-cli: no command given (try --help)\n";
        return 2;
    }
    if (isHelp(rest[0])) {
        printHelp(std::cout);
        return 0;
    }
    for (const Command& c : Commands) {
        if (rest[0] != c.name) continue;
        const taviron::HomeDirChoice home = taviron::findHomeDir(qargs);
        const std::vector<std::string> args(rest.begin() + 1, rest.end());
        return c.run(args, home.dir.toStdString(), std::cout, std::cerr);
    }
    std::cerr << "taviron-cli: unknown command \"" << rest[0] << "\" (try --help)\n";
    return 2;
}
