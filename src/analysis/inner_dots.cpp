/*
 * Finds, for each dot of the label plane, the other dots that lie inside it, and stores them as
 * the dot's InnerDots list. Both searches walk the flagged pixels in the dot's clipped box and
 * gather one candidate per foreign ID. A candidate stays inner only while every 2 x 2 block ending
 * at one of its pixels holds accepted IDs, and its box must lie inside the outer box. The direct
 * search checks the box last and appends to the existing list. The recursive search checks the box
 * first and rebuilds the list, searching each candidate before it. Recursion depth is tracked in
 * per-level ID tables.
 */
#include "analysis/inner_dots.h"

#include <vector>

#include "analysis/dot_box.h"

namespace taviron {

namespace {

// Label word at (x, y); pixels outside the plane carry no dot.
uint16_t idAt(const TIntImage& R, int x, int y) {
    // Returning 0 off the plane lets blocks at the border count as holding ID 0, which passes only
    // when an accepted ID is 0.
    if (x < 0 || y < 0 || x >= TIntImage::Cols || y >= TIntImage::Rows) return 0;
    return R.at(x, y) & IDMask;
}

// The box of a dot clipped to the label plane.
DotBox scanBox(const TRect& o) {
    return ClipDotBox(o, TIntImage::Cols - 1, TIntImage::Rows - 1);
}

// The corners are tested against a half-open box, so c must end strictly before a's right and
// bottom edge. With a = (10, 10, 20, 20), c = (12, 12, 19, 19) is inside, but c with Right 20 is
// not.
bool insideRect(const TRect& c, const TRect& a) {
    auto in = [&a](int x, int y) {
        return a.Left <= x && x < a.Right && a.Top <= y && y < a.Bottom;
    };
    return in(c.Left, c.Top) && in(c.Right, c.Bottom);
}

// The 2 x 2 block ending at (x, y) carries only the accepted IDs.
template <typename Accept> bool blockOnly(const TIntImage& R, int x, int y, Accept accept) {
    // For (5, 7) the block is (4, 6), (5, 6), (4, 7) and (5, 7).
    return accept(idAt(R, x - 1, y - 1)) && accept(idAt(R, x, y - 1)) &&
           accept(idAt(R, x - 1, y)) && accept(idAt(R, x, y));
}

// Scratch tables indexed by ID, reset entry by entry after each use so they are allocated once.
struct DirectScratch {
    // Maps an ID to its node in the current search's candidate chain; every entry set is cleared
    // before the search returns.
    std::vector<PDotID> nodeOf = std::vector<PDotID>(IDTableSize, nullptr);
    // Marks IDs already in the outer dot's InnerDots, so a candidate is never appended twice.
    std::vector<uint8_t> listed = std::vector<uint8_t>(IDTableSize, 0);
};

// Direct search of one dot with ID tables instead of list and chain walks (same order, same
// result as AddIDToList and AddInnerPoint).
void directSearch(AnalysisContext& ctx, const std::vector<PDot>& byID, TDot& a, const TIntImage& R,
                  DirectScratch& s) {
    // The candidate chain keeps first-seen order, so InnerDots grows in scan order like the
    // list-walking AddIDToList path.
    DotStorage& st = ctx.Store;
    PDotID head = nullptr, tail = nullptr;
    const DotBox b = scanBox(a.Outrect);
    for (int y = b.y0; y <= b.y1; ++y) {
        const uint16_t* row = R.rowPtr(y);
        for (int x = b.x0; x <= b.x1; ++x) {
            const uint16_t w = row[x];
            if (!IsFlagged(w)) continue;
            const uint16_t i = w & IDMask;
            if (i == a.ID) continue;
            PDotID n = s.nodeOf[i];
            // A new candidate starts as inner; AddToDotID can only clear that, so one foreign
            // pixel in any block drops it for good.
            if (!n) {
                n = st.dotIDs.make();
                n->ID = i;
                n->isInner = true;
                (tail ? tail->next : head) = n;
                tail = n;
                s.nodeOf[i] = n;
            }
            AddToDotID(n, a.ID, i, x, y, R);
        }
    }
    // Entries already in the list (an earlier search) are not added twice.
    PSDotList last = nullptr;
    // Both old and newly appended entries set listed flags; the loop after the append clears all
    // of them.
    for (PSDotList e = a.InnerDots; e; e = e->next) {
        if (e->aDot && e->aDot->ID <= IDMask) s.listed[e->aDot->ID] = 1;
        last = e;
    }
    // nodeOf is cleared for every node, including rejected ones, so the next search starts from an
    // all-null table.
    for (PDotID n = head; n; n = n->next) {
        s.nodeOf[n->ID] = nullptr;
        if (!n->isInner || s.listed[n->ID]) continue;
        PDot c = byID[n->ID];
        if (!c || !insideRect(c->Outrect, a.Outrect)) continue;
        PSDotList e = NewSDotList(st, c, nullptr);
        e->isInner = true;
        (last ? last->next : a.InnerDots) = e;
        last = e;
        s.listed[n->ID] = 1;
    }
    for (PSDotList e = a.InnerDots; e; e = e->next)
        if (e->aDot && e->aDot->ID <= IDMask) s.listed[e->aDot->ID] = 0;
    // Gives the candidate chain back to storage; only the SDotList entries built from it are kept.
    FreeDotIDList(st, head);
}

// Recursive search: one ID table of entries per nesting level.
class RecursiveSearch {
public:
    RecursiveSearch(AnalysisContext& ctx, const std::vector<PDot>& byID, const TIntImage& R)
        : ctx_(ctx), byID_(byID), R_(R) {}

