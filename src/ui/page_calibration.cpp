/*
 * Builds the calibration page as one vertical stack of four blocks: a grid of scale and target
 * inputs, a 3-by-2 grid of action buttons, a grid of measured results with the edge-model
 * selector, and a framed brand panel. Most widgets are stored in public members; a few unit and
 * caption labels are created inline and held only by their layout. The constructor ends by locking
 * the page, so setUnlocked(true) must be called to reveal the service controls. brandIndex reads
 * the brand choice from the button group filled here.
 */
#include "ui/page_calibration.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "measure/calibration.h"

namespace taviron {

CalibrationPage::CalibrationPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CALIBRATION"));
    const CalibrationCaptions captions;
    auto* v = new QVBoxLayout(this);

    auto* g = new QGridLayout;
    // row advances only after the last cell of a line, so the input grid runs PPI at row 0, screen
    // ruling at row 1, target dot area at row 2 and serial number at row 3.
    int row = 0;
    PPILabel = makeLabel(this, "PPILabel", QString::fromStdString(captions.PPILabel));
    PPIValLabel = makeResult(this, "PPIValLabel", QStringLiteral("43000.00"));
    g->addWidget(PPILabel, row, 0);
    // The PPI value spans columns 1 and 2, since this row has no unit label.
    g->addWidget(PPIValLabel, row++, 1, 1, 2);
    ScrLabel = makeLabel(this, "ScrLabel", QString::fromStdString(captions.ScrLabel));
    ScreenEdit = makeEdit(this, "ScreenEdit", QStringLiteral("50.00"));
    g->addWidget(ScrLabel, row, 0);
    g->addWidget(ScreenEdit, row, 1);
    g->addWidget(makeLabel(this, "ScrUnitLabel", QStringLiteral("L/cm")), row++, 2);
    NominalLabel = makeLabel(this, "NominalLabel", tr("Target dot area:"));
    CalDotAreaEdit = makeEdit(this, "CalDotAreaEdit", QStringLiteral("9.5"));
    g->addWidget(NominalLabel, row, 0);
    g->addWidget(CalDotAreaEdit, row, 1);
    g->addWidget(makeLabel(this, "CalDotAreaUnit", QStringLiteral("%")), row++, 2);
    SerialLabel = makeLabel(this, "SerialLabel", tr("Serial number:"));
    SerialEdit = makeEdit(this, "SerialEdit", QStringLiteral("0000"));
    g->addWidget(SerialLabel, row, 0);
    g->addWidget(SerialEdit, row++, 1);
    // The same length limit covers all three edits; the PPI readout is a label and gets no limit.
    for (QLineEdit* e : {ScreenEdit, CalDotAreaEdit, SerialEdit})
        e->setMaxLength(CalibrationEditMaxLength);
    v->addLayout(g);

    auto* b = new QGridLayout;
    CalTargetbtn = makeButton(this, "CalTargetbtn", tr("Measure target"));
    Calibbtn = makeButton(this, "Calibbtn", tr("Calibrate"));
    CalEdgebtn = makeButton(this, "CalEdgebtn", QStringLiteral("Edge weight"));
    CreateINI = makeButton(this, "CreateINI", tr("Create INI"));
    CALPDFbtn = makeButton(this, "CALPDFbtn", tr("Certificate"));
    Cancelbtn = makeButton(this, "Cancelbtn", tr("Close"));
    b->addWidget(CalTargetbtn, 0, 0);
    b->addWidget(Calibbtn, 0, 1);
    b->addWidget(CalEdgebtn, 1, 0);
    b->addWidget(CreateINI, 1, 1);
    b->addWidget(CALPDFbtn, 2, 0);
    b->addWidget(Cancelbtn, 2, 1);
    v->addLayout(b);

