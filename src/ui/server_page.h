#pragma once
// The network server page "ORVELDIN": the switch of the measurement server, the traffic log,
// the table of the registered clients and the address test. The page owns the server; its
// owner (the main window) is the server's host and hands the log and table changes back here.

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "server/measurement_server.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace taviron {

class Language;

class ServerPage : public QWidget {
public:
    explicit ServerPage(ServerHost& host, QWidget* parent = nullptr);
    ~ServerPage() override;

    MeasurementServer& server() { return *server_; }
    // Where the switch makes the server listen (from the configuration).
    ServerSettings settings;
    // The language of the page's own notices and table heads (English while null).
    const Language* lang = nullptr;

    // Checked: start the server; unchecked: stop it. A failed start shows address, port and
    // reason, and clears the box.
    void TCPIPActivateClick();
    // Shows the address of this machine and where the server listens.
    void TCPIPTestClick();
    // The client table now (the coalesced redraw calls it).
    void RedrawTable();

    // A log line; shown with the next redraw. The log keeps the last MaxLogLines lines.
    void addLog(const QString& line);
    // Redraws table and log at most every 50 ms.
    void scheduleRedraw();

    QCheckBox* TCPIPActivate = nullptr;
    QPlainTextEdit* TCPIPMemo = nullptr;
    QTableWidget* ConnectionsGrid = nullptr;
    QPushButton* TCPIPTest = nullptr;
    QLabel* IPAddressLabel = nullptr;
    QLabel* ListenLabel = nullptr;

private:
    void flush();

    ServerHost& host_;
    std::unique_ptr<MeasurementServer> server_;
    QTimer redraw_;
    QStringList pendingLog_;
};

} // namespace taviron
