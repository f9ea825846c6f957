#pragma once
// Small builders for the controls of the main window's pages. Every control gets the name the
// handlers and the language routine use (objectName), so tests and the language table find it.

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "ui/click_label.h"

namespace taviron {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text);
// A result value: bold, a bit larger, right aligned, selectable so the operator can copy it.
QLabel* makeResult(QWidget* parent, const char* name, const QString& text);
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint = {});
// A button that stays down until pressed again (manual and line modes, fixed rulings).
QPushButton* makeToggle(QWidget* parent, const char* name, const QString& text,
                        const QString& hint = {});
QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, int width = 70);
QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text);
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text);
QSlider* makeTrackBar(QWidget* parent, const char* name, int min, int max, int pos);

// A framed result panel with a grid of caption and value rows.
class ResultPanel : public QFrame {
public:
    ResultPanel(QWidget* parent, const char* name);
    QGridLayout* grid() const { return grid_; }
    // Appends a row: caption, value and an optional unit or button, returns the value label.
    QLabel* addRow(const char* capName, const QString& caption, const char* resName,
                   const QString& value, QWidget* extra = nullptr);

private:
    QGridLayout* grid_;
};

// A picture of fixed size (histograms, readouts, spectrum parts) that shows a QImage.
class PictureBox : public ClickLabel {
public:
    PictureBox(QWidget* parent, const char* name, int w, int h);
    void setImage(const QImage& img);
    const QImage& image() const { return img_; }

private:
    QImage img_;
};

} // namespace taviron
