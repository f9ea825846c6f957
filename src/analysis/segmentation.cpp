#include "analysis/segmentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/dot_box.h"
#include "imaging/geometry.h"

namespace taviron {

namespace {

// Columns a relabel scan covers.
constexpr int RelabelFirstCol = 1;
constexpr int RelabelLastCol = 1278;

// OR the dot's ID into the run; flagged pixels count as edge, the others as area.
void labelRun(TDot& d, int x0, int x1, int y, TIntImage& R) {
    uint16_t* row = R.rowPtr(y);
    const uint16_t id = d.ID;
    int edges = 0;
    for (int i = x0; i <= x1; ++i) {
        edges += row[i] >= 0x4000 ? 1 : 0; // flagged: an edge bit is set
        row[i] = uint16_t(row[i] | id);
    }
    d.edgelen += edges;
    d.area += x1 - x0 + 1 - edges;
}

// The run joins an open dot (first step of AddLineToDot).
void addRun(TDot& d, int x0, int x1, int y, int minw, int maxw, TIntImage& R) {
    labelRun(d, x0, x1, y, R);
    if (d.area >= 1) {
        const double m =
            (double(d.area - x1 + x0) * d.MinGray + double(x1 - x0) * minw) / double(d.area);
        d.MinGray = uint8_t(roundEven(m) & 0xFF);
    } else {
        d.MinGray = uint8_t(minw & 0xFF);
    }
    d.MaxGray = uint8_t(std::max<int>(d.MaxGray, maxw) & 0xFF);
    d.Outrect.Left = std::min(d.Outrect.Left, x0);
    d.Outrect.Right = std::max(d.Outrect.Right, x1);
    d.Outrect.Bottom = std::max(d.Outrect.Bottom, y);
    if (x0 < d.ActLine.x0 || d.ActLine.x0 == 0) d.ActLine.x0 = x0;
    if (x1 > d.ActLine.x1 || d.ActLine.x1 == 0) d.ActLine.x1 = x1;
    if (x0 < 2 || y < 2 || x1 > 1277 || y > 1020) d.border = true;
    d.changed = true;
}

// Would dot d take the run x0..x1 of row y (all tests but the pixel test of the row above)?
bool takesRun(const TDot& d, int x0, int x1, int y, bool isblack) {
    return d.Outrect.Bottom >= y - 1 && d.isblack == isblack && d.LastLine.x1 >= x0 &&
           x1 >= d.LastLine.x0;
}

// May dot b (later in the chain) be merged into a dot that took the run x0..x1 of row y?
bool mergeable(const TDot& b, bool isblack, int x0, int x1, int y) {
    return !b.closed && b.Outrect.Bottom >= y - 1 && b.isblack == isblack && b.LastLine.x1 >= x0 &&
           b.LastLine.x0 <= x1;
}

// Replaces ID `from` by `to` (keeping the edge bits) from row y - 1 upwards while the row just
// scanned held such a pixel. Columns c0..c1.
void relabelUpwards(uint16_t from, uint16_t to, int y, int c0, int c1, TIntImage& R) {
    for (int r = y - 1; r > 0; --r) {
        uint16_t* row = R.rowPtr(r);
        bool found = false;
        for (int c = c0; c <= c1; ++c)
            if ((row[c] & IDMask) == from) {
                row[c] = uint16_t((row[c] & InnerEdgeBits) | to);
                found = true;
            }
        if (!found) break;
    }
}

// Adds b's counts and box to a (merge steps 1 and 2).
void absorbCounts(TDot& a, const TDot& b) {
    a.area += b.area;
    a.edgelen += b.edgelen;
    a.Slur += b.Slur;
    a.Outrect.Left = std::min(a.Outrect.Left, b.Outrect.Left);
    a.Outrect.Top = std::min(a.Outrect.Top, b.Outrect.Top);
    a.Outrect.Right = std::max(a.Outrect.Right, b.Outrect.Right);
    a.Outrect.Bottom = std::max(a.Outrect.Bottom, b.Outrect.Bottom);
    a.LastLine.x0 = std::min(a.LastLine.x0, b.LastLine.x0);
    a.LastLine.x1 = std::max(a.LastLine.x1, b.LastLine.x1);
    a.border = a.border || b.border;
}

// End-of-row bookkeeping of one open dot.
void updateDot(TDot& d, const TRect& aRect) {
    d.LastLine = d.ActLine;
    d.ActLine = TRunLine{};
    if (!d.changed) {
        const int w = d.Outrect.Right - d.Outrect.Left;
        const int h = d.Outrect.Bottom - d.Outrect.Top;
        const int m = h < w ? h : w;
        const double c = (m / 2.0) * (m / 2.0) * 3.14;
        double r = c != 0 ? d.area / c : 0.0;
        if (r > 1) r = 1 / r;
        d.radius = r * r;
        d.border = d.Outrect.Left < aRect.Left + 5 || d.Outrect.Top < aRect.Top + 5 ||
                   d.Outrect.Right > aRect.Right - 5 || d.Outrect.Bottom > aRect.Bottom - 5;
        d.closed = true;
    }
    d.changed = false;
}

// Fills a new dot from its first run (NewDot steps 2 to 6).
void initDot(TDot& d, uint16_t id, int x0, int x1, int y, TIntImage& R, bool is_black, int minw,
             int maxw) {
    d = TDot{};
    d.ID = id;
    d.isblack = is_black;
    d.changed = true;
    labelRun(d, x0, x1, y, R);
    d.MinGray = uint8_t(minw & 0xFF);
    d.MaxGray = uint8_t(maxw & 0xFF);
    d.Outrect = TRect{x0, y, x1 + 1, y};
    d.ActLine = d.LastLine = TRunLine{x0, x1};
    d.border = x0 < 2 || y < 2 || x1 > 1277 || y > 1021;
}

// Hands the next ID out, or reports that the range is used up (the counter then stays put).
bool nextID(AnalysisContext& ctx) {
    if (ctx.GDotID < MaxDotID + 1) ++ctx.GDotID;
    return ctx.GDotID <= MaxDotID;
}

// The literal chain walk: every run walks the chain, every row end walks the whole chain.
class ChainWalk {
public:
    ChainWalk(AnalysisContext& ctx, TIntImage& R) : ctx_(ctx), R_(R) {}
    void run(int x0, int x1, int y, bool isblack, int minw, int maxw) {
        head_ = InsertLine(ctx_, head_, x0, x1, y, R_, isblack, minw, maxw);
    }
    void endRow(const TRect& r) { UpdateDots(head_, r); }
    PDot head() const { return head_; }

private:
    AnalysisContext& ctx_;
    TIntImage& R_;
    PDot head_ = nullptr;
};

// The same decisions as ChainWalk without walking the chain: the candidates of a run are the IDs
// in the row above it, looked up in a table. The chain is in creation order, so the first
// candidate in the chain is the one with the smallest ID. Open dots are kept in a list of their
// own for the row-end bookkeeping.
class FastWalk {
public:
    FastWalk(AnalysisContext& ctx, TIntImage& R, bool cleanOutside)
        : ctx_(ctx), R_(R), clean_(cleanOutside), byID_(IDTableSize, nullptr),
          prevOf_(IDTableSize, nullptr) {
        open_.reserve(4096);
        cands_.reserve(64);
    }