    void search(TDot& a) {
        FreeSDotList(ctx_.Store, a.InnerDots);
        a.InnerDots = nullptr;
        // Set before scanning, so a dot reached again through nesting is not searched a second
        // time.
        a.IDSearch = true;
        // A nested call needs its own table: it would otherwise overwrite the caller's entries for
        // the same IDs while the caller is still scanning.
        if (levels_.size() <= depth_) levels_.emplace_back(IDTableSize, nullptr);
        const size_t level = depth_++;
        PSDotList tail = nullptr;
        const DotBox b = scanBox(a.Outrect);
        for (int y = b.y0; y <= b.y1; ++y) {
            for (int x = b.x0; x <= b.x1; ++x) {
                const uint16_t w = R_.at(x, y);
                if (!IsFlagged(w)) continue;
                const uint16_t i = w & IDMask;
                if (i == a.ID) continue;
                PDot c = byID_[i];
                // The box test comes before the neighbourhood test here, so pixels of dots that do
                // not fit are never examined.
                if (!c || !insideRect(c->Outrect, a.Outrect)) continue;
                // The candidate is searched first because AddToDotIDRec accepts the candidate's
                // own inner dots, and that list must be complete before use.
                if (!c->IDSearch) search(*c);
                PSDotList e = levels_[level][i];
                if (!e) {
                    e = NewSDotList(ctx_.Store, c, nullptr);
                    e->isInner = true;
                    (tail ? tail->next : a.InnerDots) = e;
                    tail = e;
                    levels_[level][i] = e;
                }
                AddToDotIDRec(e, a.ID, i, x, y, R_);
            }
        }
        // The table is reset from the list before RemoveNonID frees entries; reversing the order
        // would leave pointers to released entries in the table.
        for (PSDotList e = a.InnerDots; e; e = e->next)
            levels_[level][e->aDot->ID] = nullptr;
        a.InnerDots = RemoveNonID(ctx_.Store, a.InnerDots);
        --depth_;
    }

private:
    AnalysisContext& ctx_;
    const std::vector<PDot>& byID_;
    const TIntImage& R_;
    std::vector<std::vector<PSDotList>> levels_;
    size_t depth_ = 0;
};

} // namespace

bool DotInsideDot(const TDot& c, const TDot& a) {
    return insideRect(c.Outrect, a.Outrect);
}

// One ID table and one scratch set serve the whole chain; dots already marked IDSearch are passed
// over.
void GetAllInnerDots(AnalysisContext& ctx, PDot GDots, const TIntImage& ResImage) {
    const std::vector<PDot> byID = DotsByID(GDots);
    DirectScratch scratch;
    for (PDot d = GDots; d; d = d->next)
        if (!d->IDSearch) directSearch(ctx, byID, *d, ResImage, scratch);
}

void GetInnerDots(AnalysisContext& ctx, PDot GDots, PDot aDot, const TIntImage& ResImage) {
    if (!aDot) return;
    const std::vector<PDot> byID = DotsByID(GDots);
    DirectScratch scratch;
    directSearch(ctx, byID, *aDot, ResImage, scratch);
}

PDotID AddIDToList(AnalysisContext& ctx, PDot /*GDots*/, PDotID IDList, uint16_t oID, uint16_t iID,
                   int x, int y, const TIntImage& ResImage) {
    // link ends on the next field of the last node, so a missing ID is appended at the tail and
    // the head changes only for an empty list.
    PDotID* link = &IDList;
    PDotID n = IDList;
    for (; n; n = n->next) {
        if (n->ID == iID) break;
        link = &n->next;
    }
    if (!n) {
        n = ctx.Store.dotIDs.make();
        n->ID = iID;
        n->isInner = true;
        *link = n;
    }
    AddToDotID(n, oID, iID, x, y, ResImage);
    return IDList;
}

void AddToDotID(PDotID IDList, uint16_t oID, uint16_t iID, int x, int y,
                const TIntImage& ResImage) {
    // A null node, or one already rejected, is left as it is.
    if (!IDList || !IDList->isInner) return;
    IDList->isInner = blockOnly(ResImage, x, y, [&](uint16_t k) { return k == oID || k == iID; });
}

PSDotList AddInnerPoint(AnalysisContext& ctx, PSDotList InnerDotList, PDot AllDots, PDotID aInner,
                        const TRect& arect) {
    if (!aInner) return InnerDotList;
    PSDotList* link = &InnerDotList;
    for (PSDotList e = InnerDotList; e; e = e->next) {
        // Duplicates are matched by dot ID, so a present dot keeps its original entry.
        if (e->aDot && e->aDot->ID == aInner->ID) return InnerDotList;
        link = &e->next;
    }
    PDot c = GetDot(AllDots, aInner->ID);
    if (c && insideRect(c->Outrect, arect)) {
        *link = NewSDotList(ctx.Store, c, nullptr);
        (*link)->isInner = true;
    }
    return InnerDotList;
}

void GetAllInnerDotsRec(AnalysisContext& ctx, PDot GDots, const TIntImage& ResImage) {
    const std::vector<PDot> byID = DotsByID(GDots);
    RecursiveSearch rs(ctx, byID, ResImage);
    // Dots found while searching an earlier chain dot already carry IDSearch, so the loop does not
    // search them again.
    for (PDot d = GDots; d; d = d->next)
        if (!d->IDSearch) rs.search(*d);
}

void GetInnerDotsRec(AnalysisContext& ctx, PDot GDots, PDot aDot, const TIntImage& ResImage) {
    if (!aDot) return;
    const std::vector<PDot> byID = DotsByID(GDots);
    RecursiveSearch rs(ctx, byID, ResImage);
    // aDot is searched even if already marked; nested dots already searched keep their lists.
    rs.search(*aDot);
}

PSDotList AddIDToListRec(AnalysisContext& ctx, PDot /*GDots*/, PSDotList IDList, uint16_t oID,
                         PDot iID, int x, int y, const TIntImage& ResImage) {
    if (!iID) return IDList;
    PSDotList* link = &IDList;
    PSDotList e = IDList;
    for (; e; e = e->next) {
        if (e->aDot == iID) break;
        link = &e->next;
    }
    if (!e) {
        e = NewSDotList(ctx.Store, iID, nullptr);
        e->isInner = true;
        *link = e;
    }
    // The candidate's ID is masked here, as the scan loops do, before the block test.
    AddToDotIDRec(e, oID, iID->ID & IDMask, x, y, ResImage);
    return IDList;
}

// The candidate stays inner while the block holds only the outer dot, the candidate, or dots
// nested inside the candidate (its own holes and what lies in them).
void AddToDotIDRec(PSDotList IDList, uint16_t oID, uint16_t iID, int x, int y,
                   const TIntImage& ResImage) {
    if (!IDList || !IDList->isInner) return;
    const PSDotList nested = IDList->aDot ? IDList->aDot->InnerDots : nullptr;
    IDList->isInner = blockOnly(ResImage, x, y, [&](uint16_t k) {
        // ID 0 is excluded from the nested lookup, so outside pixels and unlabelled pixels never
        // pass as a nested dot.
        return k == oID || k == iID || (k != 0 && DotInInnerDotsRec(nested, k));
    });
}

PSDotList RemoveNonID(DotStorage& st, PSDotList root) {
    PSDotList* link = &root;
    // Walking by link pointer unlinks an entry in place and keeps the order of the survivors.
    while (*link) {
        PSDotList e = *link;
        if (e->isInner) {
            link = &e->next;
        } else {
            *link = e->next;
            st.sDotLists.release(e);
        }
    }
    return root;
}

bool DotInInnerDotsRec(PSDotList aDots, uint16_t DotID) {
    for (PSDotList e = aDots; e; e = e->next) {
        if (!e->aDot) continue;
        // The search goes depth first into each inner list and stops at the first match.
        if (e->aDot->ID == DotID || DotInInnerDotsRec(e->aDot->InnerDots, DotID)) return true;
    }
    return false;
}

} // namespace taviron
