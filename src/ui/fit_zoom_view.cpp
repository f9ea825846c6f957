/*
 * Zooms a multi-page PDF view by a fit mode that is worked out again whenever the document changes
 * or the view is resized, or by plain factors that leave the fit mode. fitZoom holds the
 * arithmetic that applyFit uses.
 */
#include "ui/fit_zoom_view.h"

#include <QGuiApplication>
#include <QPdfDocument>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace taviron {

namespace {
// Pixels per point of the screen, as the view scales pages.
double screenScale() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // A point is 1/72 inch, so at the usual 96 logical dpi a point is 1.333 pixels; without a
    // screen, 96 is assumed.
    return (s ? s->logicalDotsPerInch() : 96.0) / 72.0;
}
} // namespace

FitZoomView::FitZoomView(QWidget* parent) : QPdfView(parent) {
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::Custom);
    // A scroll bar that comes and goes would change the width the page is fitted to.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A newly loaded document is fitted at once in the current mode.
    connect(this, &QPdfView::documentChanged, this, [this] { applyFit(); });
}

void FitZoomView::setFit(Fit fit) {
    fit_ = fit;
    applyFit();
}

void FitZoomView::zoomBy(double factor) {
    fit_ = Fit::None;
    // Bounded to 0.1–10, so repeated zooming stops at those limits.
    setZoomFactor(std::clamp(zoomFactor() * factor, 0.1, 10.0));
}

double FitZoomView::fitZoom(Fit fit) const {
    const QPdfDocument* doc = document();
    // Without a page to measure, or with no fit mode, the current zoom is returned unchanged.
    if (!doc || doc->pageCount() < 1 || fit == Fit::None) return zoomFactor();
    const QSizeF page = doc->pagePointSize(0) * screenScale();
    if (page.width() <= 0 || page.height() <= 0) return zoomFactor();
    const QMargins m = documentMargins();
    const QSize vp = viewport()->size();
    const double w = double(vp.width() - m.left() - m.right());
    const double h = double(vp.height() - m.top() - m.bottom());
    const double zw = w / page.width();
    // Example: an A4 page 595 points wide is 793 pixels at 96 dpi; in a viewport 1000 wide with
    // 6-pixel margins on each side, the width fit is 988 / 793 ≈ 1.25. The page fit takes the
    // smaller of this and the height ratio.
    const double z = fit == Fit::Width ? zw : std::min(zw, h / page.height());
    // A tiny or negative viewport still gives a zoom of at least 0.05.
    return std::max(0.05, z);
}

double FitZoomView::pageWidthPixels() const {
    const QPdfDocument* doc = document();
    if (!doc || doc->pageCount() < 1) return 0;
    return doc->pagePointSize(0).width() * screenScale() * zoomFactor();
}

void FitZoomView::applyFit() {
    if (fit_ != Fit::None) setZoomFactor(fitZoom(fit_));
}

void FitZoomView::resizeEvent(QResizeEvent* e) {
    QPdfView::resizeEvent(e);
    applyFit();
}

void addZoomActions(QToolBar* bar, FitZoomView* view) {
    bar->addAction(QStringLiteral("Fit width"), view,
                   [view] { view->setFit(FitZoomView::Fit::Width); });
    bar->addAction(QStringLiteral("Fit page"), view,
                   [view] { view->setFit(FitZoomView::Fit::Page); });
    // 1.25 and 0.8 undo each other, so zooming in and then out returns to the same zoom unless a
    // bound was hit.
    bar->addAction(QStringLiteral("Zoom in"), view, [view] { view->zoomBy(1.25); });
    bar->addAction(QStringLiteral("Zoom out"), view, [view] { view->zoomBy(0.8); });
}

} // namespace taviron
