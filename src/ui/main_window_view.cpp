// The image view side of the main window: display pipeline, bars, zoom, cursor mark, mouse
// actions, histogram view and page changes.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/value_text.h"
#include "app/view_empty.h"
#include "app/view_geometry.h"
#include "app/view_model.h"
#include "app/view_pipeline.h"
#include "app/view_ruler.h"
#include "app/view_spectrum.h"
#include "config/language_ids.h"
#include "imaging/sharpness.h"
#include "imaging/threshold.h"
#include "ui/about_window.h"
#include "ui/click_label.h"
#include "ui/connect_window.h"
#include "ui/fft_window.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_camera.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/window_texts.h"

namespace taviron {

// The view side of the main window wires its widgets to handlers, turns the brightness, gamma,
// sharpness and structure-gamma controls into the shown picture, and handles zoom and fit, the
// cursor mark and rulers, the Camera page histogram, page changes and sharpness readouts. Per-page
// settings are read from and written to the config by key name through configInt and
// writeConfigInt. The OldBr, OldGama and OldSharp fields hold the last applied positions, so a
// signal repeating a value does not redraw. Pictures reach the view through DrawZoomed, which
// clears rulers and marks and refreshes the darkness histogram and the spectrum only when the
// fingerprint of wb.dbmp has changed. Marks are drawn by inverting shapes, so each one is erased
// by drawing it again at OldMark before the next.
void TFrmMain::connectHandlers() {
    connect(Loadbtn, &QToolButton::clicked, this, [this] { LoadbtnClick(); });
    connect(LoadImage1, &QAction::triggered, this, [this] { LoadbtnClick(); });
    connect(Savebtn, &QToolButton::clicked, this, [this] { SavebtnClick(); });
    connect(SaveImage1, &QAction::triggered, this, [this] { SavebtnClick(); });
    connect(ZeroTRBtn, &QToolButton::clicked, this, [this] { ZeroTRbtnClick(); });
    connect(Zoombtn, &QToolButton::clicked, this, [this] { ZoombtnClick(); });
    connect(UnZoombtn, &QToolButton::clicked, this, [this] { UnZoombtnClick(); });
    connect(FitZoombtn, &QToolButton::clicked, this, [this] { FitZoombtnClick(); });
    connect(Densitybtn, &QToolButton::clicked, this, [this] { DensitybtnClick(); });
    connect(Close1, &QAction::triggered, this, &QWidget::close);
    connect(Connect1, &QAction::triggered, this, [this] { Connect1Click(); });
    connect(Help1, &QAction::triggered, this, [this] { HelpClick(); });
    connect(About1, &QAction::triggered, this, [this] { AboutClick(); });
    connect(FFT1, &QAction::triggered, this, [this] { FFT1Click(); });
    connect(Analyze1, &QAction::triggered, this, [this] { Analyze1Click(); });
    connect(Alternative1, &QAction::triggered, this, [this] { Alternative1Click(); });
    // A null window pointer is ignored.
    auto showWindow = [](QWidget* w) {
        if (w) {
            w->show();
            w->raise();
        }
    };
    // selectPage is invoked only when the database window exists and offers a selectPage(int)
    // method, and it runs directly, before the window is shown.
    connect(OpenDBbtn, &QToolButton::clicked, this, [this, showWindow] {
        // The database window opens on the page of the main window's page.
        if (TVDBFrm && TVDBFrm->metaObject()->indexOfMethod("selectPage(int)") >= 0)
            QMetaObject::invokeMethod(TVDBFrm, "selectPage", Qt::DirectConnection,
                                      Q_ARG(int, activePage()));
        showWindow(TVDBFrm);
    });
    connectDatabaseHandlers();
    connect(Settings1, &QAction::triggered, this, [this] { Settings1Click(); });

    // The release signals are connected too because the change handlers take the left-button state
    // into account; a release gives one more call once the button is up.
    connect(DisplayBrBar, &QSlider::valueChanged, this, [this] { DisplayBrBarChange(); });
    connect(DisplayBrBar, &QSlider::sliderReleased, this, [this] { DisplayBrBarChange(); });
    connect(DisplayGammaBar, &QSlider::valueChanged, this, [this] { DisplayGammaBarChange(); });
    connect(DisplayGammaBar, &QSlider::sliderReleased, this, [this] { DisplayGammaBarChange(); });
    connect(ChgBRBarUp, &QToolButton::clicked, this, [this] { ChgBRBarClick(1); });
    connect(ChgBRBarDown, &QToolButton::clicked, this, [this] { ChgBRBarClick(-1); });
    connect(ChgGammabarUp, &QToolButton::clicked, this, [this] { ChgGammabarClick(1); });
    connect(ChgGammabarDown, &QToolButton::clicked, this, [this] { ChgGammabarClick(-1); });
    connect(BRRulerLabel, &ClickLabel::doubleClicked, this, [this] { BRRulerLabelDblClick(); });
    connect(GammaRulerLabel, &ClickLabel::doubleClicked, this,
            [this] { GammaRulerLabelDblClick(); });
    connect(SharpSpinEdit, &QSpinBox::valueChanged, this, [this] { SharpSpinEditChange(); });
    connect(structure->Gammabtn, &QPushButton::clicked, this, [this] { GammabtnClick(); });

    connect(AnalyseImage, &ImageView::mousePressed, this, &TFrmMain::AnalyseImageMouseDown);
    // Only the position of a move is used; buttons and modifiers are dropped.
    connect(
        AnalyseImage, &ImageView::mouseMoved, this,
        [this](QPoint p, Qt::MouseButtons, Qt::KeyboardModifiers) { AnalyseImageMouseMove(p); });
    connect(AnalyseImage, &ImageView::mouseReleased, this, &TFrmMain::AnalyseImageMouseUp);
    connect(AnalyseImage, &ImageView::mouseLeft, this, [this] { AnalyseImageMouseLeave(); });
    connect(camera->HistImg, &ClickLabel::clicked, this,
            [this](QPoint p, Qt::MouseButton) { HistImgMouseDown(p); });
    connect(camera->GrayImg, &QPushButton::clicked, this, [this] { GrayImgClick(); });
    connect(camera->FullImg, &QPushButton::clicked, this, [this] { FullImgClick(); });

    connect(Analyzepages, &QTabWidget::currentChanged, this,
            [this](int t) { AnalyzepagesChange(t); });
    connect(lams->MaskPageControl, &QTabWidget::currentChanged, this,
            [this](int i) { SubPageChange("MASKPAGE", i); });
    connect(plate->PlatePageControl, &QTabWidget::currentChanged, this,
            [this](int i) { SubPageChange("PLATEPAGE", i); });
    // The structure sub-page control has two connections: one stores the sub-page index, the other
    // (below) refreshes the spectrum when its page becomes visible.
    connect(structure->StructurePageControl, &QTabWidget::currentChanged, this,
            [this](int i) { SubPageChange("STRUCTPAGE", i); });
    connect(film->FilmParameterPages, &QTabWidget::currentChanged, this,
            [this](int i) { SubPageChange("FILMPAGE", i); });
    connect(structure->FFTAmplitude, &QSlider::valueChanged, this,
            [this] { FFTAmplitudeChange(); });
    connect(structure->StructurePageControl, &QTabWidget::currentChanged, this,
            [this] { refreshSpectrum(); });

    connect(lams->SharpResImgMask, &ClickLabel::clicked, this,
            [this] { SharpResImgClick(PG_LAMS); });
    connect(plate->SharpResImgP, &ClickLabel::clicked, this,
            [this] { SharpResImgClick(PG_PLATE); });
    connect(Image2, &ClickLabel::clicked, this, [this] { SharpResImgClick(PG_PLATE); });
    connect(structure->SharpResImgStr, &ClickLabel::clicked, this,
            [this] { SharpResImgClick(PG_STRUCTURE); });
    connect(film->SharpResImgF, &ClickLabel::clicked, this, [this] { SharpResImgClick(PG_FILM); });
    // A right click opens the sharpness menu at the clicked point; any other button runs
    // CrystalImgClick.
    connect(CrystalImg, &ClickLabel::clicked, this, [this](QPoint p, Qt::MouseButton b) {
        if (b == Qt::RightButton)
            SharpMenu->popup(CrystalImg->mapToGlobal(p));
        else
            CrystalImgClick();
    });
    connect(SharpPanel, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { SharpMenu->popup(SharpPanel->mapToGlobal(p)); });
    connect(SaveSharpness1, &QAction::triggered, this, [this] { SaveSharpnessClick(); });
    connect(ClearSharpness1, &QAction::triggered, this, [this] { ClearSharpnessClick(); });
    connect(plate->PlateTHBar, &QSlider::valueChanged, this, [this] { PlateTHBarChange(); });
    // The page-specific connections are made after the shared ones.
    connectPlatePage();
    connectLamsPage();
    connectStructurePage();
    connectFilmPage();
    connectCalibrationPage();
}

int TFrmMain::activePage() const {
    return pageOfTab(Analyzepages->currentIndex());
}

bool TFrmMain::leftButtonDown() const {
    // This reads the global button state, not the state carried by an event.
    return QApplication::mouseButtons() & Qt::LeftButton;
}

// --- configuration keys by name ------------------------------------------------------------------

int TFrmMain::configInt(const char* key, int def) const {
    const QString k = QString::fromLatin1(key);
    // Keys match without regard to case, and only among integer keys; the first match is read
    // through its reference into cfg, and an unknown key yields def.
    for (const ConfigKey& ck : configKeys())
        if (ck.isInt && ck.key.compare(k, Qt::CaseInsensitive) == 0)
            return *ck.intRef(const_cast<Config&>(cfg));
    return def;
}

QString TFrmMain::configString(const char* key, const QString& def) const {
    const QString k = QString::fromLatin1(key);
    // The same lookup as configInt, limited to text keys.
    for (const ConfigKey& ck : configKeys())
        if (!ck.isInt && ck.key.compare(k, Qt::CaseInsensitive) == 0)
            return *ck.textRef(const_cast<Config&>(cfg));
    return def;
}

// Asking with the default value + 1 makes a missing key never look unchanged: for value 5, a
// missing key returns 6, so the write still happens.
void TFrmMain::writeConfigInt(const char* key, int value) {
    if (configInt(key, value + 1) == value) return; // unchanged: spare the file
    cfg.setInt(cf, QString::fromLatin1(key), value);
}

// --- display pipeline ----------------------------------------------------------------------------

void TFrmMain::UpdateImage() {
    // The busy cursor is held for the whole redraw.
    BusyScope busyCursor(*this);
    const double g = GetVal(structure->GammaEdit->text().toStdString());
    // The edit gets the formatted but unclamped value back; only the display settings below use
    // the clamped gamma.
    structure->GammaEdit->setText(structGammaText(g));
    wb.page = activePage();
    DisplaySettings s;
    s.brPos = DisplayBrBar->value();
    s.gammaPos = DisplayGammaBar->value();
    s.sharp = SharpSpinEdit->value();
    s.structGamma = clampStructGamma(g);
    const PipelineResult r = viewMemo_->run(wb, s);
    // The settings are stored under the page's keys only when the pipeline reports a rebuild;
    // pages without display keys store nothing.
    if (r.rebuilt) {
        if (const auto keys = pageDisplayKeys(wb.page)) {
            writeConfigInt(keys->brd, s.brPos);
            writeConfigInt(keys->gamma, s.gammaPos);
            writeConfigInt(keys->sharp, s.sharp);
        }
    }
    // The elapsed time appears in status field 3 only when the pipeline reports one.
    if (r.elapsedMs) setStatus(3, QString::number(*r.elapsedMs));
    DrawZoomed(wb.rbmp);
    BRRulerLabel->setText(QString::number(DisplayBrBar->value()));
    GammaRulerLabel->setText(QString::number(DisplayGammaBar->value()));
}

void TFrmMain::SetDisplayBarPosition() {
    const auto keys = pageDisplayKeys(activePage());
    // On a page without display keys the bars keep their positions.
    if (!keys) return;
    // Signals are blocked so that setting the three controls neither runs their change handlers
    // nor redraws; the Old values below then match the new positions.
    const QSignalBlocker b1(DisplayBrBar), b2(DisplayGammaBar), b3(SharpSpinEdit);
    // Stored values are clamped to each control's range; missing brightness and gamma default to
    // 0, missing sharpness to SharpDefault.
    DisplayBrBar->setValue(std::clamp(configInt(keys->brd, 0), BrBarMin, BrBarMax));
    DisplayGammaBar->setValue(std::clamp(configInt(keys->gamma, 0), GammaBarMin, GammaBarMax));
    SharpSpinEdit->setValue(std::clamp(configInt(keys->sharp, SharpDefault), SharpMin, SharpMax));
    OldBr = DisplayBrBar->value();
    OldGama = DisplayGammaBar->value();
    OldSharp = SharpSpinEdit->value();
    BRRulerLabel->setText(QString::number(OldBr));
    GammaRulerLabel->setText(QString::number(OldGama));
}

void TFrmMain::DisplayBrBarChange() {
    // barChangeRedraws gets the new position, the last applied one and the left-button state.
    if (!barChangeRedraws(DisplayBrBar->value(), OldBr, leftButtonDown())) return;
    OldBr = DisplayBrBar->value();
    UpdateImage();
    // Besides any per-page key UpdateImage writes, the position is kept under DISPLAYBRIGHTNESS;
    // the step buttons and the reset by double click do not write this key.
    writeConfigInt("DISPLAYBRIGHTNESS", OldBr);
}

void TFrmMain::DisplayGammaBarChange() {
    if (!barChangeRedraws(DisplayGammaBar->value(), OldGama, leftButtonDown())) return;
    OldGama = DisplayGammaBar->value();
    UpdateImage();
    writeConfigInt("DISPLAYGAMMA", OldGama);
}

void TFrmMain::ChgBRBarClick(int delta) {
    {
        // The blocker is confined to this scope, so only setValue is silent and UpdateImage below
        // redraws once.
        const QSignalBlocker b(DisplayBrBar);
        DisplayBrBar->setValue(stepBar(DisplayBrBar->value(), delta, BrBarMin, BrBarMax));
    }
    // OldBr is updated first, so a later signal carrying the same value does not redraw again.
    OldBr = DisplayBrBar->value();
    UpdateImage();
}

void TFrmMain::ChgGammabarClick(int delta) {
    {
        const QSignalBlocker b(DisplayGammaBar);
        DisplayGammaBar->setValue(
            stepBar(DisplayGammaBar->value(), delta, GammaBarMin, GammaBarMax));
    }
    OldGama = DisplayGammaBar->value();
    UpdateImage();
}

void TFrmMain::BRRulerLabelDblClick() {
    {
        const QSignalBlocker b(DisplayBrBar);
        // A double click on the ruler label resets brightness to 0.
        DisplayBrBar->setValue(0);
    }
    OldBr = 0;
    UpdateImage();
}

void TFrmMain::GammaRulerLabelDblClick() {
    {
        const QSignalBlocker b(DisplayGammaBar);
        DisplayGammaBar->setValue(0);
    }
    OldGama = 0;
    UpdateImage();
}

void TFrmMain::SharpSpinEditChange() {
    // Only a value different from the last applied one redraws.
    if (SharpSpinEdit->value() == OldSharp) return;
    OldSharp = SharpSpinEdit->value();
    UpdateImage();
}

void TFrmMain::GammabtnClick() {
    // Unlike UpdateImage, the edit here receives the clamped value.
    const double g = clampStructGamma(GetVal(structure->GammaEdit->text().toStdString()));
    structure->GammaEdit->setText(structGammaText(g));
    // StructureContrast works on the workbench with the current brightness position, and the
    // display plane dbmp is shown rather than rbmp.
    StructureContrast(wb, DisplayBrBar->value(), g);
    DrawZoomed(wb.dbmp);
}

// --- zoom and view -------------------------------------------------------------------------------

void TFrmMain::DrawZoomed(const Plane& abmp) {
    AnalyseImage->showPlane(abmp, ZoomOn);
    updateFit();
    noteShownImage();
    wb.rulers.clear(); // the new picture holds no measured distance
    // The old mark and ruler start belong to the previous picture; since marks are drawn by
    // inversion, inverting them again would put a stray mark on the new one.
    StartPos = noPoint();
    OldMark = noPoint();
}

double TFrmMain::fitViewScale() const {
    // Without fit, the scale is 1.0, which is also what updateFit applies after fit is turned off.
    if (!FitOn) return 1.0;
    return fitScale(AnalyseImage->image().size(), ImageScroll->maximumViewportSize());
}

void TFrmMain::updateFit() {
    const double s = fitViewScale();
    // The scale is set only when it differs from the current one.
    if (s != AnalyseImage->displayScale()) AnalyseImage->setDisplayScale(s);
}

void TFrmMain::noteShownImage() {
    const size_t f = planeFingerprint(wb.dbmp);
    // The fingerprint is always taken of wb.dbmp, whatever plane was shown; if it is unchanged,
    // the histogram and spectrum are left as they are.
    if (f == dbmpFingerprint_) return;
    dbmpFingerprint_ = f;
    structure->PlateStructHist->setImage(darknessHistogramPicture(wb.dbmp));
    spectrumStale_ = true;
    // The spectrum is marked stale and recomputed at once only if visible, through a zero timer
    // after the current handler returns; otherwise refreshSpectrum does it once its page is shown.
    if (spectrumVisible()) QTimer::singleShot(0, this, [this] { refreshSpectrum(); });
}

bool TFrmMain::spectrumVisible() const {
    return Analyzepages->currentIndex() == TAB_STRUCTURE &&
           structure->StructurePageControl->currentWidget() == structure->StructSpectrumPage;
}

void TFrmMain::refreshSpectrum() {
    // FFTAmplitudeChange clears the stale flag, so the spectrum is computed once per changed
    // picture.
    if (spectrumStale_ && spectrumVisible()) FFTAmplitudeChange();
}

void TFrmMain::FitZoombtnClick() {
    FitOn = !FitOn;
    FitZoombtn->setChecked(FitOn);
    // Turning fit on while zoomed resets the zoom to 1 and redraws rbmp; any other case only
    // recomputes the scale.
    if (FitOn && ZoomOn > 1) {
        // The whole picture with its overlay, as 1:1 shows it.
        ZoomOn = 1;
        DrawZoomed(wb.rbmp);
    } else {
        updateFit();
    }
}

void TFrmMain::ZoombtnClick() {
    // Zooming shows pixels enlarged: the picture is no longer fitted into the window.
    FitOn = false;
    FitZoombtn->setChecked(false);
    AnalyseImage->setDisplayScale(1.0);
    ZoomOn = zoomIn(ZoomOn);
    // Keep the middle of the visible part in the middle.
    QScrollBar* h = ImageScroll->horizontalScrollBar();
    QScrollBar* v = ImageScroll->verticalScrollBar();
    // The viewport centre is kept as a fraction of the widget: with scroll value 200, viewport 800
    // and widget 1600, cx is (200 + 400) / 1600 = 0.375; at width 3200 after zooming, the bar is
    // set to 0.375 × 3200 − 400 = 800.
    const double cx = (h->value() + ImageScroll->viewport()->width() / 2.0) / AnalyseImage->width();
    const double cy =
        (v->value() + ImageScroll->viewport()->height() / 2.0) / AnalyseImage->height();
    DrawZoomed(wb.rbmp);
    h->setValue(int(cx * AnalyseImage->width() - ImageScroll->viewport()->width() / 2.0));
    v->setValue(int(cy * AnalyseImage->height() - ImageScroll->viewport()->height() / 2.0));
}

void TFrmMain::UnZoombtnClick() {
    // Pixel for pixel, with the overlay of the current result (the display pipeline would
    // replace the result picture by the bare image).
    FitOn = false;
    FitZoombtn->setChecked(false);
    // At zoom 1 there is no redraw, because DrawZoomed would clear the rulers.
    if (ZoomOn == 1) {
        updateFit(); // the shown picture as it is, rulers included
        return;
    }
    ZoomOn = 1;
    DrawZoomed(wb.rbmp);
}

void TFrmMain::DrawMark(int X, int Y, bool Kreis) {
    // Plate dots: a circle of the shown class's mean dot size (not zoomed) beside the scale.
    int classRadius = 0;
    // The class circle is used only for a circle mark with an active alternative while measuring
    // plate dots.
    if (Kreis && actx && actx->ActAlternative && wb.MESSTYPE == MT_PLATEDOT)
        classRadius = classCircleRadius(actx->ActAlternative->area);
    // Inverting the same shapes twice restores the picture, which is how every caller erases the
    // previous mark at OldMark.
    AnalyseImage->invertShapes(
        markShapes(X, Y, Kreis, ZoomOn, wb.units.PixelperInch, StartPos, classRadius));
    // Only positive coordinates update the status and OldMark, so a mark in row or column 0 is not
    // remembered for erasing.
    if (X > 0 && Y > 0) {
        // With a ruler started, status field 0 shows the distance from the start to this point.
        if (isSet(StartPos))
            setStatus(
                0, rulerText(imageDistance(StartPos, QPoint(X, Y), ZoomOn), wb.units.PixelperInch));
        OldMark = QPoint(X, Y);
    }
}

void TFrmMain::AnalyseImageMouseMove(QPoint p) {
    // No marks are drawn in live view.
    if (liveView) return;
    if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
    DrawMark(p.x(), p.y(), true);
    setStatus(1, QString::number(p.x()));
    setStatus(2, QString::number(p.y()));
}

void TFrmMain::AnalyseImageMouseLeave() {
    if (liveView) return;
    if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
    OldMark = noPoint();
}

void TFrmMain::AnalyseImageMouseDown(QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier;
    const bool hasClass = actx && actx->ActAlternative != nullptr;
    // mouseDownAction chooses from live view, left button, modifiers, manual mode and whether a
    // class is active; every case except Ignore erases the old mark first.
    switch (mouseDownAction(liveView, b == Qt::LeftButton, ctrl, shift, ManOn, hasClass)) {
    case MouseDownAction::Ignore:
        return;
    case MouseDownAction::ResetView:
        if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
        // The bar positions are restored from the config without redrawing, and then the display
        // plane is shown.
        SetDisplayBarPosition();
        StartPos = noPoint();
        OldMark = noPoint();
        DrawZoomed(wb.dbmp);
        return;
    case MouseDownAction::StartRuler:
        if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
        OldMark = noPoint();
        // StartPos is set before drawing, so markShapes and the status readout already see the
        // ruler start.
        StartPos = p;
        DrawMark(p.x(), p.y(), true);
        return;
    case MouseDownAction::EditDot:
        if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
        OldMark = noPoint();
        // The view point is converted to image coordinates by the zoom factor before the dot edit.
        editDotAt(viewToImage(p, ZoomOn), ctrl, shift);
        StartPos = noPoint();
        OldMark = noPoint();
        return;
    case MouseDownAction::ClearRuler:
        if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
        StartPos = noPoint();
        OldMark = noPoint();
        return;
    }
}

void TFrmMain::AnalyseImageMouseUp(QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier;
    // mouseUpAction also weighs line mode and whether a ruler start exists.
    const MouseUpAction a =
        mouseUpAction(liveView, b == Qt::LeftButton, ctrl, shift, LineOn, StartPos);
    if (a == MouseUpAction::None) return;
    if (isSet(OldMark)) DrawMark(OldMark.x(), OldMark.y(), true);
    if (a == MouseUpAction::LineWidth) {
        const QPoint start = StartPos;
        CalcLine(p, start);
        showLineModePanels(wb, activePage());
        mirrorPanels();
    } else if (a == MouseUpAction::Distance) {
        // The distance is measured in image pixels, with the zoom factored out.
        const double d = imageDistance(StartPos, p, ZoomOn);
        const DistanceTexts t =
            distanceTexts(d, wb.units.PixelperInch, wb.units.SUnits, wb.units.Digits);
        setStatus(0, t.length);
        setStatus(3, t.pixels);
        // Kept in the workbench, so that the report draws it into its picture as well.
        wb.rulers.push_back(distanceRuler(StartPos, p, ZoomOn, t.length));
        // The new ruler is drawn at once at the current zoom.
        AnalyseImage->drawRuler(wb.rulers.back(), ZoomOn);
    }
    // Each handled release ends the ruler and forgets the mark.
    StartPos = noPoint();
    OldMark = noPoint();
}

// --- histogram view of the Camera page
// -------------------------------------------------------------

void TFrmMain::DrawHist() {
    QImage img(HistImgWidth, HistImgHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawRect(0, 0, HistImgWidth - 1, HistImgHeight - 1);
    const THist& h = wb.aHist;
    p.setPen(QColor(192, 192, 192));
    // Each marker line runs from y 103 up to y 3 at the x given by the histogram value itself.
    p.drawLine(h.l, 103, h.l, 3);
    p.drawLine(h.r, 103, h.r, 3);
    p.setPen(QColor(0, 255, 255));
    p.drawLine(h.TH, 103, h.TH, 3);
    camera->PercLabel->setText(QString::fromStdString(SetVal(wb.units.Digits, h.pc / 100.0)) +
                               QLatin1Char('%'));
    p.setPen(Qt::blue);
    const std::vector<int> bars = histBarHeights(h);
    // Bar j is drawn in column j upward from y 103; bars of zero height are skipped.
    for (int j = 0; j < int(bars.size()); ++j)
        if (bars[size_t(j)] > 0) p.drawLine(j, 103, j, 103 - bars[size_t(j)]);
    p.end();
    camera->HistImg->setImage(img);
    camera->Label12->setText(readoutText(lang, dynamicRangeText(wb.maxbr, wb.minbr), true));
    camera->Label13->setText(readoutText(lang, thresholdText(h.TH, wb.maxbr, wb.minbr), false));
}

void TFrmMain::HistImgMouseDown(QPoint p) {
    // The clicked column plus one becomes the threshold: a click at x 99 gives 100.
    const int th = p.x() + 1;
    // BinImg binarizes dbmp into rbmp at this threshold and returns the share in hundredths of a
    // percent, so 1234 is shown as "12.34%".
    const int pc = BinImg(wb.dbmp, wb.rbmp, th);
    camera->PercLabel->setText(QStringLiteral("%1%").arg(pc / 100.0, 5, 'f', 2));
    // Stored so that DrawHist draws the threshold line at the clicked position; rbmp is then
    // shown.
    wb.aHist.TH = uint16_t(th);
    DrawHist();
    DrawZoomed(wb.rbmp);
}

void TFrmMain::GrayImgClick() {
    ZoomOn = 1;
    DrawZoomed(wb.ibmp);
}

void TFrmMain::FullImgClick() {
    ZoomOn = 1;
    DrawZoomed(wb.dbmp);
}

// --- result reset
// ----------------------------------------------------------------------------------

void TFrmMain::ShowLabels() {
    // Each label entry is matched to a child widget by object name; names without a widget are
    // skipped.
    for (const auto& [name, text] : wb.labels.entries())
        if (auto* l = findChild<QLabel*>(QString::fromStdString(name)))
            l->setText(QString::fromStdString(text));
}

void TFrmMain::ShowEmpty() {
    taviron::ShowEmpty(wb, lang.count() > 0 ? &lang : nullptr);
    ShowLabels();
    mirrorPanels();
}

void TFrmMain::showPagePanels(std::initializer_list<const char*> names, bool visible) {
    // Names with no matching widget are skipped.
    for (const char* n : names)
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(n))) w->setVisible(visible);
}

