// Service passwords: stored as SHA-256 digests, compared digest to digest.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config/config.h"
#include "config/service_password.h"

namespace taviron {
namespace {

TEST(ServicePassword, digestIsLowerCaseHexSha256) {
    // Known answers of SHA-256.
    EXPECT_EQ(passwordDigest(u""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(passwordDigest(u"abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ServicePassword, matchesOnlyTheExactPassword) {
    const QString stored = passwordDigest(u"Secret-1");
    struct {
        QString typed;
        QString stored;
        bool match;
    } const cases[] = {
        {"Secret-1", stored, true},
        {"secret-1", stored, false},
        {"Secret-1 ", stored, false},
        {"", stored, false},
        {"Secret-1", stored.toUpper(), true},   // hex of either case
        {"Secret-1", " " + stored + " ", true}, // blanks around the stored value
        {"Secret-1", stored.left(63), false},   // cut off
        {"Secret-1", "", false},                // no digest stored
        {"Secret-1", "Secret-1", false},        // a password stored in the clear
    };
    for (const auto& c : cases)
        EXPECT_EQ(passwordMatches(c.typed, c.stored), c.match)
            << c.typed.toStdString() << " / " << c.stored.toStdString();
}

TEST(ServicePassword, calibrationPasswordIsASettingWithTheDeliveredDefault) {
    Config d;
    EXPECT_TRUE(passwordMatches(u"Qm7Zupo", d.CALPASSWORD));
    QTemporaryDir dir;
    Profile p(dir.path() + "/TAVIRON.INI");
    const QString digest = passwordDigest(u"another one");
    ASSERT_TRUE(p.writeString(u"SERVICE", u"CALPASSWORD", digest));
    Config c;
    c.load(p);
    EXPECT_EQ(c.CALPASSWORD, digest); // the whole digest, past the 24-character text buffer
    EXPECT_TRUE(passwordMatches(u"another one", c.CALPASSWORD));
    EXPECT_FALSE(passwordMatches(u"Qm7Zupo", c.CALPASSWORD));
}

TEST(ServicePassword, serialCheck) {
    struct {
        const char* s;
        bool ok;
    } const cases[] = {{"00042", true},
                       {"AB-12_x", true},
                       {"", false},
                       {"a b", false},
                       {"../x", false},
                       {"a/b", false},
                       {"a\\b", false},
                       {"é1234", false},
                       {"123456789012345678901234", true},
                       {"1234567890123456789012345", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isValidSerial(QString::fromUtf8(c.s)), c.ok) << c.s;
}

} // namespace
} // namespace taviron
