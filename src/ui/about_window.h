#pragma once
// TAboutFrm: the program's name, tagline and version with a short plain text. No web, mail or
// update addresses are shown: the program has none of its own to offer.

#include <QDialog>

namespace taviron {

class TAboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFrm(QWidget* parent = nullptr);
};

} // namespace taviron