    void run(int x0, int x1, int y, bool isblack, int minw, int maxw) {
        const uint16_t* up = R_.rowPtr(y - 1);
        PDot best = nullptr;
        uint16_t last = 0;
        for (int c = x0; c <= x1; ++c) {
            const uint16_t k = up[c] & IDMask;
            if (k == last) continue;
            last = k;
            PDot d = byID_[k];
            if (!d || (best && d->ID >= best->ID)) continue;
            if (takesRun(*d, x0, x1, y, isblack)) best = d;
        }
        if (best)
            addLine(*best, x0, x1, y, minw, maxw);
        else
            newDot(x0, x1, y, isblack, minw, maxw);
    }

    void endRow(const TRect& r) {
        size_t keep = 0;
        for (PDot d : open_) {
            if (byID_[d->ID] != d) continue; // merged away
            updateDot(*d, r);
            if (!d->closed) open_[keep++] = d;
        }
        open_.resize(keep);
    }

    PDot head() const { return head_; }

private:
    void newDot(int x0, int x1, int y, bool isblack, int minw, int maxw) {
        if (!nextID(ctx_)) return;
        PDot d = ctx_.Store.newDot();
        initDot(*d, ctx_.GDotID, x0, x1, y, R_, isblack, minw, maxw);
        byID_[d->ID] = d;
        prevOf_[d->ID] = tail_;
        if (tail_)
            tail_->next = d;
        else
            head_ = d;
        tail_ = d;
        open_.push_back(d);
    }

