/*
 * Plane geometry and small statistics helpers: point distances and angles with the y difference
 * scaled by a distortion factor, lines held as slope m and intercept c (from two points,
 * least-squares fit, intersection, point distance), a point's distance from a 3-vector line, a
 * squared-weight centroid and a standard deviation from sums. The functions share no state.
 */
#include "imaging/geometry.h"

#include <algorithm>
#include <numbers>

namespace taviron {

int32_t maxInt(int32_t v1, int32_t v2) { return v1 > v2 ? v1 : v2; }
int32_t minInt(int32_t v1, int32_t v2) { return v1 < v2 ? v1 : v2; }
double max(double v1, double v2) { return v1 > v2 ? v1 : v2; }
double min(double v1, double v2) { return v1 < v2 ? v1 : v2; }

double Abstand(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double PTAbstand(const TPoint& pt1, const TPoint& pt2, double Zerrfakt) {
    const double dx = double(pt1.X) - double(pt2.X);
    const double dy = (double(pt1.Y) - double(pt2.Y)) * Zerrfakt;
    return std::sqrt(dx * dx + dy * dy);
}

// Returns degrees in (-90, 270); left-half results get pi added. Example dx = -1, dy = 1: atan
// gives -45, plus 180 gives 135. A vertical pair gives 90 or, when dy <= 0 (equal points too),
// 270.
double PTWinkel(const TPoint& pt1, const TPoint& pt2, double Zerrfakt) {
    constexpr double pi = std::numbers::pi;
    const double dx = double(pt1.X) - double(pt2.X);
    const double dy = (double(pt1.Y) - double(pt2.Y)) * Zerrfakt;
    double alpha;
    if (dx != 0) {
        alpha = std::atan(dy / dx);
        if (dx < 0) alpha += pi;
    } else {
        alpha = dy > 0 ? pi / 2 : 3 * pi / 2;
    }
    return alpha * 360.0 / (2 * pi);
}

double GetWinkelDrad(double dx, double dy) {
    constexpr double pi = std::numbers::pi;
    // Near-zero dx counts as vertical; the result is in radians.
    if (std::fabs(dx) < 1e-10) return dy <= 0 ? 3 * pi / 2 : pi / 2;
    double alpha = std::atan(dy / dx);
    if (dx < 0) alpha += pi;
    return alpha;
}

void GeradeDurch2Punkte(double x1, double y1, double x2, double y2, double& m, double& c) {
    const double d = x2 - x1;
    // A vertical pair yields m = 0 and c = y1, a horizontal line, with no failure signal.
    m = d != 0 ? (y2 - y1) / d : 0.0;
    c = y1 - x1 * m;
}

bool SchnittpunktGeradenGL(double lm, double lc, double rm, double rc, double& px, double& py) {
    // Parallel lines return false with the point set to 0, 0.
    if (lm - rm != 0) {
        px = (rc - lc) / (lm - rm);
        py = lc + lm * px;
        return true;
    }
    px = 0;
    py = 0;
    return false;
}

long double AbstandPunktGerade(long double x0, long double y0, long double a, long double b) {
    // Perpendicular distance from (x0, y0) to y = a x + b.
    return std::fabs(b + a * x0 - y0) / std::sqrt(a * a + 1.0L);
}

bool regression(long double& m, long double& c, std::span<const double> xx,
                std::span<const double> yy, int n) {
    m = 0;
    c = 0;
    // n is clamped to both span sizes; fewer than two points fail with m = c = 0.
    n = std::min<long long>({(long long)n, (long long)xx.size(), (long long)yy.size()});
    if (n <= 1) return false;
    long double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += xx[i];
        sy += yy[i];
    }
    const long double mx = sx / n;
    const long double my = sy / n;
    long double sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const long double dx = xx[i] - mx;
        sxx += dx * dx;
        sxy += dx * (yy[i] - my);
    }
    // When all x are equal there is no slope: m = 0, c is the mean y, and false.
    if (sxx != 0) {
        m = sxy / sxx;
        c = my - m * mx;
        return true;
    }
    m = 0;
    c = my;
    return false;
}

void SubVector(const TVector3& A, const TVector3& B, TVector3& C) {
    for (int i = 0; i < 3; ++i) C[i] = A[i] - B[i];
}

void VectorXproduct(const TVector3& A, const TVector3& B, TVector3& C) {
    const TVector3 r{A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2],
                     A[0] * B[1] - A[1] * B[0]};
    C = r; // C may alias A or B
}

long double BetragVector(const TVector3& A) {
    return std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
}

// |(P - A) x B| / |B| for the line through A with direction B; s only sets the sign. A zero
// direction returns 0.
long double AbstandPunktGeradeVector(const TVector3& A, const TVector3& B, const TVector3& P) {
    const long double r = BetragVector(B);
    if (r == 0) return 0;
    const long double s = (P[0] - A[0]) * B[1] + (P[1] - A[1]) * B[0];
    TVector3 D, E;
    SubVector(P, A, D);
    VectorXproduct(D, B, E);
    const long double distance = BetragVector(E) / r;
    return s < 0 ? -distance : distance;
}

// Index centroid weighted by squared counts over von..bis, clipped to the list. Example counts 1,
// 2: (0*1 + 1*4) / 5 = 0.8. An empty range or zero numerator gives 0.
double getSchwerpunkt(std::span<const uint32_t> liste, int von, int bis) {
    if (von < 0) von = 0;
    if (bis >= int(liste.size())) bis = int(liste.size()) - 1;
    if (bis < von) return 0;
    long double num = 0, den = 0;
    for (int i = von; i <= bis; ++i) {
        const uint32_t w = liste[i] * liste[i]; // 32-bit square, as stored counts are small
        num += (long double)i * w;
        den += w;
    }
    if (num == 0) return 0;
    return double(num / den);
}

// stdsum is the sum of squares: sample variance count (stdsum/count - av^2)/(count - 1), 0 below
// 1e-10 or for fewer than two values.
double GetStd(double av, double stdsum, int count) {
    if (count <= 1) return 0;
    const double v = count * (stdsum / count - av * av) / (count - 1);
    return v >= 1e-10 ? std::sqrt(v) : 0.0;
}

} // namespace taviron
