/*
 * Builds the LAMS page: a 2-by-3 button grid, five result panels (dot area, ruling and angle, edge
 * factor, frequency, line width), a sharpness row, and a tab widget with a values table, a
 * scrolling histogram, parameters and an empty statistics tab. Result rows come from
 * ResultPanel::addRow, which returns the value label; each caption label is fetched back from its
 * panel by object name right after its row is added. The helper legend draws the colour keys of
 * the values table.
 */
#include "ui/page_lams.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace taviron {

namespace {
// Legend square of a size class in the values table.
QLabel* legend(QWidget* parent, const QColor& fill, const QColor& outline) {
    // A 14 by 14 image; drawRect(0, 0, 13, 13) with the default one-pixel pen traces its outermost
    // ring of pixels, so the fill shows inside and the outline on the border.
    QImage img(14, 14, QImage::Format_RGB32);
    img.fill(fill);
    QPainter p(&img);
    p.setPen(outline);
    p.drawRect(0, 0, 13, 13);
    // Ending the painter here finishes drawing on img before it is copied into the pixmap.
    p.end();
    auto* l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(img));
    return l;
}
} // namespace

LamsPage::LamsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LAMS"));
    auto* v = new QVBoxLayout(this);

    auto* buttons = new QGridLayout;
    AnalyzeMaskbtn = makeButton(this, "AnalyzeMaskbtn", tr("Analyze"));
    ManMaskbtn = makeToggle(this, "ManMaskbtn", tr("Manual"));
    AnalyzeMaskStruct = makeButton(this, "AnalyzeMaskStruct", tr("Pixel Pattern"));
    AutoLine = makeButton(this, "AutoLine", tr("Line Pattern"));
    // LineBtn is a toggle, like ManMaskbtn, while the other three are plain buttons.
    LineBtn = makeToggle(this, "LineBtn", tr("Line Width"));
    buttons->addWidget(AnalyzeMaskbtn, 0, 0);
    buttons->addWidget(ManMaskbtn, 0, 1);
    buttons->addWidget(AnalyzeMaskStruct, 0, 2);
    buttons->addWidget(AutoLine, 1, 0);
    buttons->addWidget(LineBtn, 1, 1);
    v->addLayout(buttons);

    LAMSDotAreaPanel = new ResultPanel(this, "LAMSDotAreaPanel");
    MaskDotAreaRes = LAMSDotAreaPanel->addRow("DotAreaCapMask", tr("Dot Area"), "MaskDotAreaRes",
                                              QStringLiteral("---%"));
    // The caption label is looked up after its addRow; findChild gives nullptr if the names
    // differ.
    DotAreaCapMask = LAMSDotAreaPanel->findChild<QLabel*>(QStringLiteral("DotAreaCapMask"));
    v->addWidget(LAMSDotAreaPanel);

    LAMSSRPanel = new ResultPanel(this, "LAMSSRPanel");
    // Created without a parent; addRow places it beside the L/cm value as the row's trailing
    // widget.
    FixLAMSScreenbtn = makeToggle(nullptr, "FixLAMSScreenbtn", tr("Fix"));
    LCMResult = LAMSSRPanel->addRow("LCMlabelMask", tr("L/cm"), "LCMResult", QStringLiteral("---"),
                                    FixLAMSScreenbtn);
    LCMlabelMask = LAMSSRPanel->findChild<QLabel*>(QStringLiteral("LCMlabelMask"));
    AlphaRes = LAMSSRPanel->addRow("AlphaCapMask", tr("Alpha"), "AlphaRes", QStringLiteral("---°"));
    AlphaCapMask = LAMSSRPanel->findChild<QLabel*>(QStringLiteral("AlphaCapMask"));
    v->addWidget(LAMSSRPanel);

    LAMSDotDetailspanel = new ResultPanel(this, "LAMSDotDetailspanel");
    LAMSEdgeFaktorRes = LAMSDotDetailspanel->addRow("EdgefaktorTitle", tr("Edge Factor"),
                                                    "LAMSEdgeFaktorRes", QStringLiteral("-.--"));
    EdgefaktorTitle = LAMSDotDetailspanel->findChild<QLabel*>(QStringLiteral("EdgefaktorTitle"));
    v->addWidget(LAMSDotDetailspanel);

    LAMSFreqPanel = new ResultPanel(this, "LAMSFreqPanel");
    // The freq and cycle values start as bare unit text, /mm and µm, with no placeholder number.
    FreqLabel =
        LAMSFreqPanel->addRow("FreqTitleLabel", tr("Freq:"), "FreqLabel", QStringLiteral("/mm"));
    PeriodeLabel =
        LAMSFreqPanel->addRow("CycleLabel", tr("Cycle:"), "PeriodeLabel", QStringLiteral("µm"));
    v->addWidget(LAMSFreqPanel);

    LamsLineWidthPanel = new ResultPanel(this, "LamsLineWidthPanel");
    LineWidthRes = LamsLineWidthPanel->addRow(
        "LineWidthLabel", tr("Line Width"), "LineWidthRes", QStringLiteral("---"),
        makeLabel(nullptr, "LWMicronsLabel", QStringLiteral("µm")));
    v->addWidget(LamsLineWidthPanel);

    auto* sharpRow = new QHBoxLayout;
    SharpResImgMask = new PictureBox(this, "SharpResImgMask", 24, 24);
    SharpResImgMask->setCursor(Qt::PointingHandCursor);
    SharpResLabelMask = makeLabel(this, "SharpResLabelMask", QStringLiteral("0"));
    sharpRow->addWidget(SharpResImgMask);
    sharpRow->addWidget(SharpResLabelMask);
    sharpRow->addStretch();
    v->addLayout(sharpRow);

    MaskPageControl = new QTabWidget(this);
    MaskPageControl->setObjectName(QStringLiteral("MaskPageControl"));

    // The values table: row 0 holds column headers; rows 1 to 3 hold the average, above-tolerance
    // and below-tolerance classes, with a legend square in column 0 and a caption in column 1;
    // columns 2 to 4 hold count, diameter and size; row 4 holds the standard deviations.
    MaskValues = new QWidget;
    MaskValues->setObjectName(QStringLiteral("MaskValues"));
    auto* g = new QGridLayout(MaskValues);
    CountCap = makeLabel(MaskValues, "CountCapMask", tr("Count"));
    DiameterCap = makeLabel(MaskValues, "DotDiameterCapMask", tr("Dot Diameter"));
    SizeCap = makeLabel(MaskValues, "DotSizeCapMask", tr("Dot Size"));
    for (QLabel* l : {CountCap, DiameterCap, SizeCap})
        l->setAlignment(Qt::AlignRight);
    g->addWidget(CountCap, 0, 2);
    g->addWidget(DiameterCap, 0, 3);
    g->addWidget(SizeCap, 0, 4);
    AvgCap = makeLabel(MaskValues, "AvgCapMask", tr("Average"));
    DotAreammG = makeLabel(MaskValues, "DotAreammG", tr("> + Tol"));
    DotAreammK = makeLabel(MaskValues, "DotAreammK", tr("< - Tol"));
    const QString dots = QStringLiteral("...");
    // Each value cell is a right-aligned label at least 60 pixels wide showing "..." until filled,
    // so the columns keep their width while empty.
    auto cell = [&](const char* name) {
        QLabel* l = makeLabel(MaskValues, name, dots);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(60);
        return l;
    };
    CountValue = cell("CountValue");
    CountValueG = cell("CountValueG");
    CountValueK = cell("CountValueK");
    DotDiameterValue = cell("DotDiameterValue");
    DotDiameterValueG = cell("DotDiameterValueG");
    DotDiameterValueK = cell("DotDiameterValueK");
    DotSizeValue = cell("DotSizeValue");
    DotSizeValueG = cell("DotSizeValueG");
    DotSizeValueK = cell("DotSizeValueK");
    // Legend keys: white with a red outline for the average row, green for > + Tol and blue for <
    // - Tol.
    g->addWidget(legend(MaskValues, Qt::white, Qt::red), 1, 0);
    g->addWidget(legend(MaskValues, QColor(0, 255, 0), QColor(0, 255, 0)), 2, 0);
    g->addWidget(legend(MaskValues, Qt::blue, Qt::blue), 3, 0);
    g->addWidget(AvgCap, 1, 1);
    g->addWidget(DotAreammG, 2, 1);
    g->addWidget(DotAreammK, 3, 1);
    g->addWidget(CountValue, 1, 2);
    g->addWidget(CountValueG, 2, 2);
    g->addWidget(CountValueK, 3, 2);
    g->addWidget(DotDiameterValue, 1, 3);
    g->addWidget(DotDiameterValueG, 2, 3);
    g->addWidget(DotDiameterValueK, 3, 3);
    g->addWidget(DotSizeValue, 1, 4);
    g->addWidget(DotSizeValueG, 2, 4);
    g->addWidget(DotSizeValueK, 3, 4);
    StdDevCap = makeLabel(MaskValues, "StdDevCapMask", tr("Standard Dev."));
    StdDevRes = cell("StdDevRes");
    DotSizeStdDev = cell("DotSizeStdDev");
    // The standard deviation caption spans columns 1 and 2, leaving the count column without a
    // value in this row.
    g->addWidget(StdDevCap, 4, 1, 1, 2);
    g->addWidget(StdDevRes, 4, 3);
    g->addWidget(DotSizeStdDev, 4, 4);
    // Stretch on the empty row 5 keeps rows 0 to 4 packed at the top of the tab.
    g->setRowStretch(5, 1);
    MaskPageControl->addTab(MaskValues, tr("Values"));

    MaskHistPage = new QWidget;
    MaskHistPage->setObjectName(QStringLiteral("MaskHistPage"));
    auto* hl = new QVBoxLayout(MaskHistPage);
    hl->setContentsMargins(0, 0, 0, 0);
    // The histogram is wider than the page: it scrolls sideways instead of widening the panel.
    auto* histScroll = new QScrollArea(MaskHistPage);
    histScroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget gives it to the scroll area.
    MaskHistImg = new PictureBox(nullptr, "MaskHistImg", 401, 151);
    histScroll->setWidget(MaskHistImg);
    // The minimum height is the image height of 151 plus 20, so the scroll area never shrinks
    // below the picture.
    histScroll->setMinimumHeight(151 + 20);
    hl->addWidget(histScroll);
    hl->addStretch();
    MaskPageControl->addTab(MaskHistPage, tr("Histogram"));

    MaskParameter = new QWidget;
    MaskParameter->setObjectName(QStringLiteral("MaskParameter"));
    auto* f = new QFormLayout(MaskParameter);
    TolEdit = makeEdit(MaskParameter, "TolEdit", QStringLiteral("10"));
    DotTolCapMask = makeLabel(MaskParameter, "DotTolCapMask", tr("Dot Size Tolerance:"));
    f->addRow(DotTolCapMask, TolEdit);
    // PixelPatternLabel carries the ruling unit of the unit mode; the row needs its own caption.
    WSILcm = makeEdit(MaskParameter, "WSILcm", QStringLiteral("564"));
    PixelPatternLabel = makeLabel(MaskParameter, "PixelPatternLabel", tr("L/cm"));
    auto* wsiRow = new QHBoxLayout;
    wsiRow->addWidget(WSILcm);
    wsiRow->addWidget(PixelPatternLabel);
    wsiRow->addStretch();
    f->addRow(makeLabel(MaskParameter, "PixelPatternCapMask", tr("Pixel Pattern")), wsiRow);
    LineLenEdit = makeEdit(MaskParameter, "LineLenEdit", QStringLiteral("500"));
    LineLenCapMask = makeLabel(MaskParameter, "LineLenCapMask", tr("Line length"));
    f->addRow(LineLenCapMask, LineLenEdit);
    // The three radio buttons choosing diameter, size or area are grouped in this box, with
    // DiameterRB checked at start.
    auto* dsf = new QGroupBox(MaskParameter);
    auto* dl = new QVBoxLayout(dsf);
    DiameterRB = makeRadio(dsf, "DiameterRB", tr("Dot Diameter"));
    SizeRB = makeRadio(dsf, "SizeRB", tr("Dot Size"));
    AreaRB = makeRadio(dsf, "AreaRB", tr("Dot Area"));
    DiameterRB->setChecked(true);
    dl->addWidget(DiameterRB);
    dl->addWidget(SizeRB);
    dl->addWidget(AreaRB);
    f->addRow(dsf);
    MaskPageControl->addTab(MaskParameter, tr("Parameter"));

    // The statistics tab is created empty.
    MaskStatTab = new QWidget;
    MaskStatTab->setObjectName(QStringLiteral("MaskStatTab"));
    MaskPageControl->addTab(MaskStatTab, tr("Statistics"));

    // Stretch factor 1 gives the tab widget all the height left over by the panels above.
    v->addWidget(MaskPageControl, 1);
}

} // namespace taviron
