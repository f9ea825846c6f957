/*
 * Builds a small fixed About dialog. A bold title shows the product name and tagline at one and a
 * half times the default font size. Below it come a version line, a short description that wraps,
 * and an OK button that accepts the dialog.
 */
#include "ui/about_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/view_startup.h"

namespace taviron {

TAboutFrm::TAboutFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(tr("About"));
    auto* v = new QVBoxLayout(this);
    // Plain text only: the version is shown, nothing is opened from here.
    auto* title = new QLabel(this);
    // With the plain text format, characters in the name or tagline that look like markup are
    // shown as they are rather than read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("ProductName"));
    title->setText(productName(0) + QLatin1Char(' ') + productTagline(0));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    auto* version = new QLabel(QStringLiteral("Version ") + programVersion(), this);
    version->setTextFormat(Qt::PlainText);
    version->setObjectName(QStringLiteral("VersionLabel"));
    v->addWidget(version);
    auto* text = new QLabel(
        tr("Measures the halftone of flexographic printing forms - LAMS masks, plates and "
           "films - from microscope camera images: dot area, screen ruling and angle, dot "
           "sizes, line widths and surface structures."),
        this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("AboutText"));
    v->addWidget(text);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(bb);
    // Keeps the wrapped description from collapsing into a narrow column.
    setMinimumWidth(360);
}

} // namespace taviron
