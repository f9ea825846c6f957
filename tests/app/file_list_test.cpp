// Wildcard matching and the folder listing of the language and device lists.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/file_list.h"

using namespace taviron;

// The pattern must cover the whole string: ? takes exactly one character, * takes any run
// including none, repeated stars act as one, and case counts. "abcbd" against "a*bd" needs the
// star to reach past the first b.
TEST(Like, wholeStringMustMatchThePattern) {
    struct Case {
        const char* s;
        const char* p;
        bool match;
    } cases[] = {
        {"abc", "a?", false},
        {"abc", "a??", true},
        {"abc", "a*", true},
        {"", "*", true},
        {"", "", true},
        {"", "?", false},
        {"abc", "*c", true},
        {"abc", "*b", false},
        {"english.txt", "*.txt", true},
        {"english.txt.bak", "*.txt", false},
        {"x_taviron.ini", "*_taviron.ini", true},
        {"a_taviron.ini_taviron.ini", "*_taviron.ini", true},
        {"aXbXc", "a*b*c", true},
        {"abcbd", "a*bd", true},
        {"abcbe", "a*bd", false},
        {"ABC", "abc", false},
        {"abc", "**c", true},
        {"ab", "a*b*", true},
        {"a", "a**", true},
        {"mississippi", "m*iss*ppi", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Like(QString::fromLatin1(c.s), QString::fromLatin1(c.p)), c.match)
            << c.s << " ~ " << c.p;
}

namespace {
// Opening for writing creates the empty file. A failed ASSERT here returns only from this helper.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
// Sorts a copy, so listings can be compared whatever order the folder gives.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}
} // namespace

TEST(FindAllFiles, listsMatchingFilesOnlyWithTheirOptions) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    touch(d.filePath(QStringLiteral("English.txt")));
    touch(d.filePath(QStringLiteral("Deutsch.TXT")));
    touch(d.filePath(QStringLiteral("English.txt.bak")));
    d.mkpath(QStringLiteral("Sub.txt"));
    touch(d.filePath(QStringLiteral("Sub.txt/Inner.txt")));
    d.mkpath(QStringLiteral("STATISTICS"));
    touch(d.filePath(QStringLiteral("STATISTICS/Stat.txt")));

    QStringList l;
    QList<int> tags;
    // With these flags the mask matches .txt and .TXT alike, names come back without their
    // extension, and the .bak file and the folders are left out. Every entry carries tag 0.
    FindAllFiles(l, dir.path(), QStringLiteral("*.TXT"), false, false, false, false, true, &tags);
    EXPECT_EQ(sorted(l), (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")}));
    EXPECT_EQ(tags, (QList<int>{0, 0}));

    l.clear();
    // The last flag false keeps the extension on each name.
    FindAllFiles(l, dir.path(), QStringLiteral("*.txt"), false, false, false, false, false);
    EXPECT_EQ(sorted(l),
              (QStringList{QStringLiteral("Deutsch.TXT"), QStringLiteral("English.txt")}));

    // Recursion with folder names and full paths; "STATISTICS" is never entered.
    l.clear();
    tags.clear();
    // The root is given with a trailing slash, and entries come back as full paths under it. The
    // folder Sub.txt is listed as well as the file inside it.
    FindAllFiles(l, dir.path() + u'/', QStringLiteral("*.txt"), true, true, false, true, false,
                 &tags);
    const QString root = dir.path() + u'/';
    EXPECT_EQ(sorted(l),
              (QStringList{root + QStringLiteral("Deutsch.TXT"),
                           root + QStringLiteral("English.txt"), root + QStringLiteral("Sub.txt"),
                           root + QStringLiteral("Sub.txt/Inner.txt")}));
    // Exactly one of the four entries carries tag 1.
    EXPECT_EQ(tags.count(1), 1);

    // Folder names regardless of the mask.
    l.clear();
    d.mkpath(QStringLiteral("Other"));
    // The .ini mask matches no file here, yet Other and Sub.txt are both listed. STATISTICS is
    // left out of these folder names too.
    FindAllFiles(l, dir.path(), QStringLiteral("*.ini"), false, true, true, false, false);
    EXPECT_EQ(sorted(l), (QStringList{QStringLiteral("Other"), QStringLiteral("Sub.txt")}));

    // A missing folder lists nothing.
    l.clear();
    // A folder that does not exist lists nothing, with no error reported.
    FindAllFiles(l, d.filePath(QStringLiteral("none")), QStringLiteral("*"), true, true, true,
                 false, false);
    EXPECT_TRUE(l.isEmpty());
}

TEST(FindAllFiles, neverFollowsFolderLinks) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    d.mkpath(QStringLiteral("a"));
    touch(d.filePath(QStringLiteral("a/x.txt")));
    // A link back to the root would recurse for ever if it were followed.
    ASSERT_TRUE(QFile::link(dir.path(), d.filePath(QStringLiteral("a/loop"))));
    QStringList l;
    // The link inside a leads back to the root, so the only result is x.txt, listed once.
    FindAllFiles(l, dir.path(), QStringLiteral("*.txt"), true, false, false, false, false);
    EXPECT_EQ(l, QStringList{QStringLiteral("x.txt")});
}
