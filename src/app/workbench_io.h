#pragma once
// Loading and saving the workbench image: the model behind the Load and Save commands of the main
// window (the window shows the file dialog, then calls these with the chosen name).
//
// A load reads and converts everything into temporaries and changes the workbench only when all
// of it succeeded, so a failed load keeps the previous image, header values, histogram and image
// scale. A save changes the workbench only after the file was written.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/workbench.h"
#include "app/zero_images.h"

namespace taviron {

// What the window hands over besides the workbench.
struct ImageFileOptions {
    std::filesystem::path homeDir; // program folder (zero images)
    std::string serialNo = "0000"; // SerialNo of the device, a decimal number
    double structGamma = 1.0;      // value of GammaEdit on the Structure page
    // The caller rebuilds the shown planes right after loading (or smooths them with DrawSharp
    // itself): dbmp and rbmp are left unsmoothed.
    bool leaveUnsmoothed = false;
};

struct LoadResult {
    bool ok = false;
    std::string message;                // why nothing was loaded
    QString status;                     // file name for status panel 5 (set on success)
    std::optional<QString> zeroCaption; // new ZERO button caption when a zero image was looked up
    std::optional<double> structGamma;  // GammaEdit written back (two decimals) after a NUBRA load
    bool pageChanged = false;           // a container selected its page of acquisition (wb.page)
};

struct SaveResult {
    bool ok = false;
    std::string message;               // why nothing was written
    QString status;                    // file name for status panel 5 (set on success)
    bool dbmpRebuilt = false;          // a container was written: dbmp is rebuilt, show it
    std::optional<double> structGamma; // GammaEdit written back (Structure page)
};

// Loads a ".TVN" container, a ".NBR" NUBRA image or a ".PNG"/".BMP" picture (extension in any
// case) of 1280 × 1024 pixels into the workbench, builds dbmp, rbmp and the histogram with its
// threshold, and resets the measurement and the density view.
LoadResult loadImageFile(Workbench& wb, const std::filesystem::path& fn,
                         const ImageFileOptions& opt);

// Saves ".JPG" (dbmp, quality 75), ".PNG" and ".BMP" (dbmp), or ".TVN" (ibmp as a container; a
// raw image is converted into one first and replaces ibmp).
SaveResult saveImageFile(Workbench& wb, const std::filesystem::path& fn,
                         const ImageFileOptions& opt);

// The device serial number as a number: decimal digits with an optional sign, surrounding blanks
// allowed, within the 32-bit range. Nothing for any other text.
std::optional<int64_t> serialNumber(const std::string& serialNo);

// The Structure page's gamma limited to 0.1 .. 10 (1 for a value that is no number).
double limitStructGamma(double gamma);

} // namespace taviron
