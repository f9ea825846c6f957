#pragma once
// A PDF view whose fit-to-width and fit-to-page zooms are computed here: the page's point size
// at the screen's logical resolution against the viewport less the document margins, again on
// every resize. (The view's own fit modes render blank pages on Qt 6.4.) The help window reuses
// it.

#include <QPdfView>

class QToolBar;

namespace taviron {

class FitZoomView : public QPdfView {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    explicit FitZoomView(QWidget* parent = nullptr);

    void setFit(Fit fit);
    Fit fit() const { return fit_; }
    // Zoom by a factor (ends the fit mode).
    void zoomBy(double factor);
    // The zoom factor that makes the first page fill the viewport's width (or the whole page).
    double fitZoom(Fit fit) const;
    // Width in pixels the first page takes at the current zoom.
    double pageWidthPixels() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyFit();
    Fit fit_ = Fit::Width;
};

// The commands "Fit width", "Fit page", "Zoom in" and "Zoom out" of a view, on a tool bar.
void addZoomActions(QToolBar* bar, FitZoomView* view);

} // namespace taviron