    void addLine(TDot& a, int x0, int x1, int y, int minw, int maxw) {
        if (!a.closed) addRun(a, x0, x1, y, minw, maxw, R_);
        // Later dots the run touches, in chain (= ID) order.
        const uint16_t* up = R_.rowPtr(y - 1);
        cands_.clear();
        uint16_t last = 0;
        for (int c = x0; c <= x1; ++c) {
            const uint16_t k = up[c] & IDMask;
            if (k == last) continue;
            last = k;
            PDot b = byID_[k];
            if (b && b->ID > a.ID && std::find(cands_.begin(), cands_.end(), b) == cands_.end())
                cands_.push_back(b);
        }
        if (cands_.size() > 1)
            std::sort(cands_.begin(), cands_.end(), [](PDot p, PDot q) { return p->ID < q->ID; });
        for (PDot b : cands_) {
            if (!mergeable(*b, a.isblack, x0, x1, y)) continue;
            absorbCounts(a, *b);
            if (clean_)
                relabelUpwards(b->ID, a.ID, y, std::max(RelabelFirstCol, b->Outrect.Left),
                               std::min(RelabelLastCol, b->Outrect.Right), R_);
            else
                relabelUpwards(b->ID, a.ID, y, RelabelFirstCol, RelabelLastCol, R_);
            unlink(b);
        }
    }

    void unlink(PDot b) {
        PDot p = prevOf_[b->ID]; // never null: b follows the dot that absorbs it
        p->next = b->next;
        if (b->next)
            prevOf_[b->next->ID] = p;
        else
            tail_ = p;
        FreeSDotList(ctx_.Store, b->InnerDots);
        b->InnerDots = nullptr;
        b->next = nullptr;
        byID_[b->ID] = nullptr;
    }

