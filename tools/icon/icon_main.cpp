// Draws the program's icon, a wedge of halftone dots growing from light to dark, as PNG files of
// the usual desktop sizes and as an SVG file with the same geometry.
// Usage: taviron-icon OUTDIR   (writes OUTDIR/<size>/taviron.png and OUTDIR/scalable/taviron.svg)

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

// The icon on a 256 unit square: a rounded white tile with a blue frame and 5 x 5 dots whose
// radius grows column by column.
constexpr double kUnits = 256;
constexpr int kDots = 5;
const QColor kInk(0, 86, 150);

struct Dot {
    double x, y, r;
};

Dot dotAt(int col, int row) {
    const double pitch = 40, origin = 48;
    return {origin + col * pitch, origin + row * pitch, 3.5 + col * 4.0};
}

QImage drawIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kUnits, size / kUnits);
    p.setPen(QPen(kInk, 12));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 10, 236, 236), 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int c = 0; c < kDots; ++c)
        for (int r = 0; r < kDots; ++r) {
            const Dot d = dotAt(c, r);
            p.drawEllipse(QPointF(d.x, d.y), d.r, d.r);
        }
    return img;
}

QByteArray svgIcon() {
    QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                   "viewBox=\"0 0 256 256\">\n"
                   "  <rect x=\"10\" y=\"10\" width=\"236\" height=\"236\" rx=\"36\" ry=\"36\" "
                   "fill=\"#ffffff\" stroke=\"#005696\" stroke-width=\"12\"/>\n"
                   "  <g fill=\"#005696\">\n";
    for (int c = 0; c < kDots; ++c)
        for (int r = 0; r < kDots; ++r) {
            const Dot d = dotAt(c, r);
            s += QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                     .arg(d.x)
                     .arg(d.y)
                     .arg(d.r)
                     .toUtf8();
        }
    s += "  </g>\n</svg>\n";
    return s;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: taviron-icon OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        const QString file = dir + QStringLiteral("/taviron.png");
        if (!QDir().mkpath(dir) || !drawIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "taviron-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString dir = out + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir) || !writeFile(dir + QStringLiteral("/taviron.svg"), svgIcon())) {
        std::fprintf(stderr, "taviron-icon: cannot write %s/taviron.svg\n", qPrintable(dir));
        return 1;
    }
    return 0;
}
