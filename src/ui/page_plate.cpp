/*
 * Builds the plate measurement page: a three-row button grid, a dot-area result panel with six
 * rows, a line-width panel, a sharpness row, and a tab widget holding the parameter form and an
 * empty statistics tab. Rows come from ResultPanel::addRow, which returns the value label; the
 * caption labels are fetched back by object name once every row of the panel exists.
 */
#include "ui/page_plate.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace taviron {

PlatePage::PlatePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Plate"));
    auto* v = new QVBoxLayout(this);

    // The first two rows hold three buttons each; in the last row the line-width toggle FLinebtn
    // stands alone in column 0.
    auto* buttons = new QGridLayout;
    AnalyzePlateBtn = makeButton(this, "AnalyzePlateBtn", tr("Analyze"));
    ManPlatebtn = makeToggle(this, "ManPlatebtn", tr("Manual"));
    Alternativebtn = makeButton(this, "Alternativebtn", tr("Alternative"));
    DotAnalyze2TH = makeButton(this, "DotAnalyze2TH", tr("Local TH"));
    DotNXPixel = makeButton(this, "DotNXPixel", tr("Pixel"));
    KodakDotbtn = makeButton(this, "KodakDotbtn", tr("Burl"));
    FLinebtn = makeToggle(this, "FLinebtn", tr("Line Width"));
    buttons->addWidget(AnalyzePlateBtn, 0, 0);
    buttons->addWidget(ManPlatebtn, 0, 1);
    buttons->addWidget(Alternativebtn, 0, 2);
    buttons->addWidget(DotAnalyze2TH, 1, 0);
    buttons->addWidget(DotNXPixel, 1, 1);
    buttons->addWidget(KodakDotbtn, 1, 2);
    buttons->addWidget(FLinebtn, 2, 0);
    v->addLayout(buttons);

    PDotAreaPanel = new ResultPanel(this, "PDotAreaPanel");
    // Finds a caption by object name among the panel's children; findChild yields nullptr when the
    // name differs from the one given to addRow.
    auto cap = [this](const char* n) { return PDotAreaPanel->findChild<QLabel*>(QString::fromLatin1(n)); };
    PlateDotAreaRes = PDotAreaPanel->addRow("DotAreaCapPlate", tr("Dot Area"), "PlateDotAreaRes",
                                            QStringLiteral("---%"));
    // The Fix toggle and the two unit labels are made without a parent and passed to addRow as
    // trailing widgets of their rows.
    FixScreenbtn = makeToggle(nullptr, "FixScreenbtn", tr("Fix"));
    PlateLCMResult = PDotAreaPanel->addRow("LCMLabelPlate", tr("L/cm"), "PlateLCMResult",
                                           QStringLiteral("---"), FixScreenbtn);
    DDPlateUnit = makeLabel(nullptr, "DDPlateUnit", QStringLiteral("µm"));
    PlateDotDiameterRes = PDotAreaPanel->addRow("DotDiameterCapPlate", tr("Dot Diameter"),
                                                "PlateDotDiameterRes", QStringLiteral("---"),
                                                DDPlateUnit);
    PlateAlphaRes = PDotAreaPanel->addRow("AlphaCapPlate", tr("Alpha"), "PlateAlphaRes",
                                          QStringLiteral("---°"));
    EFRes = PDotAreaPanel->addRow("EdgeFactorCapPlate", tr("Edge Factor"), "EFRes", QStringLiteral("---"));
    StdPlateUnit = makeLabel(nullptr, "StdPlateUnit", QStringLiteral("µm"));
    StdDevPlate = PDotAreaPanel->addRow("StdDevCapPlate", tr("Standard Dev."), "StdDevPlate",
                                        QStringLiteral("..."), StdPlateUnit);
    // The caption lookups run after all six addRow calls, so every named caption already exists.
    DotAreaCapPlate = cap("DotAreaCapPlate");
    LCMLabelPlate = cap("LCMLabelPlate");
    DotDiameterCapPlate = cap("DotDiameterCapPlate");
    AlphaCapPlate = cap("AlphaCapPlate");
    EdgeFactorCapPlate = cap("EdgeFactorCapPlate");
    StdDevCapPlate = cap("StdDevCapPlate");
    v->addWidget(PDotAreaPanel);

    PLinePanel = new ResultPanel(this, "PLinePanel");
    FLineWidthRes = PLinePanel->addRow("FLineWidthCap", tr("Line Width"), "FLineWidthRes",
                                       QStringLiteral("---"),
                                       makeLabel(nullptr, "FLineWidthUnit", QStringLiteral("µm")));
    v->addWidget(PLinePanel);

    auto* sharpRow = new QHBoxLayout;
    // A 24 by 24 picture with a pointing-hand cursor sits next to the sharpness value, which
    // starts at 0.
    SharpResImgP = new PictureBox(this, "SharpResImgP", 24, 24);
    SharpResImgP->setCursor(Qt::PointingHandCursor);
    SharpResLabelP = makeLabel(this, "SharpResLabelP", QStringLiteral("0"));
    sharpRow->addWidget(SharpResImgP);
    sharpRow->addWidget(SharpResLabelP);
    sharpRow->addStretch();
    v->addLayout(sharpRow);

    PlatePageControl = new QTabWidget(this);
    PlatePageControl->setObjectName(QStringLiteral("PlatePageControl"));
    PlateParameter = new QWidget;
    PlateParameter->setObjectName(QStringLiteral("PlateParameter"));
    auto* f = new QFormLayout(PlateParameter);
    PlateDotTol = makeEdit(PlateParameter, "PlateDotTol", QStringLiteral("10"));
    DotTolCapPlate = makeLabel(PlateParameter, "DotTolCapPlate", tr("Dot Size Tolerance:"));
    f->addRow(DotTolCapPlate, PlateDotTol);
    PlateDensEdit = makeEdit(PlateParameter, "PlateDensEdit", QStringLiteral("0.0"));
    PlateDensCap = makeLabel(PlateParameter, "PlateDensCap", tr("Density Th"));
    f->addRow(PlateDensCap, PlateDensEdit);
    // The density edit and its caption start hidden while staying in the form.
    PlateDensEdit->hide();
    PlateDensCap->hide();
    FLineLenEdit = makeEdit(PlateParameter, "FLineLenEdit", QStringLiteral("500"));
    FLineLenCap = makeLabel(PlateParameter, "FLineLenCap", tr("Line length"));
    f->addRow(FLineLenCap, FLineLenEdit);
    // The micro dot size limit starts at 20 and has its own form row.
    SizeLimit = makeEdit(PlateParameter, "SizeLimit", QStringLiteral("20"));
    SizeLimitCap = makeLabel(PlateParameter, "SizeLimitCap", tr("Maximum Micro Dot Size"));
    f->addRow(SizeLimitCap, SizeLimit);
    auto* thRow = new QHBoxLayout;
    // The structure contrast slider runs from -10 to 30 and starts at 0, matching the initial "0"
    // in StructContrast beside it.
    PlateTHBar = makeTrackBar(PlateParameter, "PlateTHBar", -10, 30, 0);
    StructContrast = makeLabel(PlateParameter, "StructContrast", QStringLiteral("0"));
    // The minimum width of 24 keeps a fixed minimum room for the value next to the slider.
    StructContrast->setMinimumWidth(24);
    thRow->addWidget(PlateTHBar);
    thRow->addWidget(StructContrast);
    StructContrastCap = makeLabel(PlateParameter, "StructContrastCap", tr("Structure Contrast:"));
    f->addRow(StructContrastCap, thRow);
    // Added with addRow(widget), the check box spans both form columns.
    ZOLKStructureFlag = makeCheck(PlateParameter, "ZOLKStructureFlag",
                                  QStringLiteral("ORVELDIN Structure Flag"));
    f->addRow(ZOLKStructureFlag);
    PlatePageControl->addTab(PlateParameter, tr("Parameter"));
    PlateStatTab = new QWidget;
    PlateStatTab->setObjectName(QStringLiteral("PlateStatTab"));
    PlatePageControl->addTab(PlateStatTab, tr("Statistics"));
    // Stretch factor 1 gives the tab widget the height left below the panels.
    v->addWidget(PlatePageControl, 1);
}

} // namespace taviron