    AnalysisContext& ctx_;
    TIntImage& R_;
    bool clean_;
    std::vector<PDot> byID_;   // live dot of each ID
    std::vector<PDot> prevOf_; // chain predecessor of each live dot
    std::vector<PDot> open_;   // dots not yet closed, in creation order
    std::vector<PDot> cands_;
    PDot head_ = nullptr;
    PDot tail_ = nullptr;
};

// True when no label word that segmentation may read or relabel, outside the window it
// rewrites, holds anything. Then every ID's pixels lie inside its dot's box.
bool labelsCleanOutside(const TIntImage& R, int wx0, int wx1, int wy0, int wy1) {
    for (int y = 1; y < TIntImage::Rows - 1; ++y) {
        const uint16_t* row = R.rowPtr(y);
        const bool inRows = y >= wy0 && y <= wy1;
        for (int x = RelabelFirstCol; x <= RelabelLastCol; ++x) {
            if (inRows && x == wx0 && wx1 >= wx0) {
                x = wx1;
                continue;
            }
            if (row[x]) return false;
        }
    }
    return true;
}

// One pass over the rows with a 3 x 3 window; Walk attaches the runs to the chain.
//
// Each row is done in two sweeps. The first classifies every pixel and writes its edge bits
// and the overlay; the second cuts the row into runs and hands them to the walk. Attaching a
// run reads only the row above and writes only its own pixels and rows above, so the split
// gives the same result as handling each run the moment it ends.
template <typename Walk>
void segmentRows(Walk& walk, const Plane& FromBit, Plane& NewBit, TIntImage& R, const TIntImage& th,
                 int f, const TRect& rc, int W) {
    const int x0 = rc.Left + 1;
    const int x1 = rc.Right - 2;
    if (x1 < x0 || rc.Bottom - 2 < rc.Top + 1) return; // no pixel has a full 3 x 3 window
    const int n = rc.Right - rc.Left + 1;              // columns Left..Right
    // Channel f of the three rows, the column-wise minimum and maximum over them, and per pixel
    // of the row: dark or not, and the horizontal grey step that counts to the run statistics.
    std::vector<uint8_t> rows(3 * size_t(n));
    std::vector<uint8_t> cmin(n), cmax(n), darkv(n), stepv(n);
    struct RowRun {
        int x0, x1;
        bool dark;
        int minw, maxw;
    };
    std::vector<RowRun> runs(size_t(n) + 1); // a row has at most one run per pixel
    auto extract = [&](int y, uint8_t* dst) {
        const uint8_t* s = FromBit.row(y) + 3 * rc.Left + f;
        for (int i = 0; i < n; ++i)
            dst[i] = s[3 * i];
    };
    uint8_t* rowA = rows.data();
    uint8_t* rowB = rows.data() + n;
    uint8_t* rowC = rows.data() + 2 * size_t(n);
    extract(rc.Top, rowA);
    extract(rc.Top + 1, rowB);

    for (int y = rc.Top + 1; y <= rc.Bottom - 2; ++y) {
        extract(y + 1, rowC);
        for (int i = 0; i < n; ++i) {
            cmin[i] = std::min(std::min(rowA[i], rowB[i]), rowC[i]);
            cmax[i] = std::max(std::max(rowA[i], rowB[i]), rowC[i]);
        }
        // Arrays indexed by x.
        const uint8_t* g = rowB - rc.Left;
        const uint8_t* mn = cmin.data() - rc.Left;
        const uint8_t* mx = cmax.data() - rc.Left;
        uint8_t* dark = darkv.data() - rc.Left;
        uint8_t* step = stepv.data() - rc.Left;
        uint16_t* lab = R.rowPtr(y);
        const uint16_t* thr = th.rowPtr(y);

        // Sweep 1: edge bits against this pixel's threshold over the 3 x 3 window.
        for (int x = x0; x <= x1; ++x) {
            const int t = thr[x];
            const int gv = g[x];
            const int nmin = std::min(std::min(mn[x - 1], mn[x]), mn[x + 1]);
            const int nmax = std::max(std::max(mx[x - 1], mx[x]), mx[x + 1]);
            const bool isDark = gv < t;
            dark[x] = isDark;
            const uint16_t de = (isDark && nmax >= t) ? DarkEdgeBit : 0;
            const uint16_t le = (!isDark && nmin < t) ? LightEdgeBit : 0;
            lab[x] = uint16_t(de | le);
        }
        // Grey step between unflagged neighbours (the word left of the first pixel is read as
        // it stands).
        for (int x = x0; x <= x1; ++x) {
            const int d = int(g[x]) - int(g[x - 1]);
            step[x] = (lab[x] | lab[x - 1]) == 0 ? uint8_t(d < 0 ? -d : d) : 0;
        }
        // Overlay: red dark edges, yellow light edges, the source elsewhere.
        uint8_t* out = NewBit.row(y);
        std::copy_n(FromBit.row(y) + 3 * x0, 3 * size_t(x1 - x0 + 1), out + 3 * x0);
        for (int x = x0; x <= x1; ++x) {
            if (!lab[x]) continue;
            uint8_t* o = out + 3 * x;
            o[0] = 0;
            o[1] = lab[x] == LightEdgeBit ? 255 : 0;
            o[2] = 255;
        }

        // Sweep 2: runs. A pixel's step counts to the run open when it is reached, so the step
        // of the pixel that ends a run still goes to that run. The sums restart only when a run
        // is closed, so the first pixel's step counts to the row's first run. The row is cut
        // first and the runs handed to the walk afterwards: cutting reads only dark and step.
        size_t nr = 0;
        int xs = x0;
        bool runDark = dark[x0];
        int sum = 10 * step[x0], smax = step[x0];
        for (int x = x0 + 1; x <= x1; ++x) {
            sum += 10 * step[x];
            smax = std::max<int>(smax, step[x]);
            if (bool(dark[x]) != runDark) {
                runs[nr++] = RowRun{xs, x - 1, runDark, sum / (x - xs), smax};
                sum = 0;
                smax = 0;
                xs = x;
                runDark = dark[x];
            }
        }
        // The run still open ends one column before the bitmap's last.
        runs[nr++] = RowRun{xs, W - 2, runDark, sum / (W - xs), smax};
        for (size_t i = 0; i < nr; ++i)
            walk.run(runs[i].x0, runs[i].x1, y, runs[i].dark, runs[i].minw, runs[i].maxw);
        walk.endRow(rc);
        std::swap(rowA, rowB);
        std::swap(rowB, rowC);
    }
}

// Clips the rectangle (inclusive corners) to the bitmaps and the label plane. Returns the width
// of the bitmap used for the last run of a row.
int clipArea(const Plane& FromBit, const Plane& NewBit, TRect& rc) {
    const int W = std::min({FromBit.width(), NewBit.width(), int(ImWidth)});
    const int H = std::min({FromBit.height(), NewBit.height(), int(ImHeight)});
    rc.Left = std::max(rc.Left, 0);
    rc.Top = std::max(rc.Top, 0);
    rc.Right = std::min(rc.Right, W - 1);
    rc.Bottom = std::min(rc.Bottom, H - 1);
    return W;
}

template <typename Walk, typename... Extra>
PDot segment(AnalysisContext& ctx, const Plane& FromBit, Plane& NewBit, TIntImage& ResImage,
             const TIntImage& th, int f, TRect aRect, Extra... extra) {
    ctx.GDotID = 1;
    f = std::clamp(f, 0, 2);
    const int W = clipArea(FromBit, NewBit, aRect);
    Walk walk(ctx, ResImage, extra(aRect)...);
    if (W > 0) segmentRows(walk, FromBit, NewBit, ResImage, th, f, aRect, W);
    return walk.head();
}

template <typename Lookup> void removeSmallObject(Lookup getDot, TDot& a, TIntImage& R) {
    const uint16_t id = a.ID & IDMask;
    const TRect& o = a.Outrect;
    // Surrounding ID: the first other ID next to a flagged pixel of the dot.
    uint16_t sid = 0;
    const DotBox b = ClipDotBox(o, TIntImage::Cols - 1, TIntImage::Rows - 1);
    for (int y = b.y0; y <= b.y1 && sid == 0; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            const uint16_t w = R.at(x, y);
            if ((w & IDMask) != id || !IsFlagged(w)) continue;
            uint16_t n = id;
            if (x > 2 && (R.at(x - 1, y) & IDMask) != id)
                n = R.at(x - 1, y) & IDMask;
            else if (y > 2 && (R.at(x, y - 1) & IDMask) != id)
                n = R.at(x, y - 1) & IDMask;
            else if (x < 1278 && (R.at(x + 1, y) & IDMask) != id)
                n = R.at(x + 1, y) & IDMask;
            else if (y < 1278 && y + 1 < TIntImage::Rows && (R.at(x, y + 1) & IDMask) != id)
                n = R.at(x, y + 1) & IDMask;
            if (n != id && n != 0) {
                sid = n;
                break;
            }
        }
    }
    if (sid == 0) return;
    PDot s = getDot(sid);
    int area = 0, edgelen = 0;
    // Rows stop one short of the plane's last so the 3 x 3 window stays inside.
    const int cx0 = std::max(o.Left - 1, 1), cx1 = std::min(o.Right + 1, RelabelLastCol);
    const int cy0 = std::max(o.Top - 1, 1), cy1 = std::min(o.Bottom + 1, TIntImage::Rows - 2);
    auto closedIn = [&](int x, int y) {
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                const uint16_t k = R.at(x + j, y + i) & IDMask;
                if (k != sid && k != id) return false;
            }
        return true;
    };
    for (int y = cy0; y <= cy1; ++y) {
        for (int x = cx0; x <= cx1; ++x) {
            uint16_t& w = R.at(x, y);
            if (!IsFlagged(w)) {
                if ((w & IDMask) == id) {
                    w = sid;
                    ++area;
                }
                continue;
            }
            const uint16_t k = w & IDMask;
            if (k == id) {
                w = closedIn(x, y) ? sid : uint16_t(sid | InnerEdgeBits);
                ++edgelen;
            } else if (k == sid && closedIn(x, y)) {
                w = sid;
                ++area;
                --edgelen;
            }
        }
    }
    if (s) {
        s->area += area;
        s->edgelen += edgelen;
    }
}

