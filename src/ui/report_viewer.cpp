/*
 * Shows a written PDF report in a FitZoomView over a QPdfDocument and offers saving a copy,
 * printing and opening it in the system viewer from a toolbar. openReport sets path_, and the save
 * and external-open commands depend on it; a failed load clears it. Problems are reported through
 * tell(), which writes to the warning log instead of showing a box when the platform has no
 * screen, so tests never block on a modal message.
 */
#include "ui/report_viewer.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QUrl>

#include "files/atomic_device.h"
#include "ui/fit_zoom_view.h"

namespace taviron {

namespace {
// The offscreen and minimal platform plugins have no screen on which a message box could be
// answered.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Gives the reason that follows "cannot be shown: " in the load error. Error codes not listed here
// fall back to the generic text.
QString statusText(QPdfDocument::Error e) {
    switch (e) {
    case QPdfDocument::Error::None:
        return {};
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("the file does not exist");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("the file is not a PDF document");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("the file is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("the file's protection is not supported");
    default:
        return QStringLiteral("the file cannot be read");
    }
}
} // namespace

TReportViewer::TReportViewer(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ReportViewer"));
    setWindowTitle(QStringLiteral("TAVIRON REPORT"));
    // Closing only hides the window, so the viewer, its document and its path stay for the next
    // report.
    setAttribute(Qt::WA_DeleteOnClose, false);
    view_ = new FitZoomView(this);
    view_->setObjectName(QStringLiteral("ReportView"));
    // The view reads doc_, a member, so the document lives exactly as long as the window that
    // shows it.
    view_->setDocument(&doc_);
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("ReportToolBar"));
    bar->setMovable(false);
    addZoomActions(bar, view_);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Save as PDF\u2026"), this, [this] { SaveAsClick(); });
    bar->addAction(QStringLiteral("Print\u2026"), this, [this] { PrintClick(); });
    bar->addAction(QStringLiteral("Open in system viewer"), this, [this] { OpenExternalClick(); });
    resize(720, 900);
}

void TReportViewer::tell(const QString& text) {
    if (headless()) {
        qWarning("TAVIRON: %s", qPrintable(text));
        return;
    }
    QMessageBox::warning(this, QStringLiteral("TAVIRON"), text);
}

bool TReportViewer::openReport(const QString& path) {
    const QPdfDocument::Error e = doc_.load(path);
    if (e != QPdfDocument::Error::None) {
        lastError_ =
            QStringLiteral("The report \"%1\" cannot be shown: %2.").arg(path, statusText(e));
        // With path_ cleared, Save, Print and Open in system viewer treat the window as having no
        // report.
        path_.clear();
        tell(lastError_);
        return false;
    }
    lastError_.clear();
    path_ = path;
    // The caption in the language, then the file's name.
    setWindowTitle(windowTitle().section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") +
                   QFileInfo(path).fileName());
    view_->setFit(FitZoomView::Fit::Width);
    return true;
}

QString TReportViewer::saveCopy(const QString& target) const {
    if (path_.isEmpty()) return QStringLiteral("no report is open");
    const QFileInfo src(path_), dst(target);
    // canonicalFilePath() is empty for a file that does not exist, hence the exists() test;
    // comparing canonical paths catches the same file under another spelling or through a link.
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return QStringLiteral("the report cannot be saved onto itself");
    QFile in(path_);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    // The whole report is read into memory before the target is opened.
    const QByteArray bytes = in.readAll();
    AtomicFileDevice out(target);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    if (out.write(bytes) != bytes.size()) {
        // After a short write the pending file is dropped, so an existing target keeps its old
        // contents.
        out.cancelWriting();
        return out.errorString();
    }
    if (!out.commit()) return out.errorString();
    return {};
}

bool TReportViewer::printTo(QPrinter& printer) {
    const int n = doc_.pageCount();
    if (n < 1) return false;
    int first = 0, last = n - 1;
    // QPrinter counts pages from 1, the document from 0, and a fromPage() of 0 means all pages. A
    // range of 2 to 5 on a 3-page report prints indices 1 to 2.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(n - 1, printer.toPage() - 1);
    }
    QPainter p;
    if (!p.begin(&printer)) return false;
    const double dpi = printer.resolution();
    for (int i = first; i <= last; ++i) {
        // A new page is started before every page except the first, so no blank sheet is left at
        // the end.
        if (i > first) printer.newPage();
        const QSizeF pts = doc_.pagePointSize(i);
        const QRectF area = printer.pageLayout().paintRectPixels(int(dpi));
        // The target starts at 0,0 because the painter's origin is already the corner of the
        // printable area.
        const QRectF target(0, 0, area.width(), area.height());
        // The page at the printer's resolution, fitted with its aspect kept.
        const double scale = std::min(target.width() / pts.width(), target.height() / pts.height());
        const QSize px(int(pts.width() * scale), int(pts.height() * scale));
        const QImage img = doc_.render(i, px);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(px)), img);
    }
    // The result of end() decides success, so a failure in finishing the print job is reported
    // too.
    return p.end();
}

void TReportViewer::SaveAsClick() {
    // The suggested name is the report's own file name, which is empty when no report is open.
    const QString fn = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"),
                                                    QFileInfo(path_).fileName(),
                                                    QStringLiteral("PDF (*.pdf *.PDF)"));
    if (fn.isEmpty()) return;
    if (const QString e = saveCopy(fn); !e.isEmpty())
        tell(QStringLiteral("\"%1\" cannot be written: %2").arg(fn, e));
}

void TReportViewer::PrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    // The range is at least 1 to 1 even for a document without pages; printTo() then returns false
    // and the failure is reported.
    dlg.setMinMax(1, std::max(1, doc_.pageCount()));
    if (dlg.exec() != QDialog::Accepted) return;
    if (!printTo(printer)) tell(QStringLiteral("The report cannot be printed."));
}

void TReportViewer::OpenExternalClick() {
    // With no report open, the same message is shown without calling the system.
    if (path_.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path_)))
        tell(QStringLiteral("No program is set to show PDF files."));
}

} // namespace taviron
