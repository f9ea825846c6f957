#pragma once
// A batch measures many files one after the other on one workbench per worker. Between two files
// the workbench returns to the state of a new one, keeping the storage of its large buffers, so
// a batch allocates and faults them in once per worker instead of once per file.

#include "app/workbench.h"

namespace taviron {

// Every field of wb as in a new Workbench, except that ibmp, dbmp, rbmp and bgimg keep their
// storage and their last content, and the FFT work planes and GIntImg are kept as they are. The
// caller sets bgimg and loads an image (which replaces ibmp, dbmp and rbmp) before any of these
// planes is read.
void RecycleWorkbench(Workbench& wb);

} // namespace taviron
