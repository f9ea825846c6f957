#pragma once
// Lines, distances and angles in the image plane, least-squares lines, a weighted histogram
// centroid, the sample standard deviation, and the rounding used by every image routine.
// Image coordinates: x to the right, y downward. Angles run from the positive x axis towards
// positive y, covering (-90°, 270°).

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "imaging/rect.h"

namespace taviron {

// 3-D vector (x, y, z) in extended precision.
using TVector3 = std::array<long double, 3>;

// Nearest integer, halves to the even neighbour (default rounding mode). Inlined because the
// per-pixel loops call it once per pixel; the library nearbyint is a call each time.
inline int64_t roundEven(double x) {
    constexpr double magic = 6755399441055744.0; // 1.5 * 2^52
    if (x > -2251799813685248.0 && x < 2251799813685248.0) {
        // Adding and removing 1.5·2^52 leaves the rounding to the FPU (not folded without
        // -ffast-math, which this project never uses).
        return static_cast<int64_t>((x + magic) - magic);
    }
    return static_cast<int64_t>(std::nearbyint(x));
}
inline int64_t roundEvenL(long double x) { return static_cast<int64_t>(std::nearbyintl(x)); }

int32_t maxInt(int32_t v1, int32_t v2);
int32_t minInt(int32_t v1, int32_t v2);
double max(double v1, double v2);
double min(double v1, double v2);

// Euclidean distance of (x1, y1) and (x2, y2).
double Abstand(double x1, double y1, double x2, double y2);
// Distance of two points, y differences scaled by Zerrfakt.
double PTAbstand(const TPoint& pt1, const TPoint& pt2, double Zerrfakt);
// Direction from pt2 to pt1 in degrees; two equal points give 270.
double PTWinkel(const TPoint& pt1, const TPoint& pt2, double Zerrfakt);
// Direction of (dx, dy) in radians; a vector with |dx| < 1e-10 is vertical (3π/2 when dy <= 0).
double GetWinkelDrad(double dx, double dy);

// Line y = m·x + c through two points; two points above each other give the horizontal line
// through the first point (m = 0).
void GeradeDurch2Punkte(double x1, double y1, double x2, double y2, double& m, double& c);
// Intersection of y = lm·x + lc and y = rm·x + rc; parallel lines give false and (0, 0).
bool SchnittpunktGeradenGL(double lm, double lc, double rm, double rc, double& px, double& py);
// Distance of (x0, y0) from the line y = a·x + b.
long double AbstandPunktGerade(long double x0, long double y0, long double a, long double b);
// Least squares of y on x over the first n entries (n is limited to the shorter array).
// False when n <= 1 (m = c = 0) or all x are equal (m = 0, c = mean of y).
bool regression(long double& m, long double& c, std::span<const double> xx,
                std::span<const double> yy, int n);

void SubVector(const TVector3& A, const TVector3& B, TVector3& C);
void VectorXproduct(const TVector3& A, const TVector3& B, TVector3& C);
long double BetragVector(const TVector3& A);
// Signed distance of P from the line through A with direction B; the sign comes from
// (P0 − A0)·B1 + (P1 − A1)·B0, which the grid assignment of dots relies on.
long double AbstandPunktGeradeVector(const TVector3& A, const TVector3& B, const TVector3& P);

// Centroid index of liste[von..bis] weighted by the squared entries (squares in 32-bit
// arithmetic, so entries should stay below 65536); 0 when bis < von or without weight.
// The range is clipped to the array.
double getSchwerpunkt(std::span<const uint32_t> liste, int von, int bis);
// Sample standard deviation from the mean av and the sum of squares stdsum; 0 for count <= 1.
double GetStd(double av, double stdsum, int count);

} // namespace taviron
