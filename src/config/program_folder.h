#pragma once
// The program folder HomeDir: configuration files, "LANGUAGE", "DATABASE", zero images, logo,
// manuals and "Reports" live there. It is chosen in this order:
//   1. the option "--home DIR" (or "--home=DIR"),
//   2. the environment variable TAVIRON_HOME,
//   3. the folder of the executable when it holds a "LANGUAGE" folder (the build tree and a
//      portable installation),
//   4. the per-user data folder, filled from the shipped data folder on first start.

#include <QString>
#include <QStringList>

namespace taviron {

struct HomeDirChoice {
    enum Source { Option, Environment, Executable, UserData };
    QString dir; // without trailing separator
    Source source = Executable;
    QString error; // empty when the folder can be used
    bool ok() const { return error.isEmpty(); }
};

// Value of "--home DIR" / "--home=DIR" in the arguments; empty when absent.
QString homeOption(const QStringList& args);

// The choice itself, with every input given (testable without touching the real environment).
// shippedDataDir is where the first start copies the user data folder from.
HomeDirChoice chooseHomeDir(const QString& option, const QString& env, const QString& exeDir,
                            const QString& userDataDir, const QString& shippedDataDir);

// The choice for this process: arguments, TAVIRON_HOME, QCoreApplication::applicationDirPath()
// and QStandardPaths::AppDataLocation. Needs a QCoreApplication.
HomeDirChoice findHomeDir(const QStringList& args);

// Data folder shipped with an installed program: <exe>/../share/taviron when it holds
// "LANGUAGE"; empty otherwise.
QString shippedDataDir(const QString& exeDir);

// Copies every file of 'from' (recursively) that 'to' does not have yet; existing files are
// never overwritten.
bool fillProgramFolder(const QString& from, const QString& to, QString* error = nullptr);

} // namespace taviron
