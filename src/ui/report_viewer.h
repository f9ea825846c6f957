#pragma once
// TReportViewer: shows a written report (all pages), non-modal, with fit width, fit page and
// zoom, and saves a copy, prints it or hands it to the system's PDF viewer.

#include <QMainWindow>
#include <QPdfDocument>

class QPrinter;

namespace taviron {

class FitZoomView;

class TReportViewer : public QMainWindow {
    Q_OBJECT
public:
    explicit TReportViewer(QWidget* parent = nullptr);

    // Loads a report; false (and a message box unless headless) when it does not load.
    bool openReport(const QString& path);
    const QString& path() const { return path_; }
    QPdfDocument* document() { return &doc_; }
    FitZoomView* view() const { return view_; }

    // Copies the report byte for byte to target (temporary file, then rename); an empty text on
    // success, else the reason. The report itself is never a target.
    QString saveCopy(const QString& target) const;
    // Prints the pages of the printer's range, each rendered at the printer's resolution and
    // fitted into the page with its aspect kept; false when nothing could be printed.
    bool printTo(QPrinter& printer);

    // The operator's commands.
    void SaveAsClick();
    void PrintClick();
    void OpenExternalClick();

    // Error of the last openReport (empty when it loaded).
    const QString& lastError() const { return lastError_; }

private:
    void tell(const QString& text);

    QPdfDocument doc_;
    FitZoomView* view_;
    QString path_;
    QString lastError_;
};

} // namespace taviron
