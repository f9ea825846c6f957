// The relabelling of a cell polygon against its first plain version, kept here as the reference:
// the point-by-point convexity test over the whole box around the cell. Label planes and dots
// must come out the same on random pictures for many cell sizes, angles and positions, near the
// borders too.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>

#include "analysis/analysis_context.h"
#include "analysis/grid.h"
#include "imaging/geometry.h"

namespace taviron {
namespace reference {

constexpr double DegToRad = std::numbers::pi / 180.0;
// Rounds halves to even through roundEven, which every coordinate below uses.
int iround(double v) {
    return int(roundEven(v));
}

// Corners lie at distance size from the centre, at angle + 45, 135, 225 and 315 degrees, so size
// is the half-diagonal: size 10 at angle 0 puts the corners about 7 pixels off each axis.
std::array<TPoint, 4> cellCorners(double cxp, double cyp, double size, double angle) {
    std::array<TPoint, 4> p;
    for (int k = 0; k < 4; ++k) {
        const double th = (angle + 45.0 + 90.0 * k) * DegToRad;
        p[size_t(k)] = {iround(cxp + size * std::cos(th)), iround(cyp + size * std::sin(th))};
    }
    return p;
}

// A point is inside when the edge cross products never take both signs, so points on an edge count
// as inside.
bool insideConvex(const std::array<TPoint, 4>& p, int x, int y) {
    bool pos = false, neg = false;
    for (size_t k = 0; k < 4; ++k) {
        const TPoint& a = p[k];
        const TPoint& b = p[(k + 1) % 4];
        const int64_t cr = int64_t(b.X - a.X) * (y - a.Y) - int64_t(b.Y - a.Y) * (x - a.X);
        if (cr > 0) pos = true;
        if (cr < 0) neg = true;
    }
    return !(pos && neg);
}

// Returns false when the dot's box centre, shifted right by xdx, lies outside the frame that
// starts 1.5 × size + 1 from the top-left and is W − 4 × size − 3 wide, or when the next ID would
// pass IDMask.
bool GetDotInCellPolygon(AnalysisContext& ctx, const Plane& FromBit, TDot& aDot, double size,
                         double angle, int xdx, int f, TIntImage& ResImage,
                         const TIntImage& ThImg) {
    const int left = iround(1.5 * size + 1), top = left;
    const int width = iround(FromBit.width() - 4 * size) - 3;
    const int height = iround(FromBit.height() - 4 * size) - 3;
    const TPoint m{(aDot.Outrect.Left + aDot.Outrect.Right) / 2 + xdx,
                   (aDot.Outrect.Top + aDot.Outrect.Bottom) / 2};
    if (m.X < left || m.X >= left + width || m.Y < top || m.Y >= top + height) return false;
    if (int(ctx.GDotID) + 1 > int(IDMask)) return false;
    // Channel numbers outside 0..2 fall back to 0.
    if (f < 0 || f > 2) f = 0;
    const std::array<TPoint, 4> poly = cellCorners(m.X, m.Y, size, angle);
    ++ctx.GDotID;
    aDot.ID = ctx.GDotID;
    // Outrect is not reset, so the new box extends the dot's old one.
    aDot.area = aDot.edgelen = aDot.Slur = aDot.fsize = aDot.fedge = 0;
    aDot.iarea = aDot.iedge = 0;
    aDot.radius = 0;
    aDot.swp = m;
    const int W = FromBit.width(), H = FromBit.height();
    const int y0 = iround(m.Y - 1.5 * size), y1 = iround(m.Y + 1.5 * size);
    const int x0 = iround(m.X - 1.5 * size), x1 = iround(m.X + 1.5 * size);
    // Scans the square of half-width 1.5 × size around the centre, skipping the outermost plane
    // rows and columns, so the 3×3 neighbourhood stays inside, and skipping pixels beyond
    // TIntImage.
    for (int y = y0; y <= y1; ++y) {
        if (y < 1 || y > H - 2 || y >= TIntImage::Rows) continue;
        for (int x = x0; x <= x1; ++x) {
            if (x < 1 || x > W - 2 || x >= TIntImage::Cols) continue;
            if (!insideConvex(poly, x, y)) continue;
            uint16_t& w = ResImage.at(x, y);
            // Every pixel in the polygon is cleared first, so a dark pixel without light
            // neighbours ends as 0.
            w = 0;
            const int t = ThImg.at(x, y);
            const int g = FromBit.at(x, y, f);
            bool anyDark = false, anyLight = false;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) {
                    if (FromBit.at(x + j, y + i, f) < t)
                        anyDark = true;
                    else
                        anyLight = true;
                }
            // Dark pixels only mark a dark edge and stay out of the dot; light pixels join it as
            // edge when any neighbour is dark, else as area.
            if (g < t) {
                if (anyLight) w = DarkEdgeBit;
                continue;
            }
            if (anyDark) w = LightEdgeBit;
            if (IsFlagged(w))
                ++aDot.edgelen;
            else
                ++aDot.area;
            // The pixel keeps its edge bit and takes the dot's ID beside it.
            w |= aDot.ID;
            aDot.Outrect.Left = std::min(aDot.Outrect.Left, x);
            aDot.Outrect.Right = std::max(aDot.Outrect.Right, x);
            aDot.Outrect.Top = std::min(aDot.Outrect.Top, y);
            aDot.Outrect.Bottom = std::max(aDot.Outrect.Bottom, y);
        }
    }
    aDot.fsize = aDot.area + aDot.edgelen;
    aDot.fedge = aDot.edgelen;
    return true;
}

} // namespace reference