// Walks the chain in order; a dot that fails `keep` is handed to its surroundings at once and
// unlinked when the walk is done, so the whole chain stays walkable meanwhile.
template <typename Keep>
PDot removeObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& R, Keep keep) {
    const std::vector<PDot> byID = DotsByID(GDots);
    auto getDot = [&](uint16_t id) { return byID[id]; };
    std::vector<PDot> kept, removed;
    for (PDot d = root; d; d = d->next) {
        if (keep(*d)) {
            kept.push_back(d);
        } else {
            removeSmallObject(getDot, *d, R);
            removed.push_back(d);
        }
    }
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
    for (PDot d : removed) {
        FreeSDotList(ctx.Store, d->InnerDots);
        d->InnerDots = nullptr;
        d->next = nullptr;
    }
    return kept.empty() ? nullptr : kept.front();
}

bool fewEdges(const TDot& d) {
    return double(d.edgelen) / double(d.area) <= 5.0;
}

} // namespace

PDot GetDots(AnalysisContext& ctx, const Plane& FromBit, Plane& NewBit, TIntImage& ResImage,
             const TIntImage& th, int f, TRect aRect) {
    auto clean = [&ResImage](const TRect& rc) {
        return labelsCleanOutside(ResImage, rc.Left + 1, rc.Right - 2, rc.Top + 1, rc.Bottom - 2);
    };
    return segment<FastWalk>(ctx, FromBit, NewBit, ResImage, th, f, aRect, clean);
}

