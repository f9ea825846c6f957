/*
 * Draws reports into a PDF through a QPainter on a QPdfWriter whose output goes to an
 * AtomicFileDevice, so the file stays at its path only when commit succeeds. begin opens the file,
 * sets an A4 portrait page at 72 dpi with zero margins and starts the painter. One unit is then
 * one point, and the page is about 595 x 842. The drawing calls work on that painter and do
 * nothing before begin or after commit. Destroying the canvas without a commit cancels the file.
 */
#include "reports/pdf_canvas.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>

namespace taviron {

namespace {
// Qt's HTML escaping of &, <, > and ", which keeps a property text from breaking the XMP markup.
QString xmlEscaped(const QString& s) {
    return s.toHtmlEscaped();
}
} // namespace

QByteArray reportXmp(const PdfProperties& p) {
    // Placeholders are filled by number, not by position: the file name goes into dc:source as %5
    // and the keywords into pdf:Keywords as %4.
    const QString x =
        QStringLiteral(
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
            "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
            "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
            "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt>"
            "</dc:description>\n"
            "<dc:source>%5</dc:source>\n"
            "<pdf:Keywords>%4</pdf:Keywords>\n"
            "</rdf:Description>\n"
            "</rdf:RDF>\n"
            "</x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>")
            .arg(xmlEscaped(p.title), xmlEscaped(p.author), xmlEscaped(p.subject),
                 xmlEscaped(p.keywords), xmlEscaped(p.fileName));
    return x.toUtf8();
}

PdfCanvas::PdfCanvas() = default;

PdfCanvas::~PdfCanvas() {
    // An uncommitted document is thrown away with its temporary file.
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    writer_.reset();
    // After a commit file_ is already reset, so this discards only an unfinished document.
    if (file_) file_->cancelWriting();
}

QString PdfCanvas::begin(const QString& path, const PdfProperties& props) {
    path_ = path;
    file_ = std::make_unique<AtomicFileDevice>(path);
    // On failure nothing else is created; a device without error text gives a fixed reason.
    if (!file_->open(QIODevice::WriteOnly)) {
        const QString e = file_->errorString();
        file_.reset();
        return e.isEmpty() ? QStringLiteral("cannot be opened for writing") : e;
    }
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    // 72 dpi with point units makes drawing coordinates equal PDF points.
    writer_->setResolution(72);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer_->setTitle(props.title);
    writer_->setCreator(QStringLiteral("TAVIRON"));
    writer_->setDocumentXmpMetadata(reportXmp(props));
    painter_ = std::make_unique<QPainter>();
    // If the painter cannot start, the writer and device are dropped and the file is cancelled.
    if (!painter_->begin(writer_.get())) {
        painter_.reset();
        writer_.reset();
        file_->cancelWriting();
        file_.reset();
        return QStringLiteral("the PDF document cannot be started");
    }
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setPen(QPen(Qt::black, 1));
    // The first page exists from begin on, so the first newPage returns 2.
    pages_ = 1;
    return {};
}

QString PdfCanvas::commit() {
    // A second commit, or one after a failed begin, reports that no document is open.
    if (!painter_ || !file_) return QStringLiteral("no document is open");
    painter_->end();
    painter_.reset();
    writer_.reset();
    QString error;
    // A write error recorded on the device during painting takes precedence over the commit; any
    // error cancels the file.
    if (file_->failed()) error = file_->errorString();
    if (error.isEmpty() && !file_->commit())
        error = file_->errorString().isEmpty() ? QStringLiteral("the file cannot be written")
                                               : file_->errorString();
    if (!error.isEmpty()) file_->cancelWriting();
    file_.reset();
    return error;
}

int PdfCanvas::newPage() {
    if (writer_) writer_->newPage();
    // The count rises even without a writer.
    return ++pages_;
}

void PdfCanvas::setFont(const QString& family, bool bold, double pointSize) {
    if (painter_) painter_->setFont(reportFont(family, bold, pointSize));
}

void PdfCanvas::textOut(double x, double y, const QString& text) {
    if (!painter_) return;
    // Text is drawn in textColor_ and the pen is restored afterwards, so setColor affects only
    // lines and setTextColor only text.
    const QPen pen = painter_->pen();
    painter_->setPen(textColor_);
    painter_->drawText(QPointF(x, y), text);
    painter_->setPen(pen);
}

double PdfCanvas::textWidth(const QString& text) const {
    return painter_ ? QFontMetricsF(painter_->font()).horizontalAdvance(text) : 0;
}

void PdfCanvas::drawImage(const QRectF& rect, const QImage& image) {
    if (!painter_ || image.isNull()) return;
    // An opaque picture is what the PDF engine compresses as JPEG.
    const QImage opaque =
        image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    painter_->drawImage(rect, opaque);
}

void PdfCanvas::setColor(const QColor& color) {
    if (painter_) painter_->setPen(QPen(color, 1));
}

void PdfCanvas::setTextColor(const QColor& color) {
    textColor_ = color;
}

void PdfCanvas::rectangle(double x, double y, double w, double h) {
    if (!painter_) return;
    // No fill: only the outline, in the current pen.
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRectF(x, y, w, h));
}

void PdfCanvas::ellipse(double x, double y, double w, double h) {
    if (!painter_) return;
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(QRectF(x, y, w, h));
}

} // namespace taviron
