/*
 * Builds the report dialog and maps its three buttons to results of exec(): OK accepts (1), Cancel
 * rejects (0) and the save button ends it with SaveToDB (2). The captions start as English design
 * texts and are replaced from the language each time the dialog is shown. job() reads the four
 * edits as they stand; nothing clears them, so the operator's texts carry over to the next report.
 */
#include "ui/report_dialog.h"
#include "ui/window_texts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/record_store.h"
#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

namespace {
// Sets the object name and hands the widget back, so each widget can be created, named and stored
// in one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

TPDFParam::TPDFParam(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PDFParam"));
    setWindowTitle(QStringLiteral("ORVELDIN Create Report"));
    setModal(true);
    JobIDLabel = named(new QLabel(QStringLiteral("Job ID:"), this), "JobIDLabel");
    PlateLabel = named(new QLabel(QStringLiteral("Plate:"), this), "PlateLabel");
    OperatorLabel = named(new QLabel(QStringLiteral("Operator:"), this), "OperatorLabel");
    CommentLabel = named(new QLabel(QStringLiteral("Comment:"), this), "CommentLabel");
    JobIDEdit = named(new QLineEdit(this), "JobIDEdit");
    PlateEdit = named(new QLineEdit(this), "PlateEdit");
    OperatorEdit = named(new QLineEdit(this), "OperatorEdit");
    CommentEdit = named(new QLineEdit(this), "CommentEdit");
    ShowPDFbx =
        named(new QCheckBox(QStringLiteral("Show report after creation"), this), "ShowPDFbx");
    OKbtn = named(new QPushButton(QStringLiteral("OK"), this), "OKbtn");
    Cancelbtn = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancelbtn");
    SaveToDBbtn = named(new QPushButton(QStringLiteral("Save to Database"), this), "SaveToDBbtn");
    // As the default button, OK is what Enter triggers in any of the edits.
    OKbtn->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(JobIDLabel, JobIDEdit);
    form->addRow(PlateLabel, PlateEdit);
    form->addRow(OperatorLabel, OperatorEdit);
    form->addRow(CommentLabel, CommentEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveToDBbtn);
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    buttons->addWidget(Cancelbtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(ShowPDFbx);
    v->addLayout(buttons);
    setMinimumWidth(380);

    connect(OKbtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    // done() ends exec() with 2, so the caller can tell this case from Accepted (1) and Rejected
    // (0).
    connect(SaveToDBbtn, &QPushButton::clicked, this, [this] { done(SaveToDB); });
}

void TPDFParam::SetLanguage() {
    const QString section = QString::fromLatin1(lang::FRMREPORT);
    // The generic window texts are applied whenever a language is set, even when it has no report
    // section.
    if (lang_) applyWindowTexts(this, *lang_);
    // Without a language or without its report section, the labels keep their design texts. The
    // button captions are never set here.
    if (!lang_ || !lang_->hasSection(section)) return; // the design texts stay
    JobIDLabel->setText(lang_->text(section, lang::frmreport::JobId));
    PlateLabel->setText(lang_->text(section, lang::frmreport::Plate));
    OperatorLabel->setText(lang_->text(section, lang::frmreport::Operator));
    CommentLabel->setText(lang_->text(section, lang::frmreport::Comment));
    ShowPDFbx->setText(lang_->text(section, lang::frmreport::ShowPdf));
}

TJobDesc TPDFParam::job() const {
    // Brace initialisation is positional, so the edits must stay in the order of TJobDesc's
    // members: job ID, plate, operator, comment.
    return {JobIDEdit->text(), PlateEdit->text(), OperatorEdit->text(), CommentEdit->text()};
}

void TPDFParam::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Reapplied at each show, so a language chosen since the last report takes effect; the job ID
    // then gets the focus for typing.
    SetLanguage();
    JobIDEdit->setFocus();
}

} // namespace taviron
