#pragma once
// Where the main window stands on the screen and how large the picture is drawn: the first
// size on a screen of any size, the stored size and position brought back onto the screen, the
// window state kept in the main configuration file, and the fit-to-window scale of the picture.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

namespace taviron {

class Profile;

// The size the window is laid out for.
inline constexpr QSize DesignWindowSize{1400, 900};
// Frame a window manager usually adds before the real frame is known (title bar and borders).
inline constexpr QMargins TypicalFrame{4, 30, 4, 4};

// Client rectangle of a first start: the design size, smaller where the available area less the
// frame is smaller, centred in the available area.
QRect initialWindowRect(QRect available, QMargins frame = TypicalFrame);

// A client rectangle moved (and shrunk when it must) so that the whole window, frame included,
// lies inside the available area; never smaller than `minimum` unless the area is.
QRect clampWindowRect(QRect want, QRect available, QMargins frame = TypicalFrame,
                      QSize minimum = QSize(400, 300));

// The window state of the program folder: client rectangle of the normal (not maximised)
// window, maximised or not, and whether the picture is fitted into the window.
struct WindowState {
    QRect normal;
    bool maximized = false;
    bool fit = true;
    bool stored() const { return normal.isValid(); }
};
// Section "WINDOW" of the main configuration file.
WindowState readWindowState(const Profile& p);
bool writeWindowState(Profile& p, const WindowState& s, QString* error = nullptr);

// Scale that shows the whole picture in the viewport: at most 1 (a picture that fits already is
// shown 1:1), never below 1/16.
double fitScale(QSize picture, QSize viewport);

} // namespace taviron