// --- page changes
// ----------------------------------------------------------------------------------

void TFrmMain::endManualAndLineModes() {
    ManOn = false;
    LineOn = false;
    // All six manual and line buttons are unchecked, whichever page they belong to.
    for (QPushButton* b : {plate->ManPlatebtn, lams->ManMaskbtn, film->ManFilmbtn, lams->LineBtn,
                           plate->FLinebtn, film->FilmLinebtn})
        b->setChecked(false);
    film->FilmParameterPages->hide();
}

void TFrmMain::AnalyzepagesChange(int tab) {
    endManualAndLineModes();
    Varianzlabel->hide();
    SharpPanel->setPalette(QPalette());
    stopCollecting();
    wb.page = pageOfTab(tab);
    {
        // BRBar starts from cfg.BRBAR clamped to −4..6, with its signals blocked.
        const QSignalBlocker b(BRBar);
        BRBar->setValue(std::clamp(cfg.BRBAR, -4, 6));
        if (const auto keys = pageDisplayKeys(wb.page)) {
            // A saved sharpness reference (greater than 0) on the page brings that page's
            // brightness key back in place of the global value.
            SharpRef = configInt(keys->sharp, 0);
            if (SharpRef > 0) BRBar->setValue(std::clamp(configInt(keys->br, 0), -4, 6));
        }
    }
    // The display bars follow after the page is set, and the spectrum is refreshed if it has just
    // become visible.
    SetDisplayBarPosition();
    refreshSpectrum();
}

