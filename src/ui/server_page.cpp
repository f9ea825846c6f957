/*
 * Builds the server page: the activation box, a fixed grid of client contexts, the traffic log and
 * the address test, and owns a MeasurementServer created with the page's host. Log lines and table
 * changes are coalesced: addLog() queues a line and arms a single-shot 50 ms timer, and flush()
 * redraws the table and appends at most 500 queued lines, re-arming the timer while lines remain.
 * Row 0 of the grid holds the column heads and rows 1 to NUMCON+1 the server's contexts.
 */
#include "ui/server_page.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "config/language.h"
#include "config/language_ids.h"
#include "ui/window_messages.h"

namespace taviron {

namespace {
// The grid has 11 rows, one of heads and ten of contexts, so RedrawTable() needs NUMCON to be at
// most 9. Its fixed size is 4 * 109 + 4 = 440 by 11 * 18 + 4 = 202 pixels, the extra 4 being room
// for the frame.
constexpr int GridRows = 11, GridCols = 4, GridColWidth = 109, GridRowHeight = 18;
constexpr int RedrawMillis = 50;
// Log lines shown per redraw, so a flood of traffic never stalls the window.
constexpr int LogLinesPerRedraw = 500;

// Peer texts with control characters shown as U+FFFD.
QString shown(QString s) {
    for (QChar& ch : s)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) ch = QChar(0xFFFD);
    return s;
}
} // namespace

ServerPage::ServerPage(ServerHost& host, QWidget* parent)
    : QWidget(parent), host_(host), server_(std::make_unique<MeasurementServer>(host)) {
    setObjectName(QStringLiteral("ORVELDIN"));
    auto* v = new QVBoxLayout(this);

    TCPIPActivate = new QCheckBox(QStringLiteral("TCPIP Server active"), this);
    TCPIPActivate->setObjectName(QStringLiteral("TCPIPActivate"));
    v->addWidget(TCPIPActivate);

    ConnectionsGrid = new QTableWidget(GridRows, GridCols, this);
    ConnectionsGrid->setObjectName(QStringLiteral("ConnectionsGrid"));
    ConnectionsGrid->horizontalHeader()->hide();
    ConnectionsGrid->verticalHeader()->hide();
    ConnectionsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ConnectionsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ConnectionsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < GridCols; ++c)
        ConnectionsGrid->setColumnWidth(c, GridColWidth);
    for (int r = 0; r < GridRows; ++r) {
        ConnectionsGrid->setRowHeight(r, GridRowHeight);
        for (int c = 0; c < GridCols; ++c)
            ConnectionsGrid->setItem(r, c, new QTableWidgetItem);
    }
    ConnectionsGrid->setFixedSize(GridCols * GridColWidth + 4, GridRows * GridRowHeight + 4);
    v->addWidget(ConnectionsGrid);

    TCPIPMemo = new QPlainTextEdit(this);
    TCPIPMemo->setObjectName(QStringLiteral("TCPIPMemo"));
    TCPIPMemo->setReadOnly(true);
    // The log widget drops its oldest lines beyond MaxLogLines, the same limit addLog() keeps for
    // the queue.
    TCPIPMemo->setMaximumBlockCount(MaxLogLines);
    TCPIPMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(TCPIPMemo, 1);

    auto* h = new QHBoxLayout;
    TCPIPTest = new QPushButton(QStringLiteral("TCP-IP Test"), this);
    TCPIPTest->setObjectName(QStringLiteral("TCPIPTest"));
    IPAddressLabel = new QLabel(QStringLiteral("IP Address"), this);
    IPAddressLabel->setObjectName(QStringLiteral("IPAddressLabel"));
    // Plain text format shows address and error texts literally, even when they contain '<'.
    IPAddressLabel->setTextFormat(Qt::PlainText);
    ListenLabel = new QLabel(this);
    ListenLabel->setObjectName(QStringLiteral("ListenLabel"));
    ListenLabel->setTextFormat(Qt::PlainText);
    h->addWidget(TCPIPTest);
    h->addWidget(IPAddressLabel);
    h->addWidget(ListenLabel, 1);
    v->addLayout(h);

    // Single-shot, so a burst of changes ends in one timeout and not a series of them.
    redraw_.setSingleShot(true);
    redraw_.setInterval(RedrawMillis);
    connect(&redraw_, &QTimer::timeout, this, [this] { flush(); });
    connect(TCPIPActivate, &QCheckBox::clicked, this, [this] { TCPIPActivateClick(); });
    connect(TCPIPTest, &QPushButton::clicked, this, [this] { TCPIPTestClick(); });
    // Fills the heads and the empty context rows before the server has seen any client.
    RedrawTable();
}

