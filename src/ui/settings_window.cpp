/*
 * Runs the settings dialog: tabs for language, additional options, reports and backup, plus the
 * main window's server page embedded as a tab, and RadioGroup as a radio box with numbered items.
 * Settings1Click() drives a run: it loads the configuration into the form, FormActivate() fills
 * the language list and the texts, the dialog runs modally through exec() or the modalRun hook,
 * and however it closes the form is gathered, stored and applied to the main window. Nearly every
 * handler does nothing while main_ is null. Messages go through tell(): the showMessage hook if
 * set, else stderr plus a box unless headless.
 */
#include "ui/settings_window.h"

#include "ui/server_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstdio>

#include "app/file_list.h"
#include "app/result_labels.h"
#include "config/language_ids.h"
#include "config/service_password.h"
#include "settings/report_logo.h"
#include "ui/click_label.h"
#include "ui/main_window.h"
#include "ui/page_structure.h"
#include "ui/shell_windows.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {

// Sets the object name and hands the widget back, so each widget is created, named and stored in
// one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A named label with its design text.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

// A named line edit that only shows a value, such as the database and backup paths.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name) {
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

// The offscreen and minimal platform plugins have no screen on which a message box could be
// answered.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

} // namespace

// --- RadioGroup ---------------------------------------------------------------------------------

