// Renders a user manual from Markdown into a PDF file: each chapter (a "# " heading) starts on a
// new page, pictures come from a folder of screenshots and must all be there.
// Usage: taviron-manual MANUAL.md PICTURE_DIR OUT.pdf

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include <cstdio>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "taviron-manual: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: taviron-manual MANUAL.md PICTURE_DIR OUT.pdf\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString pictures = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);

    QFile f(in);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(in));
    const QString markdown = QString::fromUtf8(f.readAll());
    if (markdown.trimmed().isEmpty()) return fail(QStringLiteral("%1 is empty").arg(in));

    // The PDF is laid out in points (resolution 72), so font sizes and picture widths are in
    // points too; the pictures keep their full pixels inside the file.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write %1").arg(out));
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(72);
    pdf.setTitle(QFileInfo(out).completeBaseName());
    pdf.setCreator(QStringLiteral("TAVIRON"));
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const double margin = 56, footer = 28;
    const QRectF body(margin, margin, page.width() - 2 * margin,
                      page.height() - 2 * margin - footer);

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&pdf);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown); // clears the document and its resources: pictures come after

    // Every picture the text names must exist: a manual with a hole is not shipped.
    static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
    for (auto it = image.globalMatch(markdown); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QString path = pictures + u'/' + name;
        const QImage img(path);
        if (img.isNull())
            return fail(QStringLiteral("picture %1 is missing or unreadable").arg(path));
        doc.addResource(QTextDocument::ImageResource, QUrl(name), img);
    }

    // Chapters start on a new page; pictures are as wide as the text at most.
    int chapters = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 1 && chapters++ > 0) {
            QTextCursor c(b);
            QTextBlockFormat fmt = b.blockFormat();
            fmt.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.setBlockFormat(fmt);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextImageFormat imgFmt = frag.charFormat().toImageFormat();
            if (!imgFmt.isValid()) continue;
            const QImage img =
                doc.resource(QTextDocument::ImageResource, QUrl(imgFmt.name())).value<QImage>();
            if (img.isNull())
                return fail(QStringLiteral("picture %1 not found").arg(imgFmt.name()));
            const double w = std::min<double>(img.width() / 2.0, body.width());
            imgFmt.setWidth(w);
            imgFmt.setHeight(w * img.height() / img.width());
            QTextCursor c(&doc);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(imgFmt);
        }
    }
    if (chapters == 0) return fail(QStringLiteral("%1 has no chapter heading").arg(in));

    doc.setPageSize(body.size());
    const int pages = doc.pageCount();
    QPainter p;
    if (!p.begin(&pdf)) return fail(QStringLiteral("cannot write %1").arg(out));
    for (int i = 0; i < pages; ++i) {
        if (i > 0) pdf.newPage();
        p.save();
        p.translate(body.left(), body.top() - i * body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, i * body.height(), body.width(), body.height());
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
        QFont small = font;
        small.setPointSizeF(8);
        p.setFont(small);
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(body.left(), page.height() - margin - footer / 2, body.width(), footer),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
    }
    if (!p.end() || !file.commit()) return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
