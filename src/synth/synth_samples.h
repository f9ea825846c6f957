#pragma once
// The sample images laid out in the program folder ("Images"), so that a newcomer can load and
// measure something at once: a LAMS mask, a plate and a film at common rulings, a line pattern,
// micro cells, multibeam stripes and a calibration target.

#include <filesystem>
#include <string>
#include <vector>

#include "files/image_files.h"
#include "synth/synth_files.h"

namespace taviron::synth {

struct SampleSpec {
    std::string name;                 // file name without extension
    std::vector<std::string> formats; // extensions written: "TVN", "NBR", "PNG"
    Scene scene;
    int page = 0;
};

// The camera every sample is taken with (one zero image serves all of them).
Camera sampleCamera();
std::vector<SampleSpec> sampleSet();

// Writes every sample with its truth file into dir (created when missing), and the zero image
// of the NUBRA samples as "ZERO.NBR". Samples whose files were written before for the same
// parameters by the same renderer version are kept unless force is set. log receives one line
// per file written.
IoResult writeSampleSet(const std::filesystem::path& dir, std::string& log, bool force = false);

} // namespace taviron::synth
