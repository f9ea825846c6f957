#include "settings/backup_plan.h"

#include <algorithm>

namespace taviron {

std::optional<QTime> backUpTimeOfDay(int index) {
    if (index < 1 || index >= BackUpTimeEntries) return std::nullopt;
    return QTime((index - 1) / 2, (index - 1) % 2 == 1 ? 30 : 0);
}

namespace {

// The moment the wall clock of 'zone' shows 'time' on 'date', or the first minute after it that
// exists (a spring-forward gap lasts at most a few hours).
QDateTime wallClock(QDate date, QTime time, const QTimeZone& zone) {
    for (int m = 0; m <= 24 * 60; ++m) {
        const QTime t = time.addSecs(60 * m);
        const QDateTime dt(date, t, zone);
        if (dt.isValid() && dt.date() == date && dt.time() == t) return dt;
        if (t < time) break; // past midnight
    }
    return QDateTime(date, time, zone);
}

} // namespace

std::optional<QDateTime> nextBackUp(int index, const QDateTime& now, const QTimeZone& zone) {
    const std::optional<QTime> time = backUpTimeOfDay(index);
    if (!time) return std::nullopt;
    const QDateTime local = now.toTimeZone(zone);
    QDate day = local.date();
    if (local.time() > *time) day = day.addDays(1);
    return wallClock(day, *time, zone);
}

QString nextBackUpText(const QDateTime& t, const QTimeZone& zone, const QLocale& locale) {
    const QDateTime local = t.toTimeZone(zone);
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' +
           local.time().toString(QStringLiteral("HH:mm:ss"));
}

BackupPlanner::BackupPlanner(Clock clock, QTimeZone zone)
    : clock_(std::move(clock)), zone_(std::move(zone)) {}

QDateTime BackupPlanner::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

bool BackupPlanner::plan(int index) {
    armed_ = false;
    // A moment that has come is never planned again: a backup finished within its own second
    // plans the next day.
    QDateTime from = now();
    if (lastDue_ && from <= *lastDue_) from = lastDue_->addSecs(1);
    const std::optional<QDateTime> next = nextBackUp(index, from, zone_);
    if (!next) return false;
    planned_ = next;
    armed_ = true;
    return true;
}

QString BackupPlanner::plannedText(const QLocale& locale) const {
    return planned_ ? nextBackUpText(*planned_, zone_, locale) : QString();
}

qint64 BackupPlanner::msUntilCheck() const {
    if (!armed_ || !planned_) return -1;
    return std::clamp<qint64>(now().msecsTo(*planned_), 0, BackUpCheckMs);
}

bool BackupPlanner::tick(bool suspended) {
    if (!armed_ || !planned_) return false;
    if (now() < *planned_) return false; // looked early: keep waiting
    armed_ = false;
    lastDue_ = planned_;
    return !suspended;
}

} // namespace taviron
