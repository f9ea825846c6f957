#pragma once
// TFrmSettings: the settings window. It lives for the whole run (also while hidden) and holds the
// preferences of the active configuration file (language, unit mode, decimals, multibeam gravure
// width, the sharpness option and, behind the service password, the capture sequence table and
// the structure parameter page), the report logo and address text, the network server page and
// the daily export of new database rows. The main window's File / "Settings" opens it modally
// (Settings1Click). Handlers gather what the operator chose and hand it to the settings model.

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "settings/backup_plan.h"
#include "settings/settings_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimeEdit;
class QTimer;

namespace taviron {

class AtomicFileDevice;
class ClickLabel;
class DatabaseStore;
struct DbError;
class TFrmMain;
class TMyMessageFrm;

// A radio group with the item index of its buttons (-1: none selected).
class RadioGroup : public QWidget {
    Q_OBJECT
public:
    RadioGroup(QWidget* parent, const char* name, const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int i); // -1 (or out of range) clears the selection
    void setItemText(int i, const QString& text);
    QString itemText(int i) const;
    int count() const;
    void setCaption(const QString& caption);
signals:
    void clicked(int index);

private:
    QGroupBox* box_;
    QButtonGroup* group_;
};

class TFrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSettings(TFrmMain* main, QWidget* parent = nullptr);
    ~TFrmSettings() override;

    // File / "Settings": loads the settings, shows the window modally, then (however it was
    // closed) stores and applies them.
    void Settings1Click();
    // The modal run; by default exec(). Tests replace it to act on the controls.
    std::function<void(TFrmSettings&)> modalRun;
    // Asks for the service password (caption, prompt); nullopt = cancelled. By default an input
    // dialog with a masked field; tests replace it.
    std::function<std::optional<QString>(const QString&, const QString&)> passwordQuery;
    // Picks the logo picture; nullopt = cancelled. By default a file dialog; tests replace it.
    std::function<std::optional<QString>()> logoFileChooser;
    // Shows a message to the operator. By default a message box (stderr when headless).
    std::function<void(const QString&)> showMessage;

    // --- handlers
    void FormActivate();
    void SetLanguage();
    void LangFilesClick();
    void ScreenrulinggrpClick();
    void OKbtnClick();
    void OpenLogobtnClick();
    void ShowImgSeqbtnDblClick();
    void ShowStructPageClick();
    // The main window's first activation: "PRLOGO.bmp" replaces the built-in logo when present;
    // false with a message when the file cannot be used (the logo stays as it was).
    bool LoadLogoFile(QString* error = nullptr);

    // --- daily backup (settings_window_backup.cpp)
    // Shows the backup row of the open database and plans the next backup; run after every
    // opening of a database, and by Apply, Reset and each backup.
    void UpdateExportConfig();
    void ApplybtnClick();
    void ResetbtnClick();
    void OpenDestPathClick();
    // The backup timer: looks at the wall clock at least once a minute and runs the backup when
    // the planned moment has come (nothing while Suspendbx is checked).
    void BackUpTimerTimer();
    void ImmediateBackupbtnClick();
    void PerformBackup();
    // The wall clock of the planning and of the file stamps; empty: the system clock. Tests set
    // a fixed one.
    std::function<QDateTime()> clock;
    // Picks the destination folder, starting in the given one; nullopt = cancelled. By default
    // the folder dialog; tests replace it.
    std::function<std::optional<QString>(const QString&)> folderChooser;
    // Makes a backup file; empty: an AtomicFileDevice. Tests pass a failing one.
    std::function<std::unique_ptr<AtomicFileDevice>(const QString&)> backupFileOpener;
    // The message window shown during a backup (the program's; without one the window makes
    // its own).
    void setMessageWindow(TMyMessageFrm* w);
    TMyMessageFrm* messageWindow();
    const BackupPlanner& backupPlanner() const { return planner_; }

    // The report logo (owned by the window for the whole run) and the address text.
    QImage LogoBmp;
    QString addressText() const;

    // --- controls (objectName is the same)
    QTabWidget* Settingspages;
    QWidget *LanguageTab, *Additionaltab, *Reports, *ORVELDIN, *ExportData;
    QListWidget* LangFiles;
    RadioGroup *Screenrulinggrp, *Digitsgrp;
    QLineEdit* GravurewidthEdit;
    QLabel *GravureWidthLabel, *GravureUnitLabel;
    QCheckBox* Sharpbx;
    ClickLabel* ShowImgSeqbtn;
    QFrame* ImgPanel;
    QTableWidget* ImgSeqGrid;
    QLabel* WaitLabel;
    QSpinBox* ImgWait;
    QCheckBox* ShowStructPage;
    QLabel *PrivateLogo, *LogoLabel, *TextLabel, *LogoSizeLabel;
    QFrame* Shape1;
    QPushButton* OpenLogobtn;
    QPlainTextEdit* Memo1;
    QLineEdit *DatabaseEdit, *DestPathEdit, *MaskEdit, *PlateEdit, *StructureEdit, *FilmEdit;
    QPushButton* OpenDestPath;
    QComboBox* BackUpTimeList;
    QCheckBox* Suspendbx;
    QLabel *NextBAckUp, *DatabaseLabel, *DestPathLabel, *BackUpTimeLabel, *LastBackupLabel,
        *NextUpdateLabel, *ResetLabel;
    QPushButton *Applybtn, *ImmediateBackupbtn, *Resetbtn, *OKbtn;
    QFrame* ResetPanel;
    QDateEdit* ResetDate;
    QTimeEdit* TimePicker;
    QTimer* BackUpTimer;

private:
    void buildLanguageTab();
    void buildAdditionalTab();
    void buildReportsTab();
    void buildExportTab();
    void showForm(const SettingsForm& f);
    SettingsForm gatherForm() const;
    void showLogo();
    void tell(const QString& text);
    bool serverActive() const;

    QPointer<TFrmMain> main_;
    bool listing_ = false; // FormActivate fills LangFiles

    // --- daily backup
    void connectBackup();
    DatabaseStore* store() const;
    QDateTime now() const;
    QString backupText(int message) const;
    QString dbErrorText(const DbError& e) const;
    void startBackUpTimer();
    BackupPlanner planner_;
    QPointer<TMyMessageFrm> messageFrm_;
    std::unique_ptr<TMyMessageFrm> ownMessageFrm_;
    bool backupRunning_ = false;
};

} // namespace taviron