PDot GetDotsByChainWalk(AnalysisContext& ctx, const Plane& FromBit, Plane& NewBit,
                        TIntImage& ResImage, const TIntImage& th, int f, TRect aRect) {
    return segment<ChainWalk>(ctx, FromBit, NewBit, ResImage, th, f, aRect);
}

PDot InsertLine(AnalysisContext& ctx, PDot root, int x0, int x1, int y, TIntImage& ResImage,
                bool isblack, int minw, int maxw) {
    PDot* link = &root;
    for (PDot d = root; d; d = d->next) {
        if (takesRun(*d, x0, x1, y, isblack) && PixInRange(d->ID, x0, x1, y - 1, ResImage)) {
            AddLineToDot(ctx, d, x0, x1, y, minw, maxw, ResImage);
            return root;
        }
        link = &d->next;
    }
    *link = NewDot(ctx, x0, x1, y, ResImage, isblack, minw, maxw);
    return root;
}

PDot NewDot(AnalysisContext& ctx, int x0, int x1, int y, TIntImage& ResImage, bool is_black,
            int minw, int maxw) {
    if (!nextID(ctx)) return nullptr;
    PDot d = ctx.Store.newDot();
    initDot(*d, ctx.GDotID, x0, x1, y, ResImage, is_black, minw, maxw);
    return d;
}

