/*
 * Moves the eight large buffers out, then assigns a newly built Workbench that takes them back as
 * its Storage, so every other field resets.
 */
#include "app/workbench_reuse.h"

#include <utility>

namespace taviron {

void RecycleWorkbench(Workbench& wb) {
    Workbench::Storage keep{std::move(wb.ibmp),       std::move(wb.dbmp),
                            std::move(wb.rbmp),       std::move(wb.bgimg),
                            std::move(wb.GIntImg),    std::move(wb.fft),
                            std::move(wb.loadSpareI), std::move(wb.loadSpareD)};
    wb = Workbench(std::move(keep));
}

} // namespace taviron