ServerPage::~ServerPage() = default;

void ServerPage::TCPIPActivateClick() {
    if (TCPIPActivate->isChecked()) {
        // The folder for received data is created before the server starts; mkpath() also succeeds
        // when it already exists.
        if (!settings.saveRoot.isEmpty()) QDir().mkpath(settings.saveRoot);
        QString error;
        if (server_->start(settings, &error)) {
            ListenLabel->setText(
                windowText(lang, WindowText::ListeningOn).arg(server_->listenText()));
        } else {
            // A failed start unchecks the box, shows the reason in the label and in the log, and
            // tells the host the state "NC" and the notice.
            TCPIPActivate->setChecked(false);
            ListenLabel->setText(error);
            addLog(error);
            host_.serverStateChanged(QStringLiteral("NC"));
            host_.serverNotice(error);
        }
    } else {
        server_->stop();
        ListenLabel->clear();
    }
    RedrawTable();
}

void ServerPage::TCPIPTestClick() {
    IPAddressLabel->setText(GetIPAddress());
    // Shows the listening address when the server is active, else the not-listening notice.
    ListenLabel->setText(server_->isActive()
                             ? windowText(lang, WindowText::ListeningOn).arg(server_->listenText())
                             : windowText(lang, WindowText::NotListening));
}

void ServerPage::RedrawTable() {
    static const char* const head[GridCols] = {"IP-Address", "Network Name", "User Login",
                                               "Local User"};
    namespace s = lang::frmsettext;
    // Language entry numbers of the four column heads. Without a language, or without its section,
    // the English heads in head[] are used.
    static const int offsets[GridCols] = {s::ColIp, s::ColName, s::ColLogin, s::ColLocal};
    const QString section = QString::fromLatin1(lang::FRMSETTEXT);
    for (int c = 0; c < GridCols; ++c)
        ConnectionsGrid->item(0, c)->setText(lang && lang->hasSection(section)
                                                 ? lang->text(section, offsets[c])
                                                 : QLatin1String(head[c]));
    // The bound is inclusive, so NUMCON + 1 contexts are read from MyContext and written to rows 1
    // to NUMCON + 1.
    for (int i = 0; i <= NUMCON; ++i) {
        const TMyContext& k = server_->MyContext[size_t(i)];
        const QString cells[GridCols] = {k.aIP, k.aNetworkname, k.aUser, k.aLocalUser};
        for (int c = 0; c < GridCols; ++c)
            ConnectionsGrid->item(i + 1, c)->setText(shown(cells[c]));
    }
    // A negative LastContext means there is no last client; otherwise its row becomes the current
    // row.
    if (server_->LastContext >= 0) ConnectionsGrid->setCurrentCell(server_->LastContext + 1, 0);
}

void ServerPage::addLog(const QString& line) {
    pendingLog_.append(line);
    // The queue keeps the newest MaxLogLines lines by dropping the oldest.
    if (pendingLog_.size() > MaxLogLines) pendingLog_.removeFirst();
    scheduleRedraw();
}

void ServerPage::scheduleRedraw() {
    // An already running timer is not restarted, so a steady stream of lines cannot keep pushing
    // the redraw back.
    if (!redraw_.isActive()) redraw_.start();
}

void ServerPage::flush() {
    RedrawTable();
    if (pendingLog_.isEmpty()) return;
    // 1200 queued lines are shown as 500, 500 and 200 over three timeouts 50 ms apart.
    const qsizetype n = std::min<qsizetype>(pendingLog_.size(), LogLinesPerRedraw);
    // The lines of one redraw are joined into a single append.
    TCPIPMemo->appendPlainText(pendingLog_.mid(0, n).join(u'\n'));
    pendingLog_.remove(0, n);
    if (!pendingLog_.isEmpty()) scheduleRedraw();
}

} // namespace taviron
