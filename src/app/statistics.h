#pragma once
// The statistics list: up to 100 measurement records of one type, shared by the statistics tabs
// of the LAMS, Plate and Structure pages, with their mean and deviation records, the grid texts
// of the owning page and the tab-separated text export. Plain data owned by the main window;
// the statistics report reads it by const reference.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/measurement.h"
#include "app/units.h"
#include "app/workbench.h"

namespace taviron {

class Language;

constexpr int StatCapacity = 100;

// The page (PG_LAMS, PG_PLATE, PG_STRUCTURE) whose statistics tab shows records of a type;
// PG_NONE for the film and calibration types and MT_NONE.
int statPageOf(MType t);

struct Statistics {
    std::array<TMessung, StatCapacity + 1> StatMess{}; // only indices 0 .. 99 are ever filled
    int StatCount = 0;
    bool StatActive = false; // collecting: each new result is appended at once
    TMessung av;             // mean record (CalcStat)
    TMessung StdSum;         // sample standard deviation record (CalcStat)
    // Result generation of the analysis whose record was appended last; none after New and
    // Remove. The class stepping replaces the last record only when it came from the result on
    // display.
    std::optional<uint64_t> lastGeneration;

    bool empty() const { return StatCount <= 0; }
    // Type of the list (MT_NONE when empty) and the page that owns it.
    MType type() const { return empty() ? MT_NONE : StatMess[0].aType; }
    int ownerPage() const { return empty() ? int(PG_NONE) : statPageOf(type()); }

    // Appends the record when the list is empty, or when it has room and the record has the
    // list's type; anything else is dropped without a message. Recomputes av and StdSum.
    // True when the record was appended.
    bool AddStatistic(const TMessung& rec, uint64_t generation = 0);
    // Mean and sample deviation (n - 1) of every field over the list.
    void CalcStat(TMessung& mean, TMessung& stdsum) const;
    void CalcStat() { CalcStat(av, StdSum); }
    // Drops the last record (nothing on an empty list) and recomputes.
    void removeLast();
    // Empties the list; collecting stays as it is, so the next result of any type starts it.
    void newList();
    // A collect button of `page` pressed: switches collecting on and appends the current result
    // when it fits the page (empty list) or the list's type; otherwise switches collecting off.
    // Returns the new collecting state.
    bool collectToggle(int page, const TMessung& current, uint64_t generation = 0);
    // The class stepping: the next class of the same result replaces the last record when that
    // record came from this result (same generation); otherwise it is offered like any result.
    bool stepClass(const TMessung& rec, uint64_t generation);
};

// Whether a collect button of `page` switches collecting on for `current`.
bool collectFits(const Statistics& s, int page, MType current);

// --- grid texts

// Row titles of the grids: label object name -> its current caption on the page.
using StatCaptions = std::map<std::string, QString, std::less<>>;

// Object names of the labels whose captions title the grid rows.
const std::array<const char*, 15>& statCaptionLabels();

struct StatGrid {
    // cells[col][row]: col 0 titles, 1 means, 2 deviations; rows 0 .. 5.
    std::array<std::array<QString, 6>, 3> cells;
    const QString& at(int col, int row) const { return cells[size_t(col)][size_t(row)]; }
};

// The texts of a cleared grid: only the column headings of row 0.
StatGrid emptyStatGrid(const Language* lang);

// The grid of `page`: the list's means and deviations when the page owns the list, else the
// cleared grid. av and StdSum must be current (AddStatistic and removeLast keep them so).
StatGrid statGrid(const Statistics& s, int page, const Units& units, const StatCaptions& captions,
                  const Language* lang);

// --- text export

// The bytes of the export file: UTF-8 byte order mark, head line, one line per record, CR LF.
// Empty for an empty list.
QByteArray statisticsText(const Statistics& s, const Units& units, const Language* lang);

// Writes the export to `path` atomically; an empty list writes nothing and succeeds. False with
// a message naming the file and the reason; the previous file then stays as it was.
bool SaveStatistik(const Statistics& s, const QString& path, const Units& units,
                   const Language* lang, QString& error);

} // namespace taviron
