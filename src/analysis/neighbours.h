#pragma once
// Nearest neighbours of the dots of a class, and the grid period and direction estimated from
// them. Distances and directions are those of the dot centroids (swp), computed with PTAbstand
// and PTWinkel (factor 1); a direction is the one from the neighbour to the dot, in degrees.
//
// Callers run GetNachbarn and then GetNachbarAbstand on a class's dots. The tolerance pairs in
// use are (sTol 2, wTol 10) for the first candidate of a size band in the alternative search and
// (sTol 1.25, wTol 5) everywhere else.

#include "analysis/class_types.h"
#include "analysis/dots.h"

namespace taviron {

// Value of NA1/NA2 before a search: no neighbour found yet.
constexpr double NoNeighbourDistance = 250000.0;

// Direction folded into (0, 90]: w + 360, then minus 90 while above 90. 0 and 90 both give 90,
// 45 and 135 give 45. Grid directions are compared and averaged folded.
double FoldDirection(double w);

// For aList and every node after it, in list order: NB1/NB2 cleared, NA1/NA2 = 250000, NW1/NW2
// = 0 (NB3, NB4 and their values stay as they are), then SearchNachbarn over all nodes of the
// class. The result is exactly that of the node-by-node search, slots 3 and 4 included. A node
// is first settled from its nearest dots alone, following every way the farther ones could have
// moved the slots; only when those ways disagree are all dots offered (skipping, in blocks, those
// that cannot change a slot). A class of thousands of dots takes a few milliseconds.
void GetNachbarn(TSortedDotList* root, PDotList aList);

// Offers every node r of the list `root` (in order) to the neighbour slots of aList, skipping
// aList itself and dots of which aList's dot is an inner dot. Slots 1 and 2 end up holding the
// two nearest dots (the earlier of equal distances first); slots 3 and 4 follow the shift rules
// (a new nearest dot drops the old slot 2; a new second one moves slot 2 to slot 3, and so on).
void SearchNachbarn(PDotList root, PDotList aList);

// Grid period in pixels from the two nearest neighbours of every node (0 when none); alpha gets
// the grid direction (folded). Links that do not fit the period (D / sTol < NA < sTol × D) or
// the direction (alpha ± wTol) are cleared: an invalid slot 2 is emptied, an invalid slot 1 takes
// slot 2's dot and distance (its NW stays) and slot 2 is emptied. So the grid filters that
// follow see only valid links in slots 1 and 2.
double GetNachbarAbstand(PDotList root, double& alpha, double sTol, double wTol);

} // namespace taviron
