/*
 * Builds the Structure page from top to bottom: a grid of analysis buttons, four result panels, a
 * small picture box with a value label, and a tab control that takes the remaining height. Each
 * value label comes back from ResultPanel::addRow and is stored in a public field. Caption labels
 * that must stay reachable are looked up afterwards by object name. The tabs are a Values grid
 * with tolerance rows, Histogram, Spectrum, a Parameter form whose edits hold settings as text,
 * and an empty Statistics page.
 */
#include "ui/page_structure.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace taviron {

// Every child ends up owned through Qt's object tree: directly by this page or a tab page, or
// after addTab reparents the tab pages. The object names set here are what findChild lookups
// depend on.
StructurePage::StructurePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("STRUCTURE"));
    auto* v = new QVBoxLayout(this);

    // Hiding LocalDensbtn below leaves Line Pattern in column 0 of row 1; the hidden cell takes no
    // space.
    auto* buttons = new QGridLayout;
    AnalyzeStructurebtn = makeButton(this, "AnalyzeStructurebtn", tr("Structure"));
    StructureStreifen = makeButton(this, "StructureStreifen", tr("Multibeam"));
    StructAutoLine = makeButton(this, "StructAutoLine", tr("Line Pattern"));
    LocalDensbtn = makeButton(this, "LocalDensbtn", tr("Local Density"));
    buttons->addWidget(AnalyzeStructurebtn, 0, 0);
    buttons->addWidget(StructureStreifen, 0, 1);
    buttons->addWidget(StructAutoLine, 1, 0);
    buttons->addWidget(LocalDensbtn, 1, 1);
    // The extra stripe button has no procedure of its own: StructureStreifen runs the stripes.
    LocalDensbtn->hide();
    v->addLayout(buttons);

    StructLCMPanel = new ResultPanel(this, "StructLCMPanel");
    SLCMResult = StructLCMPanel->addRow("StructLCMLabel", tr("L/cm"), "SLCMResult", QStringLiteral("---"));
    // addRow returns only the value label, so the caption is fetched back by the object name given
    // to addRow; findChild yields null if that name ever differs.
    StructLCMLabel = StructLCMPanel->findChild<QLabel*>(QStringLiteral("StructLCMLabel"));
    SAlphaRes = StructLCMPanel->addRow("AlphaCapStruct", tr("Alpha"), "SAlphaRes", QStringLiteral("---°"));
    v->addWidget(StructLCMPanel);
    PlateStructPanel = new ResultPanel(this, "PlateStructPanel");
    SDotAreaRes = PlateStructPanel->addRow("DotCapStruct", tr("Structure"), "SDotAreaRes",
                                           QStringLiteral("---%"));
    DotCapStruct = PlateStructPanel->findChild<QLabel*>(QStringLiteral("DotCapStruct"));
    v->addWidget(PlateStructPanel);
    PlateLineStructPanel = new ResultPanel(this, "PlateLineStructPanel");
    PLineStructRes = PlateLineStructPanel->addRow("PlateLineStructLabel", tr("Line Structure"),
                                                  "PLineStructRes", QStringLiteral("---"));
    // The Freq and Cycle rows start with just their unit as value text, without the dashes the
    // other rows show.
    FreqPlate = PlateLineStructPanel->addRow("StructureFreqLabel", tr("Freq:"), "FreqPlate", QStringLiteral("/mm"));
    PeriodePlate = PlateLineStructPanel->addRow("StructureCycleLabel", tr("Cycle:"), "PeriodePlate",
                                                QStringLiteral("µm"));
    v->addWidget(PlateLineStructPanel);
    PlateStructAreaPanel = new ResultPanel(this, "PlateStructAreaPanel");
    SStructAreaREs = PlateStructAreaPanel->addRow("DotAreaCapStruct", tr("Structure Area"),
                                                  "SStructAreaREs", QStringLiteral("---%"));
    v->addWidget(PlateStructAreaPanel);
    // The Structure Area panel already sits in the column between the line-structure panel and the
    // picture row, so a later show() puts it there without further layout work.
    PlateStructAreaPanel->hide();

    auto* sharpRow = new QHBoxLayout;
    SharpResImgStr = new PictureBox(this, "SharpResImgStr", 24, 24);
    SharpResImgStr->setCursor(Qt::PointingHandCursor);
    SharpResLabelStr = makeLabel(this, "SharpResLabelStr", QStringLiteral("0"));
    sharpRow->addWidget(SharpResImgStr);
    sharpRow->addWidget(SharpResLabelStr);
    sharpRow->addStretch();
    v->addLayout(sharpRow);

    StructurePageControl = new QTabWidget(this);
    StructurePageControl->setObjectName(QStringLiteral("StructurePageControl"));

    // Tab pages are created without a parent; addTab reparents each into StructurePageControl,
    // which then owns it.
    StructValuesPage = new QWidget;
    StructValuesPage->setObjectName(QStringLiteral("StructValuesPage"));
    auto* g = new QGridLayout(StructValuesPage);
    // cell makes a right-aligned value label with the placeholder text "...", parented to
    // StructValuesPage; it is used only within this constructor.
    auto cell = [&](const char* n) {
        QLabel* l = makeLabel(StructValuesPage, n, QStringLiteral("..."));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Row 0 holds the column captions from column 1 on, and column 0 holds the row captions from
    // row 1 on, so the top-left cell stays empty.
    g->addWidget(makeLabel(StructValuesPage, "SCountCap", tr("Count")), 0, 1);
    g->addWidget(makeLabel(StructValuesPage, "SDiameterCap", tr("Dot Diameter")), 0, 2);
    g->addWidget(makeLabel(StructValuesPage, "SSizeCap", tr("Dot Size")), 0, 3);
    g->addWidget(makeLabel(StructValuesPage, "SAvgCap", tr("Average")), 1, 0);
    StructmmG = makeLabel(StructValuesPage, "StructmmG", tr("> + Tol"));
    StructmmK = makeLabel(StructValuesPage, "StructmmK", tr("< - Tol"));
    g->addWidget(StructmmG, 2, 0);
    g->addWidget(StructmmK, 3, 0);
    SCountValue = cell("SCountValue");
    SCountValueG = cell("SCountValueG");
    SCountValueK = cell("SCountValueK");
    SDotDiameterValue = cell("SDotDiameterValue");
    SDotDiameterValueG = cell("SDotDiameterValueG");
    SDotDiameterValueK = cell("SDotDiameterValueK");
    SDotSizeValue = cell("SDotSizeValue");
    SDotSizeValueG = cell("SDotSizeValueG");
    SDotSizeValueK = cell("SDotSizeValueK");
    // rows[r][c] goes to grid cell (r + 1, c + 1), past the caption row and column; for example
    // SCountValueG at rows[1][0] lands at (2, 1), beside the "> + Tol" caption at (2, 0).
    QLabel* rows[3][3] = {{SCountValue, SDotDiameterValue, SDotSizeValue},
                          {SCountValueG, SDotDiameterValueG, SDotSizeValueG},
                          {SCountValueK, SDotDiameterValueK, SDotSizeValueK}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) g->addWidget(rows[r][c], r + 1, c + 1);
    // The Standard Dev. caption spans columns 0 and 1, so the two deviation values sit under Dot
    // Diameter and Dot Size and the Count column gets none.
    g->addWidget(makeLabel(StructValuesPage, "SStdDevCap", tr("Standard Dev.")), 4, 0, 1, 2);
    SStdDevRes = cell("SStdDevRes");
    SDotSizeStdDev = cell("SDotSizeStdDev");
    g->addWidget(SStdDevRes, 4, 2);
    g->addWidget(SDotSizeStdDev, 4, 3);
    // The empty stretched row 5 absorbs spare height so the value rows stay packed at the top; the
    // Histogram tab does the same with row 2.
    g->setRowStretch(5, 1);
    StructurePageControl->addTab(StructValuesPage, tr("Values"));

    StructHistPage = new QWidget;
    StructHistPage->setObjectName(QStringLiteral("StructHistPage"));
    auto* hl = new QGridLayout(StructHistPage);
    PlateStructHist = new PictureBox(StructHistPage, "PlateStructHist", 105, 147);
    StripImage = new PictureBox(StructHistPage, "StripImage", 260, 120);
    StructResLabel = makeLabel(StructHistPage, "StructResLabel", QString());
    hl->addWidget(PlateStructHist, 0, 0);
    hl->addWidget(StripImage, 0, 1);
    hl->addWidget(StructResLabel, 1, 0, 1, 2);
    hl->setRowStretch(2, 1);
    StructurePageControl->addTab(StructHistPage, tr("Histogram"));

    StructSpectrumPage = new QWidget;
    StructSpectrumPage->setObjectName(QStringLiteral("StructSpectrumPage"));
    auto* sl = new QVBoxLayout(StructSpectrumPage);
    MottleImage = new PictureBox(StructSpectrumPage, "MottleImage", 200, 200);
    FFTAmplitude = makeTrackBar(StructSpectrumPage, "FFTAmplitude", -10, 0, -6);
    FFTStdDevLabel = makeResult(StructSpectrumPage, "FFTStdDevLabel", QStringLiteral("0.0"));
    FFTStdDevLabel->setAlignment(Qt::AlignCenter);
    // Only the picture is centred; the slider and the centred label take the full width, and the
    // trailing stretch keeps all three at the top.
    sl->addWidget(MottleImage, 0, Qt::AlignHCenter);
    sl->addWidget(FFTAmplitude);
    sl->addWidget(FFTStdDevLabel);
    sl->addStretch();
    StructurePageControl->addTab(StructSpectrumPage, tr("Spectrum"));

    StructParPage = new QWidget;
    StructParPage->setObjectName(QStringLiteral("StructParPage"));
    auto* f = new QFormLayout(StructParPage);
    auto* gammaRow = new QHBoxLayout;
    // The edits hold their defaults as text (1.0, 10, 564, 500), so whoever reads them must parse
    // and check the strings.
    GammaEdit = makeEdit(StructParPage, "GammaEdit", QStringLiteral("1.0"));
    Gammabtn = makeButton(StructParPage, "Gammabtn", tr("Contrast"));
    gammaRow->addWidget(GammaEdit);
    gammaRow->addWidget(Gammabtn);
    f->addRow(makeLabel(StructParPage, "GammaCap", tr("Gamma")), gammaRow);
    TolEditPlate = makeEdit(StructParPage, "TolEditPlate", QStringLiteral("10"));
    TolCapStruct = makeLabel(StructParPage, "TolCapStruct", tr("Dot Size Tolerance:"));
    f->addRow(TolCapStruct, TolEditPlate);
    WSILcmPlate = makeEdit(StructParPage, "WSILcmPlate", QStringLiteral("564"));
    // PixelPatternPlateLabel carries the ruling unit; the row has its own caption.
    PixelPatternPlateLabel = makeLabel(StructParPage, "PixelPatternPlateLabel", tr("L/cm"));
    auto* wsiRow = new QHBoxLayout;
    wsiRow->addWidget(WSILcmPlate);
    wsiRow->addWidget(PixelPatternPlateLabel);
    wsiRow->addStretch();
    f->addRow(makeLabel(StructParPage, "PixelPatternCapStruct", tr("Pixel Pattern")), wsiRow);
    LineLenEditPlate = makeEdit(StructParPage, "LineLenEditPlate", QStringLiteral("500"));
    LineLenCapStruct = makeLabel(StructParPage, "LineLenCapStruct", tr("Line length"));
    f->addRow(LineLenCapStruct, LineLenEditPlate);
    // The three radio buttons share dsf as parent, so Qt's auto-exclusivity allows only one
    // checked at a time; AreaRBPlate is checked from the start.
    auto* dsf = new QGroupBox(StructParPage);
    auto* dl = new QVBoxLayout(dsf);
    DiameterRBPlate = makeRadio(dsf, "DiameterRBPlate", tr("Dot Diameter"));
    SizeRBPlate = makeRadio(dsf, "SizeRBPlate", tr("Dot Size"));
    AreaRBPlate = makeRadio(dsf, "AreaRBPlate", tr("Dot Area"));
    AreaRBPlate->setChecked(true);
    dl->addWidget(DiameterRBPlate);
    dl->addWidget(SizeRBPlate);
    dl->addWidget(AreaRBPlate);
    f->addRow(dsf);
    auto* refRow = new QHBoxLayout;
    StructRefImg = new PictureBox(StructParPage, "StructRefImg", 64, 64);
    OpenStructureREfbtn = makeButton(StructParPage, "OpenStructureREfbtn", tr("Open Reference"));
    SaveRefImg = makeButton(StructParPage, "SaveRefImg", tr("Save Reference"));
    refRow->addWidget(StructRefImg);
    refRow->addWidget(OpenStructureREfbtn);
    refRow->addWidget(SaveRefImg);
    f->addRow(refRow);
    StructurePageControl->addTab(StructParPage, tr("Parameter"));

    // The Statistics tab gets no layout or children in this constructor.
    StructStatTab = new QWidget;
    StructStatTab->setObjectName(QStringLiteral("StructStatTab"));
    StructurePageControl->addTab(StructStatTab, tr("Statistics"));
    // Stretch factor 1 gives the tab control all the height the panels above do not need.
    v->addWidget(StructurePageControl, 1);
}

} // namespace taviron
