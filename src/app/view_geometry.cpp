/*
 * Computes where the main window is placed and the scale at which the picture is drawn. The window
 * rectangle functions remove the frame margins from the available area first, so the results are
 * client rectangles. readWindowState and writeWindowState use the same keys in the section
 * "WINDOW", and a written state reads back unchanged. fitScale does not depend on any of the other
 * functions.
 */
#include "app/view_geometry.h"

#include <algorithm>

#include "config/profile.h"

namespace taviron {

namespace {
const QString Section = QStringLiteral("WINDOW");
} // namespace

// With 1920×1080 and TypicalFrame, the inner area is 1912×1046, so the full 1400×900 is centred in
// it. With 1280×720, the inner area is 1272×686 and becomes the whole size.
QRect initialWindowRect(QRect available, QMargins frame) {
    const QRect inner = available.marginsRemoved(frame);
    const QSize size = DesignWindowSize.boundedTo(inner.size());
    QRect r(QPoint(0, 0), size);
    r.moveCenter(inner.center());
    return r;
}

// The minimum is applied before the bound, so when the inner area is smaller than the minimum, the
// area's size wins. For example, a wanted size of 300×200 grows to 400×300.
QRect clampWindowRect(QRect want, QRect available, QMargins frame, QSize minimum) {
    const QRect inner = available.marginsRemoved(frame);
    QSize size = want.size().expandedTo(minimum).boundedTo(inner.size());
    QRect r(want.topLeft(), size);
    // Move it in: right and bottom first, so that left and top win on a too small area.
    if (r.right() > inner.right()) r.moveRight(inner.right());
    if (r.bottom() > inner.bottom()) r.moveBottom(inner.bottom());
    if (r.left() < inner.left()) r.moveLeft(inner.left());
    if (r.top() < inner.top()) r.moveTop(inner.top());
    return r;
}

// A width or height that is zero or missing leaves normal invalid, so stored() is false. MAXIMIZED
// counts only when it is exactly 1, and a missing FITZOOM means fit.
WindowState readWindowState(const Profile& p) {
    WindowState s;
    const int w = p.readInt(Section, u"WIDTH", 0), h = p.readInt(Section, u"HEIGHT", 0);
    if (w > 0 && h > 0)
        s.normal = QRect(p.readInt(Section, u"LEFT", 0), p.readInt(Section, u"TOP", 0), w, h);
    s.maximized = p.readInt(Section, u"MAXIMIZED", 0) == 1;
    s.fit = p.readInt(Section, u"FITZOOM", 1) == 1;
    return s;
}

// An unstored default QRect is written with a width and height of 0, which readWindowState then
// reads as not stored.
bool writeWindowState(Profile& p, const WindowState& s, QString* error) {
    const auto n = [](int v) { return QString::number(v); };
    return p.write({{Section, QStringLiteral("LEFT"), n(s.normal.x())},
                    {Section, QStringLiteral("TOP"), n(s.normal.y())},
                    {Section, QStringLiteral("WIDTH"), n(s.normal.width())},
                    {Section, QStringLiteral("HEIGHT"), n(s.normal.height())},
                    {Section, QStringLiteral("MAXIMIZED"), n(s.maximized ? 1 : 0)},
                    {Section, QStringLiteral("FITZOOM"), n(s.fit ? 1 : 0)}},
                   error);
}

// For example, a 4000×3000 picture in a 1000×600 viewport gives min(0.25, 0.2) = 0.2. A picture
// 100000 pixels wide in 1000 pixels gives 0.01, which is raised to 0.0625.
double fitScale(QSize picture, QSize viewport) {
    if (picture.isEmpty() || viewport.isEmpty()) return 1.0;
    const double s = std::min(double(viewport.width()) / picture.width(),
                              double(viewport.height()) / picture.height());
    return std::clamp(s, 1.0 / 16, 1.0);
}

} // namespace taviron
