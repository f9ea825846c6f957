#pragma once
// Records of the dot classes and the grid table. The functions that work on them are in
// alternatives.h (classes), neighbours.h (neighbour search, grid period) and grid.h (grid filters,
// cell outlines, grid table).

#include <array>
#include <cstdint>

#include "analysis/dots.h"

namespace taviron {

struct TSortedDotList;
using PSortedDotList = TSortedDotList*;

// A dot class (or alternative): dots of one colour with their mean measures and their grid. The
// class owns its TDotList nodes, never the dots. Records come from the class pool of the analysis
// context (NewSortedDotList) and go back with FreeSortedDotList; ClearResult drops them all.
struct TSortedDotList {
    int32_t index = 0;        // rank in the list of alternatives, 1 for the first
    int32_t FMArea = 0;       // sum of fsize over the dots (CalculateAlternativeResult)
    bool FMSelected = false;
    double area = 0;          // mean dot size, pixels
    double edgelen = 0;       // mean outer edge length, pixels
    double slur = 0;          // mean Slur
    uint32_t iarea = 0;
    int32_t areatol = 0;      // size tolerance (percent) the class was built with
    int32_t edgelentol = 0;   // edge-factor tolerance the class was built with
    double distance = 0;      // grid period in pixels; 0 while not measured
    double alpha = 0;         // grid direction in degrees (folded, see FoldDirection)
    double radius = 0;        // mean squared fill ratio of the dots
    double grays = 0;         // mean StdGray; 255 for a class built from fewer than 2 dots
    bool isBlack = false;     // dark dots (true) or light dots
    bool isPos = false;
    bool cf3 = true;
    int32_t Count = 0;        // number of dots
    PDotList dots = nullptr;  // the dots
    PSortedDotList next = nullptr;
    PSortedDotList prev = nullptr;
};

// One cell of the grid table: a dot centre and the dot (nullptr when empty).
struct TGridCell {
    int16_t x = 0;
    int16_t y = 0;
    PDot p = nullptr;
};

constexpr int GridCols = 65; // first index 0 ... 64
constexpr int GridRows = 51; // second index 0 ... 50

// Table of grid cells addressed cells[i][j], i = 0 ... 64, j = 0 ... 50.
struct TDotGrid {
    std::array<std::array<TGridCell, GridRows>, GridCols> cells{};
    TGridCell& at(int i, int j) { return cells[size_t(i)][size_t(j)]; }
    const TGridCell& at(int i, int j) const { return cells[size_t(i)][size_t(j)]; }
    void clear() { cells = {}; }
};
using PDotGrid = TDotGrid*;

} // namespace taviron
