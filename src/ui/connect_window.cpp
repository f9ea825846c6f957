/*
 * A modal list dialog. choose fills the list, selects the first entry, runs the dialog and returns
 * the current entry's text only when the dialog was accepted. A double-click on an entry accepts
 * it just as OK does.
 */
#include "ui/connect_window.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace taviron {

TFrmConnect::TFrmConnect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmConnect"));
    setWindowTitle(tr("Device selection"));
    auto* v = new QVBoxLayout(this);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox1"));
    v->addWidget(ListBox);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, this);
    v->addWidget(bb);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(320, 260);
}

void TFrmConnect::fill(const QStringList& entries) {
    ListBox->clear();
    ListBox->addItems(entries);
    // An empty list leaves no current item, so accepting with nothing listed still gives nullopt.
    if (!entries.isEmpty()) ListBox->setCurrentRow(0);
}

std::optional<QString> TFrmConnect::selected() const {
    const QListWidgetItem* it = ListBox->currentItem();
    if (!it) return std::nullopt;
    return it->text();
}

std::optional<QString> TFrmConnect::choose(const QStringList& entries) {
    fill(entries);
    // Cancel, closing the window or any other result than Accepted gives nullopt without reading
    // the list.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return selected();
}

} // namespace taviron
