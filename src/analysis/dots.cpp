/*
 * Looks up dots and inner-list nodes by ID along their chains, and takes list nodes from and gives
 * them back to the DotStorage pools. The Free functions hand nodes back for reuse; dots are only
 * unlinked and stay in the arena.
 */
#include "analysis/dots.h"

namespace taviron {

PDot GetDot(PDot aDots, uint16_t DotID) {
    for (PDot d = aDots; d; d = d->next)
        if (d->ID == DotID) return d;
    return nullptr;
}

std::vector<PDot> DotsByID(PDot chain) {
    std::vector<PDot> t(IDTableSize, nullptr);
    for (PDot d = chain; d; d = d->next)
        if (d->ID <= IDMask && !t[d->ID]) t[d->ID] = d;
    return t;
}

PSDotList GetSDot(PSDotList aDots, uint16_t DotID) {
    for (PSDotList n = aDots; n; n = n->next)
        if (n->aDot && n->aDot->ID == DotID) return n;
    return nullptr;
}

PDotList NewDotList(DotStorage& st, PDot Dots, PDotList next) {
    PDotList n = st.dotLists.make();
    n->dots = Dots;
    n->next = next;
    return n;
}

PSDotList NewSDotList(DotStorage& st, PDot Dots, PSDotList next) {
    PSDotList n = st.sDotLists.make();
    n->aDot = Dots;
    n->next = next;
    return n;
}

void Freedots(DotStorage& st, PDot aDots) {
    while (aDots) {
        PDot next = aDots->next;
        // The inner list's nodes go back to the pool, and the links are cleared so no stale node
        // or chain pointer survives.
        FreeSDotList(st, aDots->InnerDots);
        aDots->InnerDots = nullptr;
        aDots->next = nullptr;
        aDots = next;
    }
}

void FreeDotListSimple(DotStorage& st, PDotList ADotList) {
    while (ADotList) {
        PDotList next = ADotList->next;
        st.dotLists.release(ADotList);
        ADotList = next;
    }
}

void FreeSDotList(DotStorage& st, PSDotList aList) {
    while (aList) {
        PSDotList next = aList->next;
        st.sDotLists.release(aList);
        aList = next;
    }
}

void FreeDotIDList(DotStorage& st, PDotID root) {
    while (root) {
        PDotID next = root->next;
        st.dotIDs.release(root);
        root = next;
    }
}

} // namespace taviron