void TFrmMain::SubPageChange(const char* key, int index) {
    // A negative index, meaning no current tab, is not stored.
    if (index >= 0) writeConfigInt(key, index);
}

// --- sharpness readouts
// ----------------------------------------------------------------------------

void TFrmMain::SharpResImgClick(int page) {
    uint32_t ct255 = 0, ct = 0;
    double brf = 0, ri = 0, rs = 0;
    // Sharpness is measured over a fixed rectangle of dbmp; the extra output values are not used.
    const double r = GetCombinedSharpness(wb.dbmp, TRect{50, 50, 50 + 1180, 50 + 924}, 0, ct255, ct,
                                          brf, ri, rs);
    const QString text = QString::number(roundEven(r / 7));
    // Pages other than these four get no readout.
    switch (page) {
    case PG_LAMS:
        lams->SharpResLabelMask->setText(text);
        break;
    case PG_PLATE:
        plate->SharpResLabelP->setText(text);
        break;
    case PG_STRUCTURE:
        structure->SharpResLabelStr->setText(text);
        break;
    case PG_FILM:
        film->SharpResLabelF->setText(text);
        break;
    default:
        break;
    }
}

void TFrmMain::SaveSharpnessClick() {
    // A reference is saved only when none exists; ClearSharpnessClick must run first to replace
    // one.
    if (SharpRef != 0) return;
    SharpRef = wb.Maxsharp;
    if (const auto keys = pageDisplayKeys(activePage())) {
        // The rounded reference and the BRBar position are what AnalyzepagesChange reads back for
        // this page.
        writeConfigInt(keys->sharp, int(roundEven(SharpRef)));
        writeConfigInt(keys->br, BRBar->value());
    }
    Varianzlabel->show();
}