    auto* r = new QGridLayout;
    r->addWidget(makeLabel(this, "CalLCMCap", tr("Measured ruling:")), 0, 0);
    CalLCMREs = makeResult(this, "CalLCMREs", QStringLiteral("---"));
    CalLCMUnit = makeLabel(this, "CalLCMUnit", QStringLiteral("L/cm"));
    r->addWidget(CalLCMREs, 0, 1);
    r->addWidget(CalLCMUnit, 0, 2);
    CalDotAreaCap = makeLabel(this, "CalDotAreaCap", tr("Measured dot area:"));
    CalDotArea = makeResult(this, "CalDotArea", QStringLiteral("---%"));
    r->addWidget(CalDotAreaCap, 1, 0);
    r->addWidget(CalDotArea, 1, 1);
    CalEdgeCap = makeLabel(this, "CalEdgeCap", QStringLiteral("Edge weight"));
    CalEdgeLabel = makeResult(this, "CalEdgeLabel", QStringLiteral("---"));
    r->addWidget(CalEdgeCap, 2, 0);
    r->addWidget(CalEdgeLabel, 2, 1);
    CalModelResCap = makeLabel(this, "CalModelResCap", tr("Residual:"));
    CalModelRes = makeResult(this, "CalModelRes", QStringLiteral("---"));
    CalModelRes->setToolTip(tr("Dot area of the target minus its nominal area, in points: whole "
                               "pixels with the edge weight in force, and sub-pixel edges"));
    // The two residuals run over the unit column too: they start beside their caption.
    CalModelRes->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    r->addWidget(CalModelResCap, 3, 0);
    r->addWidget(CalModelRes, 3, 1, 1, 2);
    CalEdgeModelCap = makeLabel(this, "CalEdgeModelCap", tr("Edge model:"));
    CalEdgeModel = new QComboBox(this);
    CalEdgeModel->setObjectName(QStringLiteral("CalEdgeModel"));
    // Item order fixes the index: WEIGHT is 0 and SUBPIXEL is 1, and the header reads the index as
    // an EdgeModel, so reordering or inserting items shifts that mapping.
    CalEdgeModel->addItem(QStringLiteral("WEIGHT"));
    CalEdgeModel->addItem(QStringLiteral("SUBPIXEL"));
    CalEdgeModel->setToolTip(tr("WEIGHT: whole pixels plus edge length times the edge weight; "
                                "SUBPIXEL: sub-pixel edges, no weight needed"));
    r->addWidget(CalEdgeModelCap, 4, 0);
    r->addWidget(CalEdgeModel, 4, 1, 1, 2);
    SharpnesLabel =
        makeLabel(this, "SharpnesLabel", QString::fromStdString(captions.SharpnesLabel));
    Sharplabel = makeResult(this, "Sharplabel", QStringLiteral("0"));
    r->addWidget(SharpnesLabel, 5, 0);
    r->addWidget(Sharplabel, 5, 1);
    v->addLayout(r);

    // The frame holds the brand group and the title/value row, so hiding BrandPanel in setUnlocked
    // hides all of them together.
    BrandPanel = new QFrame(this);
    BrandPanel->setObjectName(QStringLiteral("BrandPanel"));
    BrandPanel->setFrameShape(QFrame::StyledPanel);
    auto* bp = new QVBoxLayout(BrandPanel);
    BrandGrp = new QGroupBox(QStringLiteral("BRAND"), BrandPanel);
    BrandGrp->setObjectName(QStringLiteral("BrandGrp"));
    BrandButtons = new QButtonGroup(BrandGrp);
    auto* bg = new QVBoxLayout(BrandGrp);
    const char* const brands[] = {"TAVIRON", "Brand 2", "Brand 3", "Brand 4"};
    // The loop bound 4 matches the four entries of brands; each radio button's id in BrandButtons
    // is its index, which brandIndex returns directly.
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(QString::fromLatin1(brands[i]), BrandGrp);
        rb->setObjectName(QStringLiteral("BrandGrp%1").arg(i));
        BrandButtons->addButton(rb, i);
        bg->addWidget(rb);
    }
    // Starting with entry 0 checked keeps checkedId from returning -1 while the page is fresh.
    BrandButtons->button(0)->setChecked(true);
    bp->addWidget(BrandGrp);
    auto* br = new QHBoxLayout;
    BrTitleLabel =
        makeLabel(BrandPanel, "BrTitleLabel", QString::fromStdString(captions.BrTitleLabel));
    BRLabel = makeResult(BrandPanel, "BRLabel", QStringLiteral("0"));
    br->addWidget(BrTitleLabel);
    br->addWidget(BRLabel);
    bp->addLayout(br);
    v->addWidget(BrandPanel);
    v->addStretch(1);
    // Must stay last: setUnlocked touches Calibbtn, CalEdgebtn, CreateINI, BrandPanel,
    // CalEdgeModel, CalEdgeModelCap and SerialEdit, all of which exist only from here on.
    setUnlocked(false);
}

// The six protected widgets are hidden outright, while SerialEdit stays visible and only loses
// editing when locked; setUnlocked(false) leaves the serial number readable but fixed.
void CalibrationPage::setUnlocked(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Calibbtn, CalEdgebtn, CreateINI, BrandPanel,
                                                      CalEdgeModel, CalEdgeModelCap})
        w->setVisible(on);
    SerialEdit->setEnabled(on);
}

int CalibrationPage::brandIndex() const {
    // checkedId is -1 when no button is checked; that case is mapped to entry 0.
    const int id = BrandButtons->checkedId();
    return id >= 0 ? id : 0;
}

} // namespace taviron
