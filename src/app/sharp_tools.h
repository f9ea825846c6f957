#pragma once
// Service tools of the sharpness test (shown in the debug mode): the Sobel edge picture of the
// grey plane with its edge histogram, and the export of the focus measures of every container
// image of a folder into "TestSharp.txt".

#include <QImage>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "imaging/plane.h"

namespace taviron {

// The edge picture of dbmp and its measures (SharpnessSobelbtnClick).
struct SobelPictureResult {
    Plane picture;              // edge picture with the map of sharp cells, shown in the view
    std::array<int, 256> hist{}; // edge histogram
    int MaxHist = 0;
    int ct = 0;      // sharp cells + 1
    double brf = 0;  // mean brightness
    double sn = 0;   // histogram slope measure
    double si = 0;   // mean squared gradient of the pixels above 50
    // The four texts of the histogram panel: "<sn> Sobel", "<ct> Count", "<brf> Brightn",
    // "<si> Sharp".
    std::array<QString, 4> texts;
};
SobelPictureResult SobelPicture(const Plane& dbmp);

// The histogram panel (400 x 150 pixels: white with a black outline, one black bar per edge
// level, the four texts at x = 260) drawn into canvas, which is created when null. Nothing is
// drawn when the histogram is empty. Texts need a running QGuiApplication (fonts); without one
// only the frame and the bars are drawn.
QImage SobelHistogramPicture(const SobelPictureResult& r, QImage canvas = QImage());

// The export of a folder (CalcSharpDirbtnClick).
struct SharpExportResult {
    bool ok = false;                  // the export file was written
    QString file;                     // its path
    int images = 0;                   // lines written
    std::vector<std::string> skipped; // images that could not be loaded, with the reason
    std::string message;              // why no file was written
};

// Writes "TestSharp.txt" into the folder of chosenFile: a header line, then for every file of
// the folder with the extension ".TVN" (any case, in name order) that loads, its name, the
// focus measure, the slope and brightness parts, the gradient energy and the cell count, each
// followed by a tab. Every image is loaded into the workbench as by the Load command (the last
// one stays), and wb.ActSharp receives its focus measure. status is told each file name.
SharpExportResult CalcSharpDir(Workbench& wb, const std::filesystem::path& chosenFile,
                               const ImageFileOptions& opt,
                               const std::function<void(const QString&)>& status = {});

} // namespace taviron
