// Planning of the daily backup with a fixed clock: the next moment for an entry, "Never", the
// suspend switch, the minute-wise look at the wall clock and a daylight-saving day.

#include <gtest/gtest.h>

#include "settings/backup_plan.h"

using namespace taviron;

namespace {

const QTimeZone Berlin(QByteArrayLiteral("Europe/Berlin"));

QDateTime at(const char* iso) {
    return QDateTime(QDate::fromString(QString::fromLatin1(iso).left(10), Qt::ISODate),
                     QTime::fromString(QString::fromLatin1(iso).mid(11), Qt::ISODate), Berlin);
}

} // namespace

TEST(BackupPlan, timeOfDayOfTheEntries) {
    const std::pair<int, QTime> cases[] = {
        {1, QTime(0, 0)},   {2, QTime(0, 30)},   {6, QTime(2, 30)},
        {25, QTime(12, 0)}, {48, QTime(23, 30)},
    };
    for (const auto& [i, t] : cases)
        EXPECT_EQ(backUpTimeOfDay(i), t) << i;
    for (int bad : {0, -1, 49, 99})
        EXPECT_FALSE(backUpTimeOfDay(bad)) << bad;
}

TEST(BackupPlan, nextBackupIsTodayOrTomorrow) {
    ASSERT_TRUE(Berlin.isValid());
    struct Case {
        int index;
        const char* now;
        const char* next;
    } cases[] = {
        {6, "2026-06-10T14:00:00", "2026-06-11T02:30:00"},
        {6, "2026-06-10T01:00:00", "2026-06-10T02:30:00"},
        {6, "2026-06-10T02:30:00", "2026-06-10T02:30:00"}, // not later: today, at once
        {6, "2026-06-10T02:30:01", "2026-06-11T02:30:00"},
        {1, "2026-06-10T00:00:00", "2026-06-10T00:00:00"},
        {1, "2026-06-10T23:59:59", "2026-06-11T00:00:00"},
        {48, "2026-12-31T23:45:00", "2027-01-01T23:30:00"},
        // Spring forward in Berlin: 02:00 becomes 03:00, so 02:30 does not exist that day.
        {6, "2026-03-29T01:00:00", "2026-03-29T03:00:00"},
        {6, "2026-03-28T14:00:00", "2026-03-29T03:00:00"},
        {7, "2026-03-28T14:00:00", "2026-03-29T03:00:00"},
        {8, "2026-03-28T14:00:00", "2026-03-29T03:30:00"},
        // The day after keeps the wall-clock time (23 hours later).
        {6, "2026-03-29T14:00:00", "2026-03-30T02:30:00"},
        // Fall back: the day has 25 hours, the backup still runs at 04:00 local time.
        {9, "2026-10-24T14:00:00", "2026-10-25T04:00:00"},
    };
    for (const Case& c : cases) {
        const auto next = nextBackUp(c.index, at(c.now), Berlin);
        ASSERT_TRUE(next) << c.now;
        EXPECT_EQ(next->toTimeZone(Berlin).toString(Qt::ISODate).left(19),
                  QString::fromLatin1(c.next))
            << c.index << " at " << c.now;
    }
    EXPECT_FALSE(nextBackUp(0, at("2026-06-10T14:00:00"), Berlin));
    EXPECT_FALSE(nextBackUp(99, at("2026-06-10T14:00:00"), Berlin));
}

TEST(BackupPlan, textShowsDateAndTimeAlsoAtMidnight) {
    const QLocale c(QLocale::C);
    const QDateTime t = at("2026-06-11T00:00:00");
    const QString text = nextBackUpText(t, Berlin, c);
    EXPECT_EQ(text,
              c.toString(QDate(2026, 6, 11), QLocale::ShortFormat) + QStringLiteral(" 00:00:00"));
}

TEST(BackupPlan, plannerLooksEveryMinuteAndRunsWhenDue) {
    QDateTime now = at("2026-06-10T01:00:00");
    BackupPlanner p([&] { return now; }, Berlin);
    EXPECT_EQ(p.msUntilCheck(), -1);
    ASSERT_TRUE(p.plan(6));
    EXPECT_EQ(p.planned()->toTimeZone(Berlin).time(), QTime(2, 30));
    EXPECT_EQ(p.msUntilCheck(), BackUpCheckMs); // 90 minutes away: look again in a minute
    EXPECT_FALSE(p.tick(false));                // early: keep waiting
    EXPECT_TRUE(p.armed());
    now = at("2026-06-10T02:29:30");
    EXPECT_EQ(p.msUntilCheck(), 30'000);
    now = at("2026-06-10T02:31:00"); // late (machine suspended): still runs once
    EXPECT_EQ(p.msUntilCheck(), 0);
    EXPECT_TRUE(p.tick(false));
    EXPECT_FALSE(p.armed());
    EXPECT_FALSE(p.tick(false)); // only once

    // A backup that ends within the second it was planned for plans the next day, not itself.
    now = at("2026-06-11T02:30:00");
    ASSERT_TRUE(p.plan(6));
    EXPECT_EQ(*p.planned(), at("2026-06-11T02:30:00"));
    EXPECT_TRUE(p.tick(false));
    ASSERT_TRUE(p.plan(6));
    EXPECT_EQ(*p.planned(), at("2026-06-12T02:30:00"));
    EXPECT_FALSE(p.tick(false));
}

TEST(BackupPlan, neverAndSuspendStopThePlan) {
    QDateTime now = at("2026-06-10T14:00:00");
    BackupPlanner p([&] { return now; }, Berlin);
    ASSERT_TRUE(p.plan(6));
    const QString text = p.plannedText();
    // "Never": stopped, the earlier plan still shown.
    EXPECT_FALSE(p.plan(0));
    EXPECT_FALSE(p.armed());
    EXPECT_EQ(p.plannedText(), text);
    now = at("2026-06-11T03:00:00");
    EXPECT_FALSE(p.tick(false));
    // Suspended: the due moment passes without a backup, and nothing is planned after it.
    ASSERT_TRUE(p.plan(8)); // 03:30
    now = at("2026-06-11T03:30:00");
    EXPECT_FALSE(p.tick(true));
    EXPECT_FALSE(p.armed());
    EXPECT_EQ(p.msUntilCheck(), -1);
    // A bad stored entry counts as "Never".
    EXPECT_FALSE(p.plan(99));
    EXPECT_FALSE(p.armed());
}
