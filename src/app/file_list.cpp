/*
 * Provides wildcard matching and a recursive directory walk built on it. FindAllFiles lower-cases
 * the mask once and passes it to search, which tests each lower-cased entry name with Like and
 * descends into subfolders depth-first, appending to the same list and tag list.
 */
#include "app/file_list.h"

#include <QDir>
#include <QFileInfo>

namespace taviron {

bool Like(QStringView s, QStringView p) {
    qsizetype i = 0, j = 0;
    qsizetype star = -1, mark = 0; // last "*" seen and the string position it covers up to
    while (i < s.size()) {
        if (j < p.size() && (p[j] == u'?' || (p[j] != u'*' && p[j] == s[i]))) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == u'*') {
            star = j++;
            mark = i;
        } else if (star >= 0) {
            // The last "*" takes one more character.
            j = star + 1;
            // The last star is made to cover one more character and the match is retried. Example:
            // "abcd" against "a*d": the star is seen at mark 1, 'b' and then 'c' fail against 'd',
            // and each failure moves mark on, until i 3 matches 'd' with j ending at 3.
            i = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab" matches "ab**".
    while (j < p.size() && p[j] == u'*')
        ++j;
    return j == p.size();
}

namespace {

void search(QStringList& list, QList<int>* tags, const QString& folder, const QString& mask,
            bool recurse, bool addFolderNames, bool ignoreMaskAtFolderNames, bool addPathName,
            bool delExtension) {
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // A separator is added only when it is missing, so a folder given with a trailing slash gets
    // no doubled slash.
    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        if (name == QLatin1String("STATISTICS")) continue;
        const bool matches = Like(name.toLower(), mask);
        if (e.isDir()) {
            if (addFolderNames && (ignoreMaskAtFolderNames || matches)) {
                list << (addPathName ? path + name : name);
                if (tags) tags->append(1);
            }
            // Recursion happens whether or not the folder itself was listed.
            if (recurse && !e.isSymLink())
                search(list, tags, path + name, mask, recurse, addFolderNames,
                       ignoreMaskAtFolderNames, addPathName, delExtension);
        } else if (matches) {
            if (addPathName)
                list << path + name;
            else if (delExtension)
                list << name.left(std::max<qsizetype>(0, name.size() - 4));
            else
                list << name;
            if (tags) tags->append(0);
        }
    }
}

} // namespace

void FindAllFiles(QStringList& fileList, const QString& rootFolder, const QString& mask,
                  bool recurse, bool addFolderNames, bool ignoreMaskAtFolderNames, bool addPathName,
                  bool delExtension, QList<int>* tags) {
    search(fileList, tags, rootFolder, mask.toLower(), recurse, addFolderNames,
           ignoreMaskAtFolderNames, addPathName, delExtension);
}

} // namespace taviron
