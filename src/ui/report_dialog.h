#pragma once
// TPDFParam: the report dialog. It asks for the job data of a measurement report and whether the
// written report is shown; its edits keep their texts between reports. OK writes a report,
// "Save to database" stores the record without one, Cancel does nothing.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace taviron {

class Language;
struct TJobDesc;

class TPDFParam : public QDialog {
    Q_OBJECT
public:
    // Results of exec(): Rejected (Cancel), Accepted (OK), SaveToDB.
    enum Result { SaveToDB = 2 };

    explicit TPDFParam(QWidget* parent = nullptr);

    // The language whose section "FRMREPORT" names the labels at each activation (may be null).
    void setLanguage(const Language* lang) { lang_ = lang; }
    // Sets the captions from the language (entries 1, 2, 3, 7 and 8 of "FRMREPORT").
    void SetLanguage();
    // The job data as typed.
    TJobDesc job() const;

    QLabel *JobIDLabel, *PlateLabel, *OperatorLabel, *CommentLabel;
    QLineEdit *JobIDEdit, *PlateEdit, *OperatorEdit, *CommentEdit;
    QCheckBox* ShowPDFbx;
    QPushButton *OKbtn, *Cancelbtn, *SaveToDBbtn;

protected:
    void showEvent(QShowEvent* e) override;

private:
    const Language* lang_ = nullptr;
};

} // namespace taviron
