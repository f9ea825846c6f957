// Service password digests: the capture table password is a setting whose default is the digest
// of the delivered password, compared digest to digest.

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/service_password.h"

using namespace taviron;

TEST(ServicePassword, digestAndComparison) {
    EXPECT_EQ(passwordDigest(u""),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    const QString stored = Config().SEQPASSWORD;
    EXPECT_EQ(stored, passwordDigest(u"QUMB7TZ"));
    struct Case {
        const char16_t* typed;
        QString stored;
        bool match;
    } cases[] = {
        {u"QUMB7TZ", stored, true},
        {u"QUMB7TZ", QStringLiteral("  ") + stored.toUpper() + QStringLiteral(" "), true},
        {u"qumb7tz", stored, false},
        {u"QUMB7TZ ", stored, false},
        {u"", stored, false},
        {u"QUMB7TZ", QString(), false},
        {u"QUMB7TZ", stored.left(63), false},
        {u"QUMB7TZ", stored.left(63) + u'g', false},
        {u"", passwordDigest(u""), true},
        {u"Passwört", passwordDigest(u"Passwört"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordMatches(c.typed, c.stored), c.match)
            << QString::fromUtf16(c.typed).toStdString() << " / " << c.stored.toStdString();
}
