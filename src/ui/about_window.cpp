#include "ui/about_window.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/view_startup.h"

namespace taviron {

namespace {
// The maker's addresses; settings of the product, kept in one place.
const char* const WebSite = "https://www.example.com/taviron";
const char* const SupportMail = "support@example.com";
const char* const UpgradePage = "https://www.example.com/taviron/updates";
} // namespace

TAboutFrm::TAboutFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(tr("About"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<h2>%1</h2><p>%2</p><p>Version %3</p>")
                                 .arg(productName(0), productTagline(0), programVersion()),
                             this);
    title->setObjectName(QStringLiteral("ProductName"));
    v->addWidget(title);
    auto* web = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(WebSite)), this);
    web->setObjectName(QStringLiteral("WebLabel"));
    web->setOpenExternalLinks(true);
    v->addWidget(web);
    const QString mail = QStringLiteral("mailto:%1?subject=TAVIRON%20support&body=Serial%20number:%20")
                             .arg(QLatin1String(SupportMail));
    auto* ml = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(mail, QLatin1String(SupportMail)), this);
    ml->setObjectName(QStringLiteral("MailLabel"));
    ml->setOpenExternalLinks(true);
    v->addWidget(ml);
    auto* up = new QPushButton(QStringLiteral("Search software upgrade"), this);
    up->setObjectName(QStringLiteral("UpgradeBtn"));
    connect(up, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(UpgradePage))); });
    v->addWidget(up);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(bb);
}

} // namespace taviron
