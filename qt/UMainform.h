// The main window: pick a member file, name the text file, choose separator
// and columns, export with OK or leave with Abbrechen.
#pragma once

#include "MessageBox.h"
#include "OpenDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <memory>
#include <vector>

// A label that always shows its accelerator letter underlined and never the
// "&", also when, like "&Ziel-Datei:", it has no control to focus.
class TAccelLabel : public QLabel {
    Q_OBJECT
public:
    TAccelLabel(const QString& Text, QWidget* Parent);

    // The text as shown: "&&" gives "&", a single "&" disappears.
    QString DisplayText() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// The font the window is laid out for: "MS Sans Serif" 8 pt, loaded from
// Wine's fonts when the system does not have it; without that, the
// metric-compatible Liberation Sans at the same character height.
QFont FormFont();
QFont Button1Font();

class TMainform : public QDialog {
    Q_OBJECT
public:
    explicit TMainform(TShowMessageBox ShowMessageBox = nullptr,
                       std::unique_ptr<TOpenDialog> OpenDialog = nullptr,
                       QWidget* Parent = nullptr);
    ~TMainform() override;

    // The window as laid out: client size and the controls' rectangles are
    // for 96 pixels per inch and the form font; ApplyFonts scales them when
    // the text needs more room, so that no caption is clipped.
    static constexpr int ClientWidth = 377;
    static constexpr int ClientHeight = 249;
    static constexpr int FormLeft = 192;
    static constexpr int FormTop = 107;
    void ApplyFonts(const QFont& Font, const QFont& ButtonFont);
    double Scale() const noexcept { return FScale; }
    // The rectangle a control was laid out at, before scaling.
    QRect DesignRect(const QWidget* Control) const;

    // The controls in the order the window declares them.
    QLineEdit Edit1;
    TAccelLabel Label1;
    QPushButton Button1;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    TAccelLabel Label2;
    QLineEdit Edit2;
    QRadioButton RadioButton1;
    QRadioButton RadioButton2;
    TAccelLabel Label3;
    QLineEdit Edit3;
    QCheckBox CheckBox1;
    QPushButton BitBtn1;
    QPushButton BitBtn2;
    QCheckBox CheckBox2;
    QCheckBox CheckBox3;

    // The focus stops in tab order; of the radio pair only the selected one.
    std::vector<QWidget*> TabStops();

public slots:
    void Button1Click();
    void BitBtn2Click();
    void BitBtn1Click();

    // Esc and the dialog's own cancelling end the program like Abbrechen.
    void reject() override;

protected:
    bool focusNextPrevChild(bool Next) override;
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void PlaceControls();
    double NeededScale() const;
    // Runs a handler; a failure it raises goes to the application's error report.
    void Dispatch(void (TMainform::*Handler)());

    TShowMessageBox FShowMessageBox;
    double FScale = 1.0;
};
