#include "imaging/sharpness.h"

#include "imaging/filters.h"

namespace taviron {

void DrawSharp(Plane& tbmp) {
    Plane t;
    t.assign(tbmp);
    Smooth(t, tbmp);
}

} // namespace taviron
