#pragma once
// What the measurement server asks of its owner (the main window, or the workbench of
// "taviron-cli serve"), and what it tells it. Everything runs on the owner's thread.

#include <QString>

#include <string>

#include "imaging/plane.h"

namespace taviron {

class ServerHost {
public:
    virtual ~ServerHost() = default;

    // --- what the commands read
    // The result line of the current measurement (UTF-8), as GetMessString gives it.
    virtual std::string serverResultLine() = 0;
    // The display plane dbmp.
    virtual const Plane& serverDisplayPlane() = 0;
    // The picture of the image view as it is shown now (24-bit).
    virtual Plane serverViewPicture() = 0;
    // The picture of the structure strip profile (white, of the control's size, before any
    // structure measurement).
    virtual Plane serverStripPicture() = 0;
    // Shows a picture in the image view.
    virtual void serverShowInView(const Plane& picture) = 0;
    // True while an analysis or another long operation runs: lines wait until it ends and the
    // owner calls MeasurementServer::resume().
    virtual bool serverBusy() { return false; }

    // --- what the server tells
    virtual void serverLog(const QString& line) { (void)line; }
    // The client table or LastContext changed.
    virtual void serverTableChanged() {}
    // The state text changed: "NC", "TCPIP" or "TCPIP-con".
    virtual void serverStateChanged(const QString& state) { (void)state; }
    // A notice for the operator that must not block ("Maximum Clients connected!").
    virtual void serverNotice(const QString& text) { (void)text; }
};

} // namespace taviron
