#include "server/save_folder.h"

#include <QDir>
#include <QFileInfo>

namespace taviron {

namespace {
SaveFolder refused(const QString& reason) {
    return {false, {}, reason};
}

bool insideRoot(const QString& path, const QString& root) {
    if (path == root) return true;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix);
}
} // namespace

SaveFolder resolveSaveFolder(const QString& root, const QString& text) {
    const QString rootReal = QFileInfo(root).canonicalFilePath();
    if (root.isEmpty() || rootReal.isEmpty() || !QFileInfo(rootReal).isDir())
        return refused(QStringLiteral("the save folder \"%1\" does not exist").arg(root));

    QString t = text;
    t.replace(u'\\', u'/');
    for (const QChar ch : t)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return refused(QStringLiteral("control character in the folder name"));
    if (t.size() >= 2 && t[1] == u':' && t[0].isLetter())
        return refused(QStringLiteral("drive letters are not allowed: \"%1\"").arg(text));
    for (const QString& part : t.split(u'/'))
        if (part == QLatin1String(".."))
            return refused(QStringLiteral("\"..\" is not allowed: \"%1\"").arg(text));

    const QString path = t.startsWith(u'/') ? t : rootReal + u'/' + t;
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !info.isDir())
        return refused(QStringLiteral("the folder \"%1\" does not exist").arg(text));
    if (!insideRoot(real, rootReal))
        return refused(QStringLiteral("the folder \"%1\" lies outside the save folder").arg(text));
    return {true, real, {}};
}

} // namespace taviron
