#pragma once
// A report canvas that writes one PDF file: A4, 72 dpi (one unit is one point), no margins,
// pictures JPEG-compressed. The file is written to a temporary file beside the target and
// renamed over it only by commit(), so a failed report leaves no file behind and never a
// half-written one.

#include <QPainter>
#include <QPdfWriter>

#include <memory>

#include "files/atomic_device.h"
#include "reports/report_canvas.h"

namespace taviron {

// Document properties. The title goes into the information dictionary; title, author, subject,
// keywords and file name into the XMP metadata.
struct PdfProperties {
    QString title = QStringLiteral("TAVIRON REPORT");
    QString author = QStringLiteral("https://www.taviron.example");
    QString subject = QStringLiteral("TAVIRON REPORT");
    QString keywords = QStringLiteral("OSKAV TAVIRON");
    QString fileName; // the final path of the report
};

// The XMP packet of the properties.
QByteArray reportXmp(const PdfProperties& p);

class PdfCanvas : public ReportCanvas {
public:
    PdfCanvas();
    ~PdfCanvas() override;

    // Opens the temporary file and the first page; an empty text on success, else the reason.
    QString begin(const QString& path, const PdfProperties& props);
    // Ends the document and puts the file in place; an empty text on success, else the reason.
    // After a failure nothing is left at the path nor beside it.
    QString commit();
    bool active() const { return painter_ && painter_->isActive(); }

    int newPage() override;
    void setFont(const QString& family, bool bold, double pointSize) override;
    void textOut(double x, double y, const QString& text) override;
    double textWidth(const QString& text) const override;
    void drawImage(const QRectF& rect, const QImage& image) override;
    void setColor(const QColor& color) override;
    void setTextColor(const QColor& color) override;
    void rectangle(double x, double y, double w, double h) override;
    void ellipse(double x, double y, double w, double h) override;

private:
    std::unique_ptr<AtomicFileDevice> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    QString path_;
    int pages_ = 0;
    QColor textColor_ = Qt::black;
};

} // namespace taviron