void AddLineToDot(AnalysisContext& ctx, PDot adot, int x0, int x1, int y, int minw, int maxw,
                  TIntImage& ResImage) {
    if (!adot) return;
    if (!adot->closed) addRun(*adot, x0, x1, y, minw, maxw, ResImage);
    PDot prev = adot;
    for (PDot b = adot->next; b;) {
        if (mergeable(*b, adot->isblack, x0, x1, y) && PixInRange(b->ID, x0, x1, y - 1, ResImage)) {
            absorbCounts(*adot, *b);
            relabelUpwards(b->ID & IDMask, adot->ID, y, RelabelFirstCol, RelabelLastCol, ResImage);
            prev->next = b->next;
            FreeSDotList(ctx.Store, b->InnerDots);
            b->InnerDots = nullptr;
            b->next = nullptr;
            b = prev->next;
        } else {
            prev = b;
            b = b->next;
        }
    }
}

bool PixInRange(uint16_t ID, int x0, int x1, int y, const TIntImage& ResImage) {
    if (y < 0 || y >= TIntImage::Rows) return false;
    const uint16_t* row = ResImage.rowPtr(y);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, TIntImage::Cols - 1);
    for (int x = x0; x <= x1; ++x)
        if ((row[x] & IDMask) == ID) return true;
    return false;
}

void UpdateDots(PDot root, const TRect& aRect) {
    for (PDot d = root; d; d = d->next)
        if (!d->closed) updateDot(*d, aRect);
}

void RemoveSmallObject(PDot GDots, PDot aDot, TIntImage& ResImage) {
    if (!aDot) return;
    removeSmallObject([GDots](uint16_t id) { return GetDot(GDots, id); }, *aDot, ResImage);
}

PDot RemoveSmallObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& ResImage,
                        int Size) {
    return removeObjects(ctx, GDots, root, ResImage, [Size](const TDot& d) {
        return d.edgelen + d.area >= Size && d.area >= 3 && fewEdges(d) && !d.border;
    });
}

PDot RemoveLargeObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& ResImage,
                        bool isBlack, int small, int large) {
    return removeObjects(ctx, GDots, root, ResImage, [=](const TDot& d) {
        return d.edgelen + d.area <= large && d.area >= small && d.isblack != isBlack && !d.border;
    });
}

PDot RemoveSmallBigObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& ResImage,
                           int bsmall, int bbig, int wsmall, int wbig) {
    return removeObjects(ctx, GDots, root, ResImage, [=](const TDot& d) {
        const bool sized =
            d.isblack ? (bsmall <= d.area && d.area <= bbig) : (wsmall <= d.area && d.area <= wbig);
        return sized && d.area >= 3 && fewEdges(d) && !d.border;
    });
}

void ClearResult(AnalysisContext& ctx) {
    static_cast<ClassResults&>(ctx) = ClassResults{};
    Freedots(ctx.Store, ctx.GDotList);
    ctx.GDotList = nullptr;
    ctx.Store.clear();
    ctx.GDot = nullptr;
    ctx.MaxDot = nullptr;
    for (int y = 0; y < ImHeight; ++y)
        std::fill_n(ctx.GResult.rowPtr(y), ImWidth, uint16_t(0));
    ctx.ResAvail = false;
    ++ctx.ResultGeneration;
}

} // namespace taviron