RadioGroup::RadioGroup(QWidget* parent, const char* name, const QStringList& items)
    : QWidget(parent), box_(new QGroupBox(this)), group_(new QButtonGroup(this)) {
    setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box_);
    auto* v = new QVBoxLayout(box_);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box_);
        // Each button's id is its index in items, and its name is the group's name with that
        // index: "Digitsgrp_1".
        b->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
        group_->addButton(b, i);
        v->addWidget(b);
    }
    // idClicked is emitted for clicks by the operator only, not for setChecked(), so
    // setItemIndex() never emits clicked.
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const {
    // -1 when no item is checked.
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int i) {
    if (QAbstractButton* b = group_->button(i)) {
        b->setChecked(true);
        return;
    }
    // No entry: an exclusive group cannot uncheck its checked button directly.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}

void RadioGroup::setItemText(int i, const QString& text) {
    // An index without a button is ignored here and gives an empty text in itemText().
    if (QAbstractButton* b = group_->button(i)) b->setText(text);
}

QString RadioGroup::itemText(int i) const {
    QAbstractButton* b = group_->button(i);
    return b ? b->text() : QString();
}

int RadioGroup::count() const {
    return static_cast<int>(group_->buttons().size());
}

void RadioGroup::setCaption(const QString& caption) {
    box_->setTitle(caption);
}

// --- window
// ---------------------------------------------------------------------------------------

TFrmSettings::TFrmSettings(TFrmMain* main, QWidget* parent)
    : QDialog(parent), main_(main), planner_([this] { return now(); }) {
    setObjectName(QStringLiteral("FrmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* v = new QVBoxLayout(this);
    Settingspages = named(new QTabWidget(this), "Settingspages");
    v->addWidget(Settingspages);
    buildLanguageTab();
    buildAdditionalTab();
    buildReportsTab();
    // The page holds the main window's server page widget; adding it to a layout reparents it into
    // this dialog, between the Reports and ExportData tabs. Without a main window the tab stays
    // empty.
    ORVELDIN = named(new QWidget, "ORVELDIN"); // the main window's network server page
    if (main_) (new QVBoxLayout(ORVELDIN))->addWidget(main_->serverPage());
    Settingspages->addTab(ORVELDIN, QStringLiteral("ORVELDIN"));
    buildExportTab();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKbtn = named(new QPushButton(QStringLiteral("OK"), this), "OKbtn");
    OKbtn->setDefault(true);
    buttons->addWidget(OKbtn);
    v->addLayout(buttons);
    connect(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });

    // FormCreate: the first page, the built-in logo and the address text of the last run.
    Settingspages->setCurrentWidget(LanguageTab);
    // The built-in picture is shown until LoadLogoFile() or a chosen logo replaces it.
    LogoBmp = defaultLogoPicture();
    showLogo();
    // Memo1 holds the report address text; OKbtnClick() saves it back to the home folder.
    if (main_) Memo1->setPlainText(loadAddress(main_->HomeDir));
    connectBackup();
}

TFrmSettings::~TFrmSettings() = default;

void TFrmSettings::buildLanguageTab() {
    LanguageTab = named(new QWidget, "LanguageTab");
    auto* v = new QVBoxLayout(LanguageTab);
    LangFiles = named(new QListWidget(LanguageTab), "LangFiles");
    // Three columns: the names run down and wrap into the next column.
    LangFiles->setFlow(QListView::TopToBottom);
    LangFiles->setWrapping(true);
    LangFiles->setResizeMode(QListView::Adjust);
    // The grid size fixes each column at 150 pixels and each name at 22.
    LangFiles->setGridSize(QSize(150, 22));
    v->addWidget(LangFiles);
    Settingspages->addTab(LanguageTab, QStringLiteral("Language"));
    connect(LangFiles, &QListWidget::currentRowChanged, this, [this] {
        // listing_ is set while the list is filled or reselected by code, so only the operator's
        // choice loads a language.
        if (!listing_) LangFilesClick();
    });
}

void TFrmSettings::buildAdditionalTab() {
    Additionaltab = named(new QWidget, "Additionaltab");
    auto* g = new QGridLayout(Additionaltab);
    Screenrulinggrp = new RadioGroup(
        Additionaltab, "Screenrulinggrp",
        {QStringLiteral("mm / µm"), QStringLiteral("Inch / mil"), QStringLiteral("Inch / µm")});
    // The digit entries start as the metric ones; ScreenrulinggrpClick() relabels them for the
    // chosen unit mode.
    const auto d = digitsEntries(UM_METRIC);
    Digitsgrp = new RadioGroup(Additionaltab, "Digitsgrp", {d[0], d[1]});
    g->addWidget(Screenrulinggrp, 0, 0);
    g->addWidget(Digitsgrp, 0, 1);
    GravureWidthLabel = label(Additionaltab, "GravureWidthLabel",
                              QStringLiteral("Gravure width of multibeam Laser Optics"));
    GravurewidthEdit =
        named(new QLineEdit(QStringLiteral("240"), Additionaltab), "GravurewidthEdit");
    GravurewidthEdit->setMaximumWidth(70);
    GravureUnitLabel = label(Additionaltab, "GravureUnitLabel", QStringLiteral("µm"));
    auto* gw = new QHBoxLayout;
    gw->addWidget(GravureWidthLabel);
    gw->addWidget(GravurewidthEdit);
    gw->addWidget(GravureUnitLabel);
    gw->addStretch();
    g->addLayout(gw, 1, 0, 1, 2);
    Sharpbx = named(new QCheckBox(QStringLiteral("Calculate Sharpness Index when clicking Preview"),
                                  Additionaltab),
                    "Sharpbx");
    g->addWidget(Sharpbx, 2, 0, 1, 2);
    ShowImgSeqbtn = named(new ClickLabel(QStringLiteral("..."), Additionaltab), "ShowImgSeqbtn");
    g->addWidget(ShowImgSeqbtn, 3, 0);

    // The service panel: capture sequence table, frames waited, structure parameter page.
    ImgPanel = named(new QFrame(Additionaltab), "ImgPanel");
    ImgPanel->setFrameShape(QFrame::StyledPanel);
    auto* p = new QGridLayout(ImgPanel);
    ImgSeqGrid = named(new QTableWidget(5, 3, ImgPanel), "ImgSeqGrid");
    ImgSeqGrid->horizontalHeader()->hide();
    ImgSeqGrid->verticalHeader()->hide();
    ImgSeqGrid->setColumnWidth(0, 120);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem;
            // Only ItemIsEnabled is set for the heads, so they cannot be edited or selected; the
            // other cells keep the default flags and can be edited.
            if (r == 0 || c == 0) { // the title row and column are fixed
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            ImgSeqGrid->setItem(r, c, item);
        }
    const char* rows[] = {"Page", "LAMS", "Plate", "Structure", "Film"};
    for (int r = 0; r < 5; ++r)
        ImgSeqGrid->item(r, 0)->setText(QString::fromLatin1(rows[r]));
    ImgSeqGrid->item(0, 1)->setText(QStringLiteral("From:"));
    ImgSeqGrid->item(0, 2)->setText(QStringLiteral("To:"));
    p->addWidget(ImgSeqGrid, 0, 0, 1, 3);
    WaitLabel = label(ImgPanel, "WaitLabel", QStringLiteral("Wait:"));
    ImgWait = named(new QSpinBox(ImgPanel), "ImgWait");
    // Frames to wait, 1 to 5, 2 by default.
    ImgWait->setRange(1, 5);
    ImgWait->setValue(2);
    p->addWidget(WaitLabel, 1, 0);
    p->addWidget(ImgWait, 1, 1);
    ShowStructPage = named(new QCheckBox(QStringLiteral("Show Structure Parameter Page"), ImgPanel),
                           "ShowStructPage");
    p->addWidget(ShowStructPage, 2, 0, 1, 3);
    // Hidden until the service password is typed in ShowImgSeqbtnDblClick().
    ImgPanel->hide();
    g->addWidget(ImgPanel, 4, 0, 1, 2);
    g->setRowStretch(5, 1);
    Settingspages->addTab(Additionaltab, QStringLiteral("Additional"));

    connect(Screenrulinggrp, &RadioGroup::clicked, this, [this] { ScreenrulinggrpClick(); });
    connect(ShowImgSeqbtn, &ClickLabel::doubleClicked, this, [this] { ShowImgSeqbtnDblClick(); });
    connect(ShowStructPage, &QCheckBox::clicked, this, [this] { ShowStructPageClick(); });
}

void TFrmSettings::buildReportsTab() {
    Reports = named(new QWidget, "Reports");
    auto* g = new QGridLayout(Reports);
    LogoLabel = label(Reports, "LogoLabel", QStringLiteral("Report logo"));
    g->addWidget(LogoLabel, 0, 0);
    Shape1 = named(new QFrame(Reports), "Shape1");
    Shape1->setFrameShape(QFrame::Box);
    auto* sv = new QVBoxLayout(Shape1);
    sv->setContentsMargins(1, 1, 1, 1);
    PrivateLogo = label(Shape1, "PrivateLogo", {});
    // The label has a fixed logo size and scales its pixmap, so any logo is drawn at PrLogoWidth x
    // PrLogoHeight.
    PrivateLogo->setFixedSize(PrLogoWidth, PrLogoHeight);
    PrivateLogo->setScaledContents(true);
    sv->addWidget(PrivateLogo);
    g->addWidget(Shape1, 1, 0);
    OpenLogobtn = named(new QPushButton(QStringLiteral("..."), Reports), "OpenLogobtn");
    LogoSizeLabel = label(Reports, "LogoSizeLabel", QStringLiteral("200x78 pixel"));
    auto* lb = new QVBoxLayout;
    lb->addWidget(OpenLogobtn);
    lb->addWidget(LogoSizeLabel);
    lb->addStretch();
    g->addLayout(lb, 1, 1);
    TextLabel = label(Reports, "TextLabel", QStringLiteral("Report text"));
    g->addWidget(TextLabel, 2, 0);
    Memo1 = named(new QPlainTextEdit(Reports), "Memo1");
    g->addWidget(Memo1, 3, 0, 1, 2);
    Settingspages->addTab(Reports, QStringLiteral("Reports"));
    connect(OpenLogobtn, &QPushButton::clicked, this, [this] { OpenLogobtnClick(); });
}

void TFrmSettings::buildExportTab() {
    ExportData = named(new QWidget, "ExportData");
    auto* f = new QFormLayout(ExportData);
    DatabaseLabel = label(ExportData, "DatabaseLabel", QStringLiteral("Database"));
    DatabaseEdit = readOnlyEdit(ExportData, "DatabaseEdit");
    f->addRow(DatabaseLabel, DatabaseEdit);
    DestPathLabel = label(ExportData, "DestPathLabel", QStringLiteral("Destination Directory"));
    DestPathEdit = readOnlyEdit(ExportData, "DestPathEdit");
    OpenDestPath = named(new QPushButton(QStringLiteral("..."), ExportData), "OpenDestPath");
    auto* dp = new QHBoxLayout;
    dp->addWidget(DestPathEdit);
    dp->addWidget(OpenDestPath);
    f->addRow(DestPathLabel, dp);
    BackUpTimeLabel = label(ExportData, "BackUpTimeLabel", QStringLiteral("Daily Backup Time"));
    BackUpTimeList = named(new QComboBox(ExportData), "BackUpTimeList");
    BackUpTimeList->addItems(backUpTimeEntries(QStringLiteral("Never")));
    f->addRow(BackUpTimeLabel, BackUpTimeList);
    LastBackupLabel = label(ExportData, "LastBackupLabel", QStringLiteral("Last Backup performed"));
    f->addRow(LastBackupLabel);
    MaskEdit = readOnlyEdit(ExportData, "MaskEdit");
    PlateEdit = readOnlyEdit(ExportData, "PlateEdit");
    StructureEdit = readOnlyEdit(ExportData, "StructureEdit");
    FilmEdit = readOnlyEdit(ExportData, "FilmEdit");
    f->addRow(QStringLiteral("LAMS"), MaskEdit);
    f->addRow(QStringLiteral("Plate"), PlateEdit);
    f->addRow(QStringLiteral("Structure"), StructureEdit);
    f->addRow(QStringLiteral("Film"), FilmEdit);
    Suspendbx = named(new QCheckBox(QStringLiteral("Suspend"), ExportData), "Suspendbx");
    f->addRow(Suspendbx);
    NextUpdateLabel = label(ExportData, "NextUpdateLabel", QStringLiteral("Next update planned:"));
    NextBAckUp = label(ExportData, "NextBAckUp", {});
    f->addRow(NextUpdateLabel, NextBAckUp);
    Applybtn = named(new QPushButton(QStringLiteral("Apply settings"), ExportData), "Applybtn");
    ImmediateBackupbtn = named(new QPushButton(QStringLiteral("Immediate Backup"), ExportData),
                               "ImmediateBackupbtn");
    auto* bb = new QHBoxLayout;
    bb->addWidget(Applybtn);
    bb->addWidget(ImmediateBackupbtn);
    f->addRow(bb);
    ResetPanel = named(new QFrame(ExportData), "ResetPanel");
    ResetPanel->setFrameShape(QFrame::StyledPanel);
    auto* rp = new QHBoxLayout(ResetPanel);
    ResetLabel = label(ResetPanel, "ResetLabel", QStringLiteral("Restart next backup from day:"));
    ResetDate = named(new QDateEdit(QDate::currentDate(), ResetPanel), "ResetDate");
    ResetDate->setCalendarPopup(true);
    ResetDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    TimePicker = named(new QTimeEdit(QTime(0, 0), ResetPanel), "TimePicker");
    Resetbtn = named(new QPushButton(QStringLiteral("Reset"), ResetPanel), "Resetbtn");
    rp->addWidget(ResetLabel);
    rp->addWidget(ResetDate);
    rp->addWidget(TimePicker);
    rp->addWidget(Resetbtn);
    f->addRow(ResetPanel);
    // The backup planning needs the measurement database; until it is connected the planning
    // controls cannot act.
    for (QWidget* w :
         std::initializer_list<QWidget*>{OpenDestPath, BackUpTimeList, Suspendbx, Applybtn,
                                         ImmediateBackupbtn, ResetDate, TimePicker, Resetbtn})
        w->setEnabled(false);
    Settingspages->addTab(ExportData, QStringLiteral("ExportData"));
}

// --- texts
// ----------------------------------------------------------------------------------------

void TFrmSettings::SetLanguage() {
    // Without a main window there is no language, and the design texts stay.
    if (!main_) return;
    const Language& l = main_->lang;
    applyWindowTexts(this, l);
    const QString sec = QString::fromLatin1(lang::FRMSETTINGS);
    // Each section is applied only when the language has it; a missing section leaves those
    // captions as they were.
    if (l.hasSection(sec)) {
        namespace s = lang::frmsettings;
        auto t = [&](int k) { return l.text(sec, k); };
        setWindowTitle(t(s::Caption));
        Settingspages->setTabText(Settingspages->indexOf(LanguageTab), t(s::TabLanguage));
        Settingspages->setTabText(Settingspages->indexOf(Additionaltab), t(s::TabAdditional));
        Settingspages->setTabText(Settingspages->indexOf(Reports), t(s::TabReports));
        LogoLabel->setText(t(s::LogoLabel));
        TextLabel->setText(t(s::TextLabel));
        Settingspages->setTabText(Settingspages->indexOf(ExportData), t(s::TabExportData));
        DestPathLabel->setText(t(s::DestinationDirectory));
        OpenDestPath->setToolTip(t(s::HintSelectDestination));
        BackUpTimeLabel->setText(t(s::DailyBackupTime));
        LastBackupLabel->setText(t(s::LastBackup));
        Applybtn->setToolTip(t(s::HintApply));
        Applybtn->setText(t(s::Apply));
        NextUpdateLabel->setText(t(s::NextUpdate));
        DatabaseLabel->setText(t(s::Database));
        // Entry 0 of the backup time list is the "Never" entry; the other entries are not
        // translated here.
        BackUpTimeList->setItemText(0, t(s::Never));
        Suspendbx->setText(t(s::Suspend));
        ResetLabel->setText(t(s::RestartFromDay));
        Resetbtn->setText(t(s::Reset));
        ImmediateBackupbtn->setText(t(s::ImmediateBackup));
        ImmediateBackupbtn->setToolTip(t(s::HintImmediateBackup));
        ImgSeqGrid->item(0, 0)->setText(t(s::ImgSeqCorner));
        WaitLabel->setText(t(s::Wait));
        GravureWidthLabel->setText(t(s::GravureWidth));
        Sharpbx->setText(t(s::SharpnessOnPreview));
    }
    const QString menu = QString::fromLatin1(lang::MAINMENU);
    if (l.hasSection(menu)) {
        namespace m = lang::mainmenu;
        const int pages[] = {m::PageLams, m::PagePlate, m::PageStructure, m::PageFilm};
        // Rows 1 to 4 of the sequence table take the page names of the main menu; the corner cell
        // comes from FRMSETTINGS.
        for (int r = 0; r < 4; ++r)
            ImgSeqGrid->item(r + 1, 0)->setText(l.text(menu, pages[r]));
    }
    const QString rep = QString::fromLatin1(lang::FRMREPORT);
    if (l.hasSection(rep)) {
        ImgSeqGrid->item(0, 1)->setText(l.text(rep, lang::frmreport::From));
        ImgSeqGrid->item(0, 2)->setText(l.text(rep, lang::frmreport::To));
    }
}

// --- settings
// -------------------------------------------------------------------------------------

void TFrmSettings::showForm(const SettingsForm& f) {
    // setItemIndex() emits nothing, so the digit entries are relabelled for the new unit mode by
    // this direct call before the digit choice is set.
    Screenrulinggrp->setItemIndex(f.unitMode);
    ScreenrulinggrpClick();
    Digitsgrp->setItemIndex(f.digitsIndex);
    GravurewidthEdit->setText(f.gravureText);
    Sharpbx->setChecked(f.sharp);
    // Rows 1 to 4 are LAMS, Plate, Structure and Film; columns 1 and 2 hold the From and To
    // values.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            ImgSeqGrid->item(r + 1, c + 1)->setText(f.imgSeqCells[r][c]);
    ImgWait->setValue(f.waitImg);
}

SettingsForm TFrmSettings::gatherForm() const {
    SettingsForm f;
    // -1 when no unit mode is checked; storeSettings() receives it as it is.
    f.unitMode = Screenrulinggrp->itemIndex();
    f.digitsIndex = Digitsgrp->itemIndex();
    f.gravureText = GravurewidthEdit->text();
    f.sharp = Sharpbx->isChecked();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            f.imgSeqCells[r][c] = ImgSeqGrid->item(r + 1, c + 1)->text();
    f.waitImg = ImgWait->value();
    return f;
}

bool TFrmSettings::serverActive() const {
    // The server page keeps its own check box; without it the configured start stays as it is.
    if (const auto* b = ORVELDIN->findChild<QCheckBox*>(QStringLiteral("TCPIPActivate")))
        return b->isChecked();
    // Without the box, the configured TCPIP value is kept: active only when it is 1.
    return main_ && main_->cfg.TCPIP == 1;
}

void TFrmSettings::Settings1Click() {
    if (!main_) return;
    TFrmMain& m = *main_;
    // The form is reloaded from the configuration at each run, so edits of a run that failed to
    // store are not shown again.
    SettingsForm form = loadSettings(m.cf, m.wb.units, m.wb.values);
    showForm(form);
    FormActivate();
    // modalRun lets tests drive the dialog in place of the blocking exec().
    if (modalRun)
        modalRun(*this);
    else
        exec();

    // However the window was closed: store and apply.
    form = gatherForm();
    // Storing also runs after Cancel or closing the window, and it takes the language chosen in
    // the list during the run.
    const SettingsStore stored =
        storeSettings(form, m.Sprache, serverActive(), m.cf, m.cfg, m.wb.units, m.wb.values);
    showForm(form);
    // A failed store is reported, but the main window is still refreshed with the gathered values.
    if (!stored.ok) tell(stored.error);
    // The main window is refreshed in this order: language, unit labels from the stored units,
    // labels, result, statistics.
    m.SetLanguage();
    applyUnitLabels(m.wb.units, m.wb.labels);
    m.ShowLabels();
    m.RedrawResult();
    m.CalcShowStat();
}

void TFrmSettings::FormActivate() {
    if (!main_) return;
    listing_ = true;
    LangFiles->clear();
    QStringList names;
    // The folder is the directory part of languageFilePath(), so the listing follows wherever that
    // function places language files.
    const QString folder = QFileInfo(languageFilePath(main_->HomeDir, QStringLiteral("x"))).path();
    FindAllFiles(names, folder, QStringLiteral("*.TXT"), false, false, false, false, true);
    fillLanguageList(LangFiles, main_->HomeDir, names);
    // The current language's row is selected with listing_ set, so selecting it does not load
    // anything yet.
    LangFiles->setCurrentRow(languageRow(LangFiles, main_->Sprache));
    listing_ = false;
    // The selected language is then loaded once by direct call, followed by the dialog's own
    // texts.
    LangFilesClick();
    SetLanguage();
}

void TFrmSettings::LangFilesClick() {
    if (!main_) return;
    const QListWidgetItem* item = LangFiles->currentItem();
    if (!item) return;
    const QString name = languageOfRow(LangFiles, LangFiles->row(item));
    // Loads into the main window's language, so the dialog and the main window switch together.
    const LanguageLoadResult r = main_->lang.LoadLanguage(main_->HomeDir, name);
    if (!r.ok) {
        // The language in use stays, and so does its entry.
        listing_ = true;
        LangFiles->setCurrentRow(languageRow(LangFiles, main_->Sprache));
        listing_ = false;
        tell(r.message);
        return;
    }
    // Sprache changes only after a successful load, so it always names a language that loaded.
    main_->Sprache = name;
    SetLanguage();
}

void TFrmSettings::ScreenrulinggrpClick() {
    // The two digit entries depend on the unit mode: mm / µm, Inch / mil or Inch / µm.
    const auto d = digitsEntries(Screenrulinggrp->itemIndex());
    Digitsgrp->setItemText(0, d[0]);
    Digitsgrp->setItemText(1, d[1]);
}

void TFrmSettings::OKbtnClick() {
    if (main_) {
        QString err;
        // The address is saved only on OK. A failed save is reported, but the dialog is still
        // accepted and the settings stored.
        if (!saveAddress(main_->HomeDir, Memo1->toPlainText(), &err)) tell(err);
    }
    accept();
}

QString TFrmSettings::addressText() const {
    return Memo1->toPlainText();
}

// --- logo
// -----------------------------------------------------------------------------------------

void TFrmSettings::showLogo() {
    PrivateLogo->setPixmap(QPixmap::fromImage(LogoBmp));
}

void TFrmSettings::OpenLogobtnClick() {
    if (!main_) return;
    std::optional<QString> fn;
    // The logoFileChooser hook replaces the file dialog; nullopt means the choice was cancelled.
    if (logoFileChooser) {
        fn = logoFileChooser();
    } else {
        const QString f = QFileDialog::getOpenFileName(
            this, {}, main_->HomeDir,
            QStringLiteral("All (*.png *.jpg *.bmp);;Portable Network Graphics (*.png);;"
                           "JPEG Image File (*.jpg);;Bitmaps (*.bmp)"));
        if (!f.isEmpty()) fn = f;
    }
    if (!fn) return;
    const LogoPicture pic = loadLogoPicture(*fn);
    if (!pic.error.isEmpty()) {
        tell(pic.error);
        return;
    }
    const QImage logo = fitLogo(pic.image);
    // A null image from fitLogo() abandons the change without a message.
    if (logo.isNull()) return;
    QString err;
    // The logo is saved to the home folder before it is shown; if saving fails, the old logo
    // stays.
    if (!saveLogo(main_->HomeDir, logo, &err)) {
        tell(err);
        return;
    }
    LogoBmp = logo;
    showLogo();
}

bool TFrmSettings::LoadLogoFile(QString* error) {
    if (!main_) return false;
    const LogoPicture pic = loadLogoFile(main_->HomeDir);
    if (!pic.error.isEmpty()) {
        if (error) *error = pic.error;
        return false;
    }
    // A successful read without an image keeps the logo shown so far. False comes only from a read
    // error or a missing main window.
    if (!pic.image.isNull()) {
        LogoBmp = pic.image;
        showLogo();
    }
    return true;
}

// --- service panel
// --------------------------------------------------------------------------------

void TFrmSettings::ShowImgSeqbtnDblClick() {
    if (!main_) return;
    // A double click hides a shown panel without a password; showing it needs the password.
    if (!ImgPanel->isHidden()) {
        ImgPanel->hide();
        return;
    }
    const QString caption = QStringLiteral("TAVIRON Image Sequence configuration");
    const QString prompt = QStringLiteral("Enter System Password");
    std::optional<QString> typed;
    if (passwordQuery) {
        typed = passwordQuery(caption, prompt);
    } else {
        bool ok = false;
        const QString t =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Password, {}, &ok);
        if (ok) typed = t;
    }
    // A cancelled query does nothing.
    if (!typed) return;
    const QString stored = main_->cf.readString(u"SERVICE", u"SEQPASSWORD", Config().SEQPASSWORD,
                                                PasswordDigestBufferSize);
    if (passwordMatches(*typed, stored)) ImgPanel->show(); // a wrong password is ignored
}

void TFrmSettings::ShowStructPageClick() {
    if (!main_) return;
    TFrmMain& m = *main_;
    QString err;
    // Checked stores SERVICEVALUE, unchecked 0. A failed write is reported, and the tab's
    // visibility is then taken from cfg.showStructPar(), not from the box.
    const int value = ShowStructPage->isChecked() ? m.cfg.SERVICEVALUE : 0;
    if (!m.cfg.setInt(m.cf, u"SHOWSTRUCTPAR", value, &err)) tell(err);
    QTabWidget* pages = m.structure->StructurePageControl;
    pages->setTabVisible(pages->indexOf(m.structure->StructParPage), m.cfg.showStructPar());
}

void TFrmSettings::tell(const QString& text) {
    if (showMessage) {
        showMessage(text);
        return;
    }
    // Without the hook, each message always goes to stderr and also to a box when there is a
    // screen to show it.
    std::fprintf(stderr, "TAVIRON: %s\n", qPrintable(text));
    if (!headless()) QMessageBox::warning(this, QStringLiteral("TAVIRON"), text);
}

} // namespace taviron