void TFrmMain::ClearSharpnessClick() {
    // With the stored sharpness at 0, AnalyzepagesChange keeps the global brightness position on
    // this page.
    if (const auto keys = pageDisplayKeys(activePage())) writeConfigInt(keys->sharp, 0);
    SharpRef = 0;
}

void TFrmMain::PlateTHBarChange() {
    plate->StructContrast->setText(QString::number(plate->PlateTHBar->value()));
}

// --- FFT
// ---------------------------------------------------------------------------------------------

void TFrmMain::FFT1Click() {
    // Without an FFT window nothing happens.
    if (!FFTForm) return;
    FFTForm->Draw(wb.dbmp);
    FFTForm->show();
    FFTForm->raise();
}

void TFrmMain::FFTAmplitudeChange() {
    // This uses the same workspace as the structure analysis, created here if it does not exist
    // yet.
    if (!fftWs_) fftWs_ = std::make_unique<FftWorkspace>();
    BusyScope busyCursor(*this);
    double spread = 0;
    const Plane detail = spectrumDetail(*fftWs_, wb.dbmp, structure->FFTAmplitude->value(), spread);
    // Clearing the flag stops refreshSpectrum from recomputing until the shown picture changes.
    spectrumStale_ = false;
    structure->MottleImage->setImage(planeToImage(detail));
    // The spread is shown with one decimal.
    structure->FFTStdDevLabel->setText(QString::number(spread, 'f', 1));
}

// --- commands handed to the measuring procedures
// ------------------------------------------------------

void TFrmMain::Analyze1Click() {
    switch (Analyzepages->currentIndex()) {
    case TAB_LAMS:
        // The menu command clicks the page's button, so that button's own handler runs; other tabs
        // do nothing.
        lams->AnalyzeMaskbtn->click();
        break;
    case TAB_PLATE:
        plate->AnalyzePlateBtn->click();
        break;
    default:
        break;
    }
}

void TFrmMain::Alternative1Click() {
    if (Analyzepages->currentIndex() == TAB_PLATE) plate->Alternativebtn->click();
}

} // namespace taviron
