/*
 * Chooses the program folder from a fixed order of sources and, in the per-user case, fills that
 * folder from the shipped data. findHomeDir collects the real inputs (arguments, TAVIRON_HOME, the
 * executable's folder, the writable AppDataLocation and the shipped data folder) and hands them to
 * chooseHomeDir. chooseHomeDir returns the first source that is non-empty or qualifies. A folder
 * counts as program data when it holds a LANGUAGE subfolder. The per-user folder is created, then
 * filled once by fillProgramFolder, and later starts find LANGUAGE there and skip the copy.
 * Problems come back in HomeDirChoice::error, with dir set wherever it is known.
 */
#include "config/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include "config/profile.h"

namespace taviron {

namespace {

const QString LanguageFolder = QStringLiteral("LANGUAGE");

QString cleanDir(const QString& d) {
    return QDir::cleanPath(QDir(d).absolutePath());
}

bool hasLanguageFolder(const QString& dir) {
    // The empty check comes first so that an empty path never turns into a test of "/LANGUAGE".
    return !dir.isEmpty() && QFileInfo(dir + u'/' + LanguageFolder).isDir();
}

// A folder named by the option or the environment is only cleaned and checked for existence, not
// for LANGUAGE. A missing folder is returned with its error instead of falling through to the next
// source.
HomeDirChoice given(const QString& dir, HomeDirChoice::Source source) {
    HomeDirChoice c;
    c.source = source;
    c.dir = cleanDir(dir);
    if (!QFileInfo(c.dir).isDir())
        c.error = QStringLiteral("Program folder %1 does not exist").arg(c.dir);
    return c;
}

} // namespace

QString homeOption(const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--home" && i + 1 < args.size()) return args[i + 1];
        // mid(7) skips the seven characters of "--home=", so "--home=/data" yields "/data". The
        // first matching argument wins, and a final "--home" with nothing after it is passed over.
        if (args[i].startsWith(u"--home=")) return args[i].mid(7);
    }
    return {};
}

HomeDirChoice chooseHomeDir(const QString& option, const QString& env, const QString& exeDir,
                            const QString& userDataDir, const QString& shippedDataDir) {
    if (!option.isEmpty()) return given(option, HomeDirChoice::Option);
    if (!env.isEmpty()) return given(env, HomeDirChoice::Environment);
    if (hasLanguageFolder(exeDir)) {
        HomeDirChoice c;
        c.source = HomeDirChoice::Executable;
        c.dir = cleanDir(exeDir);
        return c;
    }
    HomeDirChoice c;
    c.source = HomeDirChoice::UserData;
    if (userDataDir.isEmpty()) {
        c.error = QStringLiteral("No per-user data folder");
        return c;
    }
    c.dir = cleanDir(userDataDir);
    // mkpath also succeeds when the folder already exists, so this step runs on every start.
    if (!QDir().mkpath(c.dir)) {
        c.error = QStringLiteral("Cannot create program folder %1").arg(c.dir);
        return c;
    }
    if (hasLanguageFolder(c.dir)) return c; // filled on an earlier start
    if (!hasLanguageFolder(shippedDataDir)) {
        c.error = QStringLiteral("No program data found to fill %1").arg(c.dir);
        return c;
    }
    QString err;
    // fillProgramFolder's own message becomes the error, and the folder is returned either way,
    // possibly holding the files copied before the failure.
    if (!fillProgramFolder(shippedDataDir, c.dir, &err)) c.error = err;
    return c;
}

QString shippedDataDir(const QString& exeDir) {
    const QString d = QDir::cleanPath(exeDir + QStringLiteral("/../share/taviron"));
    return hasLanguageFolder(d) ? d : QString();
}

HomeDirChoice findHomeDir(const QStringList& args) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    return chooseHomeDir(homeOption(args), qEnvironmentVariable("TAVIRON_HOME"), exeDir,
                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                         shippedDataDir(exeDir));
}

bool fillProgramFolder(const QString& from, const QString& to, QString* error) {
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Each file keeps its path relative to from, so from/a/b.txt lands at to/a/b.txt.
        const QString target = to + u'/' + src.relativeFilePath(file);
        // Files already present are kept, so a repeated or interrupted fill adds only what is
        // missing and overwrites nothing.
        if (QFileInfo::exists(target)) continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
            !copyFileAtomic(file, target, error)) {
            // A generic message is set only when the caller passed an error pointer and
            // copyFileAtomic left no message of its own.
            if (error && error->isEmpty()) *error = QStringLiteral("Cannot create %1").arg(target);
            return false;
        }
    }
    return true;
}

} // namespace taviron
