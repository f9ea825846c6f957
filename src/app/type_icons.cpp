/*
 * Draws the 64 x 64 type marks in code. messIcon maps a measurement type through styleOf to a
 * frame colour and a motif. It paints a white rounded tile framed in that colour onto a
 * transparent image from blankIcon, and drawMotif then fills the tile's inside with the motif in
 * the same colour. notOwnerIcon paints a grey crossed circle on the same kind of blank image. Each
 * call builds a fresh image and nothing is shared between calls; all coordinates assume the
 * 64-pixel size of MessIconSize.
 */
#include "app/type_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace taviron {
namespace {

// Several types share a motif and differ only in frame colour, e.g. MT_LAMSDOT, MT_PLATEDOT and
// MT_FILMDOT all draw Dots.
enum class Motif { Pattern, LineStructure, Dots, SmallDots, Pixels, Burls, Lines, Cells, Target };

struct IconStyle {
    QColor frame; // the material: mask black, plate teal, film amber, calibration blue
    Motif motif;
};

// A type not listed falls to a transparent frame with Dots; messIcon already returns early for
// values at or beyond the MT_NONE and MT_END bounds.
IconStyle styleOf(MType t) {
    const QColor mask(40, 40, 40), plate(0, 128, 128), film(200, 130, 0), cal(30, 80, 200);
    switch (t) {
    case MT_LAMSWSI:
        return {mask, Motif::Pattern};
    case MT_LAMSMG:
        return {mask, Motif::LineStructure};
    case MT_LAMSDOT:
        return {mask, Motif::Dots};
    case MT_LAMSLINE:
        return {mask, Motif::Lines};
    case MT_PLATEDOT:
        return {plate, Motif::Dots};
    case MT_PLATESDOT:
        return {plate, Motif::SmallDots};
    case MT_NXPixel:
        return {plate, Motif::Pixels};
    case MT_NXBURL:
        return {plate, Motif::Burls};
    case MT_PLATELINE:
        return {plate, Motif::Lines};
    case MT_PLATEWSI:
        return {plate, Motif::Pattern};
    case MT_PLATEWSIAREA:
        return {plate, Motif::Cells};
    case MT_PLATEMG:
        return {plate, Motif::LineStructure};
    case MT_FILMDOT:
        return {film, Motif::Dots};
    case MT_FILMCLUSTER:
        return {film, Motif::Cells};
    case MT_FILMSDOT:
        return {film, Motif::SmallDots};
    case MT_FILMLINE:
        return {film, Motif::Lines};
    case MT_CALDOT:
        return {cal, Motif::Target};
    default:
        return {Qt::transparent, Motif::Dots};
    }
}

// Shapes are filled in the frame colour with no outline, on fixed pitches; e.g. Dots puts centres
// at 18, 32 and 46 on both axes (18 + 14 x), so the outer dots start at 12.5, inside the frame.
void drawMotif(QPainter& p, Motif m, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (m) {
    case Motif::Dots:
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                p.drawEllipse(QPointF(18 + 14 * x, 18 + 14 * y), 5.5, 5.5);
        break;
    case Motif::SmallDots:
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p.drawEllipse(QPointF(14 + 12 * x, 14 + 12 * y), 2.5, 2.5);
        break;
    case Motif::Pixels:
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if ((x + y) % 2 == 0) p.drawRect(QRectF(12 + 8 * x, 12 + 8 * y, 8, 8));
        break;
    case Motif::Burls:
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                // The fill is set again on each pass because the previous burl left the brush
                // white for its hole.
                p.setBrush(ink);
                p.drawEllipse(QPointF(18 + 14 * x, 18 + 14 * y), 6, 6);
                p.setBrush(Qt::white);
                p.drawEllipse(QPointF(18 + 14 * x, 18 + 14 * y), 2, 2);
            }
        break;
    case Motif::Lines:
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(14 + 14 * i, 10, 7, 44));
        break;
    case Motif::LineStructure:
        for (int i = 0; i < 7; ++i)
            p.drawRect(QRectF(11 + 6 * i, 12, 3, 40));
        break;
    case Motif::Pattern:
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                p.drawRect(QRectF(12 + 7 * x, 12 + 7 * y, 4, 4));
        break;
    case Motif::Cells:
        // Cells and Target are outlines: the brush is cleared and a 3-pixel pen in the motif
        // colour draws the strokes.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 3));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                p.drawRect(QRectF(14 + 19 * x, 14 + 19 * y, 15, 15));
        break;
    case Motif::Target:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 3));
        p.drawEllipse(QPointF(32, 32), 18, 18);
        p.drawEllipse(QPointF(32, 32), 8, 8);
        p.drawLine(QPointF(32, 8), QPointF(32, 56));
        p.drawLine(QPointF(8, 32), QPointF(56, 32));
        break;
    }
}

// Filled transparent, so only painted pixels are opaque and the mark can sit on any background.
QImage blankIcon() {
    QImage img(MessIconSize, MessIconSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

} // namespace

QImage messIcon(MType type) {
    // Out-of-range values give a null QImage rather than a blank one, so callers can tell them
    // apart with isNull.
    if (type <= MT_NONE || type >= MT_END) return {};
    const IconStyle s = styleOf(type);
    QImage img = blankIcon();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.frame, 4));
    p.setBrush(Qt::white);
    // The 4-pixel pen straddles the edge from 3 to 61, so the frame spans 1 to 63 and stays inside
    // the image.
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 8, 8);
    drawMotif(p, s.motif, s.frame);
    return img;
}

QImage notOwnerIcon() {
    QImage img = blankIcon();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(150, 150, 150);
    p.setPen(QPen(grey, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 24, 24);
    // Both ends lie on the circle (about 24 pixels from the centre), giving the diagonal bar of a
    // no-entry sign.
    p.drawLine(QPointF(15, 49), QPointF(49, 15));
    return img;
}

} // namespace taviron
