// Where the main window stands on screens of different sizes, the window state kept in the
// program folder, the fit scale of the picture and the captions of the status bar.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/view_geometry.h"
#include "app/view_status.h"
#include "config/language.h"
#include "config/profile.h"

namespace taviron {
namespace {

const QRect Laptop(0, 0, 1366, 768), FullHd(0, 0, 1920, 1080);

// The whole window (client area plus frame) inside the available area.
bool onScreen(QRect client, QRect avail, QMargins frame = TypicalFrame) {
    return avail.contains(client.marginsAdded(frame));
}

TEST(View_Geometry, firstStartFitsEveryScreen) {
    struct Case {
        QRect avail;
        QSize expect;
    };
    const Case cases[] = {
        {FullHd, DesignWindowSize},
        {Laptop, QSize(1366 - 8, 768 - 34)},
        {QRect(0, 27, 1366, 741), QSize(1366 - 8, 741 - 34)}, // a panel at the top
        {QRect(1920, 0, 1280, 1024), QSize(1280 - 8, 900)},   // second screen
    };
    for (const Case& c : cases) {
        const QRect r = initialWindowRect(c.avail);
        EXPECT_EQ(r.size(), c.expect) << c.avail.width() << "x" << c.avail.height();
        EXPECT_TRUE(onScreen(r, c.avail)) << c.avail.width() << "x" << c.avail.height();
    }
    // Centred where there is room.
    EXPECT_EQ(initialWindowRect(FullHd).center(), FullHd.marginsRemoved(TypicalFrame).center());
}

TEST(View_Geometry, storedRectangleComesBackOnScreen) {
    struct Case {
        QRect stored;
        QRect expect; // on the laptop screen
    };
    const Case cases[] = {
        {QRect(100, 80, 800, 500), QRect(100, 80, 800, 500)},                 // fits: unchanged
        {QRect(1700, 900, 800, 500), QRect(1362 - 800, 764 - 500, 800, 500)}, // from a big screen
        {QRect(-3000, -50, 800, 500), QRect(4, 30, 800, 500)}, // a screen that is gone
        {QRect(0, 0, 1900, 1000), QRect(4, 30, 1358, 734)},    // too large: shrunk
        {QRect(10, 40, 100, 50), QRect(10, 40, 400, 300)},     // too small: the minimum
    };
    for (const Case& c : cases) {
        const QRect r = clampWindowRect(c.stored, Laptop);
        EXPECT_EQ(r, c.expect) << c.stored.x() << "," << c.stored.y();
        EXPECT_TRUE(onScreen(r, Laptop));
    }
    // The real frame of the window, once known, is kept inside as well.
    const QMargins frame(10, 60, 10, 10);
    EXPECT_TRUE(onScreen(clampWindowRect(QRect(0, 0, 1366, 768), Laptop, frame), Laptop, frame));
}

TEST(View_Geometry, windowStateRoundTripAndDefaults) {
    QTemporaryDir dir;
    Profile p(dir.filePath(QStringLiteral("TAVIRON.INI")));
    const WindowState none = readWindowState(p);
    EXPECT_FALSE(none.stored());
    EXPECT_TRUE(none.fit); // a new user sees the whole picture
    EXPECT_FALSE(none.maximized);

    ASSERT_TRUE(p.writeString(u"TAVIRON", u"Language", QStringLiteral("German")));
    WindowState s;
    s.normal = QRect(-20, 35, 1200, 700);
    s.maximized = true;
    s.fit = false;
    ASSERT_TRUE(writeWindowState(p, s));
    const WindowState back = readWindowState(p);
    EXPECT_EQ(back.normal, s.normal);
    EXPECT_TRUE(back.maximized);
    EXPECT_FALSE(back.fit);
    // The other keys of the file stay.
    EXPECT_EQ(p.readString(u"TAVIRON", u"Language", QString()), QStringLiteral("German"));
}

TEST(View_Geometry, fitScaleShowsTheWholePicture) {
    const QSize picture(1280, 1024);
    struct Case {
        QSize viewport;
        double expect;
    };
    const Case cases[] = {
        {QSize(1460, 870), 870.0 / 1024}, // 1920 x 1080: height decides
        {QSize(900, 560), 560.0 / 1024},  // 1366 x 768
        {QSize(640, 1200), 0.5},          // width decides
        {QSize(2000, 1500), 1.0},         // room to spare: pixel for pixel, never enlarged
        {QSize(10, 10), 1.0 / 16},        // never below 1/16
        {QSize(0, 300), 1.0},             // no area yet
    };
    for (const Case& c : cases) {
        const double s = fitScale(picture, c.viewport);
        EXPECT_DOUBLE_EQ(s, c.expect) << c.viewport.width() << "x" << c.viewport.height();
        if (c.expect > 1.0 / 16 && !c.viewport.isEmpty()) {
            EXPECT_LE(picture.width() * s, c.viewport.width() + 1e-9);
            EXPECT_LE(picture.height() * s, c.viewport.height() + 1e-9);
        }
    }
}

TEST(View_Status, captionedValues) {
    const StatusCaptions en;
    struct Case {
        int panel;
        QString value, shown;
    };
    const Case cases[] = {
        {1, "b177", "Brightness 177"},
        {2, "c0", "Contrast 0"},
        {1, "b-3", "Brightness -3"},
        {1, "123", "X 123"},
        {2, "45", "Y 45"},
        {2, "b177", "b177"},
        {1, "", ""},
        {7, "NC", "NC"},
        {0, "#12", "#12"},
        {3, "100.00p", "100.00p"},
        {1, "bright", "bright"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusDisplayText(c.panel, c.value, en), c.shown)
            << c.panel << " " << c.value.toStdString();
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        EXPECT_FALSE(en.tips[i].isEmpty()) << i;
    EXPECT_TRUE(en.tips[7].contains(QStringLiteral("NC")));
}

TEST(View_Status, captionsFromTheLanguageFiles) {
    Language de;
    ASSERT_TRUE(de.loadFile(QStringLiteral(TAVIRON_SOURCE_DIR "/data/LANGUAGE/German.txt")).ok);
    const StatusCaptions c = statusCaptions(&de);
    EXPECT_EQ(c.brightness, QStringLiteral("Helligkeit"));
    EXPECT_EQ(statusDisplayText(2, QStringLiteral("c9"), c), QStringLiteral("Kontrast 9"));
    EXPECT_EQ(c.tips[5], QStringLiteral("Bilddatei"));
    EXPECT_EQ(c.tips[8], QStringLiteral("Aufnahmezeit"));
    Language en;
    ASSERT_TRUE(en.loadFile(QStringLiteral(TAVIRON_SOURCE_DIR "/data/LANGUAGE/English.txt")).ok);
    EXPECT_EQ(statusCaptions(&en).tips[6], QStringLiteral("Measurement database"));
    // A language file without the status lines keeps the English captions, never the next
    // section's lines.
    Language old;
    old.setBytes("MAINPANEL\nLive\nCapture\nZero\nZoom\nDensity\nSave\nLoad\nPrint\nReport\n"
                 "Database\nHINT\nStatistik\n");
    const StatusCaptions o = statusCaptions(&old);
    EXPECT_EQ(o.brightness, QStringLiteral("Brightness"));
    EXPECT_EQ(o.tips[0], StatusCaptions{}.tips[0]);
}

} // namespace
} // namespace taviron
