#pragma once
// TFrmConnect: the device selection window. Lists the device configuration files of the program
// folder; OK with an entry selected makes it the active configuration.

#include <QDialog>
#include <optional>

class QListWidget;

namespace taviron {

class TFrmConnect : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConnect(QWidget* parent = nullptr);
    // Fills the list and shows the window modally; the chosen entry, or nullopt on Cancel or
    // when nothing is selected.
    std::optional<QString> choose(const QStringList& entries);
    void fill(const QStringList& entries);
    std::optional<QString> selected() const;
    QListWidget* ListBox = nullptr;
};

} // namespace taviron
