/*
 * Draws a brand's logo into a white RGB32 image: a 6 x 6 grid of ink dots whose radius grows from
 * column to column, then the product name in bold 28-pixel text and the tagline in grey 11-pixel
 * text, both to the right of the dots.
 */
#include "app/brand_logo.h"

#include <QPainter>

#include "app/view_startup.h"

namespace taviron {

QImage brandLogo(int brand) {
    QImage img(BrandLogoWidth, BrandLogoHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A small halftone wedge: dots growing from left to right.
    const QColor ink(0, 86, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            // The radius grows 0.55 px per column, from 0.6 to 3.35. With centres 8 px apart, the
            // widest dots leave a gap of about 1.3 px.
            const double r = 0.6 + i * 0.55;
            p.drawEllipse(QPointF(10 + i * 8, 18 + j * 8), r, r);
        }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(28);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(60, 10, 140, 40), Qt::AlignLeft | Qt::AlignVCenter, productName(brand));
    f.setBold(false);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRect(60, 48, 140, 20), Qt::AlignLeft | Qt::AlignVCenter, productTagline(brand));
    // Painting ends before the image is returned.
    p.end();
    return img;
}

} // namespace taviron
