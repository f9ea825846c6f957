#pragma once
// The drawing operations the report bodies use. Positions are in points on an A4 page
// (595 x 842), x from the left edge, y from the top edge to the text baseline or to the top of
// a picture. PdfCanvas writes a PDF file; RecordingCanvas keeps the calls for the tests.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

namespace taviron {

constexpr double A4Width = 595;
constexpr double A4Height = 842;

class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;

    // Adds a page and returns its number (the first page is 1 and exists from the start).
    virtual int newPage() = 0;
    // Font of the following texts.
    virtual void setFont(const QString& family, bool bold, double pointSize) = 0;
    // Text with its baseline at y.
    virtual void textOut(double x, double y, const QString& text) = 0;
    // Width of a text in the current font, in points.
    virtual double textWidth(const QString& text) const = 0;
    // A picture scaled into the rectangle (JPEG-compressed in the file).
    virtual void drawImage(const QRectF& rect, const QImage& image) = 0;
    // Colour of the following rectangles and ellipses (texts are black unless setTextColor).
    virtual void setColor(const QColor& color) = 0;
    // Colour of the following texts (black at the start).
    virtual void setTextColor(const QColor& color) = 0;
    // Stroked outlines in the current colour.
    virtual void rectangle(double x, double y, double w, double h) = 0;
    virtual void ellipse(double x, double y, double w, double h) = 0;
};

// Keeps every call in order; texts are measured with the real font metrics.
class RecordingCanvas : public ReportCanvas {
public:
    enum class Op { NewPage, Font, Text, Image, Color, Rect, Ellipse };
    struct Call {
        Op op;
        QRectF rect;  // Text: (x, y, 0, 0); Image/Rect/Ellipse: the rectangle
        QString text; // Text: the text; Font: the family
        QColor color; // colour in effect
        bool bold = false;
        double size = 0; // font size in effect
        QImage image;
        QColor textColor = Qt::black; // Text: its colour
    };

    int newPage() override;
    void setFont(const QString& family, bool bold, double pointSize) override;
    void textOut(double x, double y, const QString& text) override;
    double textWidth(const QString& text) const override;
    void drawImage(const QRectF& rect, const QImage& image) override;
    void setColor(const QColor& color) override;
    void setTextColor(const QColor& color) override;
    void rectangle(double x, double y, double w, double h) override;
    void ellipse(double x, double y, double w, double h) override;

    const std::vector<Call>& calls() const { return calls_; }
    // The first text call with exactly this text, or nullptr.
    const Call* findText(const QString& text) const;
    // All calls of one kind.
    std::vector<Call> ofKind(Op op) const;

private:
    std::vector<Call> calls_;
    QFont font_;
    QColor color_ = Qt::black;
    QColor textColor_ = Qt::black;
    int pages_ = 1;
};

// A font at a size in points for a 72-dpi page, so that one unit is one point.
QFont reportFont(const QString& family, bool bold, double pointSize);

} // namespace taviron
