#pragma once
// TAboutFrm: picture, the maker's web site and support mail, and the upgrade search.

#include <QDialog>

namespace taviron {

class TAboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFrm(QWidget* parent = nullptr);
};

} // namespace taviron