namespace {

bool sameDot(const TDot& a, const TDot& b) {
    return a.ID == b.ID && a.area == b.area && a.edgelen == b.edgelen && a.fsize == b.fsize &&
           a.fedge == b.fedge && a.swp == b.swp && a.Outrect.Left == b.Outrect.Left &&
           a.Outrect.Right == b.Outrect.Right && a.Outrect.Top == b.Outrect.Top &&
           a.Outrect.Bottom == b.Outrect.Bottom && a.radius == b.radius;
}

TEST(Grid_CellPolygonReference, labelsAndDotsAsThePointByPointTest) {
    for (const auto& [w, h] : {std::pair{ImWidth, ImHeight}, {333, 211}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Seeded by width, so each picture size gets a repeatable random picture.
        std::mt19937 rng(w);
        Plane src(w, h);
        for (size_t i = 0; i < src.byteSize(); ++i)
            src.data()[i] = uint8_t(rng() % 256);
        auto got = std::make_unique<AnalysisContext>();
        auto want = std::make_unique<AnalysisContext>();
        for (int y = 0; y < TIntImage::Rows; ++y)
            for (int x = 0; x < TIntImage::Cols; ++x) {
                // Thresholds 96..159 split the random greys roughly in half, and about a third of
                // the label pixels start with random old values.
                const uint16_t t = uint16_t(96 + rng() % 64);
                got->ThImage.at(x, y) = want->ThImage.at(x, y) = t;
                got->GResult.at(x, y) = want->GResult.at(x, y) =
                    uint16_t(rng() % 3 == 0 ? rng() : 0);
            }
        std::uniform_real_distribution<double> sizeOf(0.0, 40.0), angleOf(-200.0, 400.0);
        int taken = 0;
        for (int k = 0; k < 1500; ++k) {
            TDot d;
            d.ID = 3;
            // Centres range 20 pixels beyond every side, so the frame check rejects some cells.
            const int cx = int(rng() % uint32_t(w + 40)) - 20,
                      cy = int(rng() % uint32_t(h + 40)) - 20;
            d.Outrect = {cx - int(rng() % 5), cy - int(rng() % 5), cx + int(rng() % 5),
                         cy + int(rng() % 5)};
            d.area = 17;
            // Every seventh cell takes size 0, 0.5, 1, 1.5 or 2, and every fifth a multiple of 45
            // degrees, covering tiny cells and rounding ties.
            const double size = k % 7 == 0 ? double(k % 5) * 0.5 : sizeOf(rng);
            const double angle = k % 5 == 0 ? 45.0 * (k % 9) : angleOf(rng);
            const int xdx = k % 3 == 0 ? int(rng() % 41) - 20 : 0;
            const int f = int(k % 5) - 1; // -1 and 3 fall back to channel 0
            // Both contexts start each cell from the same ID, so their IDs must advance alike.
            got->GDotID = want->GDotID = uint16_t(200 + k);
            TDot dg = d, dw = d;
            const bool rg =
                GetDotInCellPolygon(*got, src, dg, size, angle, xdx, f, got->GResult, got->ThImage);
            const bool rw = reference::GetDotInCellPolygon(*want, src, dw, size, angle, xdx, f,
                                                           want->GResult, want->ThImage);
            ASSERT_EQ(rg, rw) << "cell " << k;
            ASSERT_TRUE(sameDot(dg, dw)) << "cell " << k << " size " << size << " angle " << angle;
            ASSERT_EQ(got->GDotID, want->GDotID);
            taken += rg;
        }
        // After all cells, the two label planes must match byte for byte.
        EXPECT_EQ(std::memcmp(got->GResult.data(), want->GResult.data(),
                              sizeof(uint16_t) * TIntImage::Cols * TIntImage::Rows),
                  0);
        // More than 500 of the 1500 cells must be accepted, so the comparison rests mostly on
        // relabelled cells.
        EXPECT_GT(taken, 500);
    }
}

} // namespace
} // namespace taviron
