#pragma once
// What the image view of the main window computes, kept apart from the widgets so that it can be
// tested without a window: zoom and coordinate conversion, the cursor mark geometry, distance
// texts, the choice of the mouse action, the display bars and the per-page display settings.

#include <QLine>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

#include "app/units.h"
#include "app/workbench.h"

namespace taviron {

constexpr int MaxZoom = 4;

// --- pages of the main page control -----------------------------------------------------------

// Index of the tabs of the main page control, in their fixed order.
enum TabIndex : int {
    TAB_LAMS = 0,
    TAB_PLATE = 1,
    TAB_STRUCTURE = 2,
    TAB_FILM = 3,
    TAB_CAMERA = 4,
    TAB_CALIBRATION = 5,
};

// Measuring page (PageIndex of the workbench) shown by a tab.
int pageOfTab(int tab);

// Configuration keys of a measuring page's display settings.
struct PageDisplayKeys {
    const char* brd;     // display brightness bar position
    const char* gamma;   // display gamma bar position
    const char* sharp;   // sharpening level (and the stored sharpness reference)
    const char* br;      // camera brightness bar position stored with the reference
    const char* subpage; // selected sub-page of the page's result area
};
// Keys of LAMS, Plate, Structure and Film; none for the other pages.
std::optional<PageDisplayKeys> pageDisplayKeys(int page);

// Display base values (gain m, offset c) of the measuring pages.
struct DisplayBase {
    int m = 255;
    int c = 0;
};
std::optional<DisplayBase> displayBase(int page);

// Gain, offset and gamma of the display pipeline for a page and the bar positions.
struct DisplayParams {
    int m = 255;
    int c = 0;
    double gamma = 1.0;
};
// Gamma of the Structure page comes from its own edit (structGamma), the others from the bar.
std::optional<DisplayParams> displayParams(int page, int brPos, int gammaPos, double structGamma);

// The structure gamma edit: the value limited to 0.1 .. 10; unreadable text gives 1.
double clampStructGamma(double v);
QString structGammaText(double v); // two decimals

// --- display bars -------------------------------------------------------------------------------

constexpr int BrBarMin = -10, BrBarMax = 20;
constexpr int GammaBarMin = -10, GammaBarMax = 10;
constexpr int SharpMin = 0, SharpMax = 10, SharpDefault = 1;

// Position after one step of an up-down button, kept within the bar's range.
int stepBar(int pos, int delta, int min, int max);
// A bar change redraws only when the button is released and the position really changed.
bool barChangeRedraws(int pos, int oldPos, bool leftButtonDown);

// --- zoom and coordinates -------------------------------------------------------------------------

inline int zoomIn(int zoom) { return zoom >= MaxZoom ? MaxZoom : (zoom < 1 ? 2 : zoom + 1); }
// Image coordinate of a view coordinate at the given zoom (divided and rounded).
int viewToImage(int v, int zoom);
QPoint viewToImage(QPoint p, int zoom);

// A point of the ruler; (-1, -1) means none. It counts as set when both coordinates are above 0.
inline bool isSet(QPoint p) { return p.x() > 0 && p.y() > 0; }
inline QPoint noPoint() { return {-1, -1}; }

// --- cursor mark --------------------------------------------------------------------------------

struct Circle {
    QPoint centre;
    int radius = 0;
    bool operator==(const Circle&) const = default;
};
struct MarkShapes {
    std::vector<QLine> lines;
    std::vector<Circle> circles;
    bool empty() const { return lines.empty() && circles.empty(); }
};

// Number of image pixels in 50 µm.
int markRadius(double pixelPerInch);

// The shapes of the cursor mark at view position (x, y): the ruler line from startPos when it is
// set, and with kreis a cross with six circles (radius 50 µm, zoomed) plus, when classRadius > 0,
// a circle of the current plate dot class (not zoomed). Nothing when x or y is not above 0.
MarkShapes markShapes(int x, int y, bool kreis, int zoom, double pixelPerInch, QPoint startPos,
                      int classRadius = 0);

// Radius in pixels of a dot of the given area (√(area / π), rounded).
int classCircleRadius(double area);

// Distance in image pixels between two view points at the given zoom.
double imageDistance(QPoint a, QPoint b, int zoom);

// Ruler text shown while dragging: the length in µm, one decimal, five characters, " µm".
QString rulerText(double imagePixels, double pixelPerInch);

// Texts of a finished distance measurement: panel 0 the length in the length unit of the unit
// mode, panel 3 the pixel distance rounded to three significant digits with two decimals and "p".
struct DistanceTexts {
    QString length;
    QString pixels;
};
DistanceTexts distanceTexts(double imagePixels, double pixelPerInch, int unitMode, int digits);
// d rounded to three significant digits.
double roundSignificant3(double d);

// --- mouse ----------------------------------------------------------------------------------------

enum class MouseDownAction {
    Ignore,       // live view runs
    ResetView,    // right or middle button: plain image and the page's display settings
    StartRuler,   // left button: start a distance or line drag
    EditDot,      // Ctrl, Shift or manual mode: add or remove a dot of the current class
    ClearRuler,   // Ctrl, Shift or manual mode without a current class
};
MouseDownAction mouseDownAction(bool liveView, bool leftButton, bool ctrl, bool shift, bool manOn,
                                bool hasClass);

enum class MouseUpAction {
    None,      // no drag running (or another button)
    Clear,     // modifiers held: only the ruler points are cleared
    LineWidth, // line mode: measure the line under the drag
    Distance,  // a distance measurement
};
MouseUpAction mouseUpAction(bool liveView, bool leftButton, bool ctrl, bool shift, bool lineOn,
                            QPoint startPos);

// --- histogram view of the Camera page ------------------------------------------------------------

constexpr int HistImgWidth = 260;
constexpr int HistImgHeight = 105;
// Height in pixels of the bar of each of the first 260 levels (0 when the histogram is empty).
std::vector<int> histBarHeights(const THist& h, int levels = HistImgWidth);
QString dynamicRangeText(uint32_t maxbr, uint32_t minbr);
QString thresholdText(int th, uint32_t maxbr, uint32_t minbr);

} // namespace taviron
