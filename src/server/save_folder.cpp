/*
 * Checks a folder text a client sent against the save root and writes a file there.
 * resolveSaveFolder turns the text into a folder relative to the root, or refuses it with a
 * reason. SaveRoot::open keeps a descriptor of the root and two spellings of its path.
 * SaveRoot::save resolves the text against those paths, opens the folder through that descriptor
 * and writes the bytes into it.
 */
#include "server/save_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace taviron {

namespace {
SaveFolder refused(const QString& reason) {
    return {false, {}, reason};
}

QString withoutTrailingSlash(QString p) {
    // "/a/b//" becomes "/a/b", while "/" stays "/" so the root "/" case in resolveSaveFolder still
    // matches.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}
} // namespace

SaveFolder resolveSaveFolder(const std::vector<QString>& rootPaths, const QString& text) {
    QString t = text;
    // Backslashes become slashes first, so "a\..\b" is refused by the ".." check like "a/../b".
    t.replace(u'\\', u'/');
    for (const QChar ch : t)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return refused(QStringLiteral("control character in the folder name"));
    if (t.size() >= 2 && t[1] == u':' && t[0].isLetter())
        return refused(QStringLiteral("drive letters are not allowed: \"%1\"").arg(text));
    for (const QString& part : t.split(u'/'))
        if (part == QLatin1String(".."))
            return refused(QStringLiteral("\"..\" is not allowed: \"%1\"").arg(text));
    // A relative text is taken as a folder below the root and returned unchanged.
    if (!t.startsWith(u'/')) return {true, t, {}};

    for (const QString& root : rootPaths) {
        if (root.isEmpty()) continue;
        // With root "/data/s", "/data/s" gives "" (the root itself) and "/data/s/a/b" gives "a/b",
        // while "/data/sx" matches neither test.
        if (t == root || (root == u"/" && t.startsWith(u'/')))
            return {true, t.mid(root.size()), {}};
        if (t.startsWith(root + u'/')) return {true, t.mid(root.size() + 1), {}};
    }
    return refused(QStringLiteral("the folder \"%1\" lies outside the save folder").arg(text));
}

bool SaveRoot::open(const QString& path, QString* error) {
    // Closed first, so a failed open leaves no root and save() then refuses every picture.
    close();
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("Save folder %1: %2").arg(path, why);
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no folder given"));
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) return fail(QStringLiteral("not a folder"));
    if (!info.exists() && !QDir().mkpath(path)) return fail(QStringLiteral("cannot be created"));
    UniqueFd fd;
    if (FsResult r = openFolder(QFile::encodeName(path).toStdString(), fd); !r.ok)
        return fail(QString::fromStdString(r.reason));
    fd_ = std::move(fd);
    path_ = path;
    // Both the cleaned and the canonical spelling are kept, so an absolute folder given through a
    // symbolic link or through the real path matches.
    paths_ = {withoutTrailingSlash(QDir::cleanPath(path)),
              withoutTrailingSlash(QFileInfo(path).canonicalFilePath())};
    return true;
}

void SaveRoot::close() {
    fd_.reset();
    path_.clear();
    paths_.clear();
}

bool SaveRoot::save(const QString& folderText, const char* name, const std::vector<uint8_t>& bytes,
                    QString* reason) const {
    auto fail = [&](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!fd_) return fail(QStringLiteral("there is no save folder"));
    const SaveFolder f = resolveSaveFolder(paths_, folderText);
    if (!f.ok) return fail(f.reason);
    UniqueFd dir;
    // The folder is opened relative to the root's descriptor, not by its full path text.
    if (FsResult r = openFolderBelow(fd_.get(), QFile::encodeName(f.folder).toStdString(), dir);
        !r.ok)
        return fail(QStringLiteral("the folder \"%1\": %2")
                        .arg(folderText, QString::fromStdString(r.reason)));
    if (FsResult r = writeFileAt(dir.get(), name, bytes.data(), bytes.size()); !r.ok)
        return fail(QStringLiteral("%1 in \"%2\": %3")
                        .arg(QLatin1String(name), folderText, QString::fromStdString(r.reason)));
    return true;
}

} // namespace taviron
