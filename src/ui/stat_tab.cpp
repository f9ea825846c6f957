/*
 * Builds one statistics tab: a row of five buttons and the owner picture above a fixed, read-only
 * 3 x 6 grid. Every object name comes from the StatTabNames passed in, so the three pages share
 * this code while the language table tells their controls apart by name. setGrid copies a StatGrid
 * into items created up front, and cell reads them back. setOwnerIcon stores the image beside the
 * label's pixmap so ownerIcon can return it.
 */
#include "ui/stat_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/ui_builders.h"

namespace taviron {

namespace {
constexpr int GridCols = 3, GridRows = 6, ColWidth = 94, RowHeight = 18, OwnerSize = 48;
} // namespace

StatTab::StatTab(QWidget* parent, const StatTabNames& n) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    NewStat = makeButton(this, n.newList, tr("New"));
    StatPlus = makeToggle(this, n.collect, tr("+"));
    StatDel = makeButton(this, n.remove, tr("-"));
    StatPDF = makeButton(this, n.report, tr("PDF"));
    StatSave = makeButton(this, n.save, tr("Save"));
    // The five short buttons share the row with the owner picture: they may shrink below the
    // style's 80-pixel button width, so the tab fits the result column.
    for (QPushButton* b : {NewStat, StatPlus, StatDel, StatPDF, StatSave}) {
        b->setMinimumWidth(40);
        row->addWidget(b);
    }
    row->addStretch(1);
    OwnerImg = new QLabel(this);
    OwnerImg->setObjectName(QString::fromLatin1(n.ownerImage));
    OwnerImg->setFixedSize(OwnerSize, OwnerSize);
    OwnerImg->setScaledContents(true);
    row->addWidget(OwnerImg);
    v->addLayout(row);

    Grid = new QTableWidget(GridRows, GridCols, this);
    Grid->setObjectName(QString::fromLatin1(n.grid));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Calibri"));
    f.setPixelSize(12);
    Grid->setFont(f);
    for (int c = 0; c < GridCols; ++c)
        Grid->setColumnWidth(c, ColWidth);
    for (int r = 0; r < GridRows; ++r)
        Grid->setRowHeight(r, RowHeight);
    // Every cell gets its item here, so setGrid can call item(r, c) without a null check. Column 0
    // is left aligned and the other two columns are right aligned.
    for (int c = 0; c < GridCols; ++c)
        for (int r = 0; r < GridRows; ++r) {
            auto* item = new QTableWidgetItem;
            // Only enabled: together with the edit and selection settings above, the cells can
            // neither be selected nor edited.
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(r, c, item);
        }
    // The grid is sized exactly to its cells plus both frame edges: 3 x 94 = 282 pixels wide and 6
    // x 18 = 108 high before the frame. With both scroll bars off, every cell is visible and
    // nothing scrolls.
    const int frame = 2 * Grid->frameWidth();
    Grid->setFixedSize(GridCols * ColWidth + frame, GridRows * RowHeight + frame);
    v->addWidget(Grid);
    v->addStretch(1);
}

void StatTab::setGrid(const StatGrid& g) {
    for (int c = 0; c < GridCols; ++c)
        for (int r = 0; r < GridRows; ++r)
            Grid->item(r, c)->setText(g.at(c, r));
}

QString StatTab::cell(int col, int row) const {
    const QTableWidgetItem* it = Grid->item(row, col);
    return it ? it->text() : QString();
}

void StatTab::setOwnerIcon(const QImage& icon) {
    owner_ = icon;
    if (icon.isNull())
        OwnerImg->clear();
    else
        OwnerImg->setPixmap(QPixmap::fromImage(icon));
}

} // namespace taviron
