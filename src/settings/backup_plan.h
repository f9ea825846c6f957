#pragma once
// Planning of the daily backup: the entry of the backup time list gives a time of day; the next
// backup is the next moment the wall clock shows it. The clock and the time zone are passed in,
// so the planning can be tested at any moment of any day.
//
// A single long timer would drift (coarse timers fire up to 5 % early, and clock changes or a
// suspended machine shift it), so the planner is asked at least once a minute whether the planned
// moment has come.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace taviron {

constexpr int BackUpTimeEntries = 49; // "Never" and the 48 half hours of the day
constexpr int BackUpCheckMs = 60'000; // the wall clock is looked at least this often

// Time of day of a backup time list entry: entry i = 1 … 48 is (i − 1) div 2 hours plus 30
// minutes when i − 1 is odd. Entry 0 ("Never") and anything outside the list: none.
std::optional<QTime> backUpTimeOfDay(int index);

// The next backup for entry 'index' seen at 'now': today at the entry's time, or tomorrow when
// the time of day now is later. A time that a daylight-saving change skips on that day is planned
// for the next minute that exists. None for "Never" and entries outside the list.
std::optional<QDateTime> nextBackUp(int index, const QDateTime& now, const QTimeZone& zone);

// The text of the planned moment: the date in the locale's short form, a blank and the time as
// hh:mm:ss (also for midnight).
QString nextBackUpText(const QDateTime& t, const QTimeZone& zone,
                       const QLocale& locale = QLocale());

// The timer's side of the plan.
class BackupPlanner {
public:
    using Clock = std::function<QDateTime()>;
    explicit BackupPlanner(Clock clock = {}, QTimeZone zone = QTimeZone::systemTimeZone());

    // Plans the next backup for the entry; "Never" (or a bad entry) stops the plan but keeps the
    // last planned moment for its text. A moment that has already come (tick) is not planned
    // again. True when a backup is planned.
    bool plan(int index);
    void stop() { armed_ = false; }
    bool armed() const { return armed_; }
    // The last planned moment (also after stop or "Never").
    const std::optional<QDateTime>& planned() const { return planned_; }
    QString plannedText(const QLocale& locale = QLocale()) const;

    // Milliseconds until the timer should look again: until the planned moment, at most
    // BackUpCheckMs, at least 0; -1 when nothing is planned.
    qint64 msUntilCheck() const;
    // The timer fired: true when the planned moment has come and a backup should run now. The
    // plan stops then (the backup plans the next one); suspended, it stops without a backup, and
    // nothing is planned until plan() runs again.
    bool tick(bool suspended);

private:
    QDateTime now() const;
    Clock clock_;
    QTimeZone zone_;
    std::optional<QDateTime> planned_;
    std::optional<QDateTime> lastDue_; // the last planned moment that came
    bool armed_ = false;
};

} // namespace taviron
