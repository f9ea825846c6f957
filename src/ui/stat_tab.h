#pragma once
// The statistics tab of the LAMS, Plate and Structure pages: new list, collect toggle, remove
// last, report and export buttons, the owner picture and the grid of means and deviations.
// The three tabs are one class; each gets its page's control names.

#include <QImage>
#include <QWidget>

#include "app/statistics.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace taviron {

// Control names of one page's statistics tab.
struct StatTabNames {
    const char* newList;
    const char* collect;
    const char* remove;
    const char* report;
    const char* save;
    const char* ownerImage;
    const char* grid;
};

inline constexpr StatTabNames MaskStatNames{"NewStatbtn", "StatPlusbtn", "StatDelBtn",
                                            "StatPDFbtn", "StatSavebtn", "StatMaskImg",
                                            "MaskGrid"};
inline constexpr StatTabNames PlateStatNames{"NewPStatbtn", "StatPPlusbtn", "StatPDelbtn",
                                             "StatPPDFbtn", "StatPSavebtn", "StatPlateImg",
                                             "PlateGrid"};
inline constexpr StatTabNames StructStatNames{"NewSStatbtn", "StatSPlusbtn", "StatSDelbtn",
                                              "StatSPDFbtn", "StatSSavebtn", "StatStructImg",
                                              "StructGrid"};

class StatTab : public QWidget {
public:
    StatTab(QWidget* parent, const StatTabNames& names);

    QPushButton *NewStat, *StatPlus, *StatDel, *StatPDF, *StatSave;
    QLabel* OwnerImg;
    QTableWidget* Grid;

    // Writes all 3 x 6 cells.
    void setGrid(const StatGrid& g);
    QString cell(int col, int row) const;
    // The owner picture, stretched to the 48 x 48 image; a null image empties it.
    void setOwnerIcon(const QImage& icon);
    const QImage& ownerIcon() const { return owner_; }

private:
    QImage owner_;
};

} // namespace taviron
