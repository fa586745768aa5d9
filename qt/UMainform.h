// The main window in Qt: a view over TMainformModel. It lays the controls out
// as MainformDesign says, shows the model's fields in them, writes the user's
// edits back, and hands every button press to the model.
#pragma once

#include "AccelLabel.h"
#include "CharacterLimit.h"
#include "MainformModel.h"
#include "MessageBox.h"
#include "OpenDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <optional>
#include <vector>

class TMainform : public QDialog {
    Q_OBJECT
public:
    // Without a message box or dialog the real ones are used.
    explicit TMainform(TShowMessageBox ShowMessageBox = nullptr,
                       std::unique_ptr<TOpenDialog> OpenDialog = nullptr,
                       QWidget* Parent = nullptr);
    ~TMainform() override;

    // The window as laid out is for 96 pixels per inch and the form font;
    // ApplyFonts scales it when the text needs more room, so that no caption
    // is clipped.
    void ApplyFonts(const QFont& Font, const QFont& ButtonFont);
    double Scale() const noexcept { return FScale; }
    // The rectangle a control was laid out at, before scaling.
    QRect DesignRect(const QWidget* Control) const;

    // What the controls hold and what the buttons do.
    const TMainformModel& Model() const noexcept { return FModel; }

    // A member file given to the program or dropped on the window: filled in
    // as the browse button would. The name's bytes as the system has them.
    void OpenFile(const std::string& FileName);

private:
    // Declared before the controls: they show it from the start.
    TMainformModel FModel;

public:
    // The controls in the order the window declares them.
    QLineEdit Edit1;
    TAccelLabel Label1;
    QPushButton Button1;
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

public slots:
    void Button1Click();
    void BitBtn2Click();
    void BitBtn1Click();

    // Esc and the dialog's own cancelling end the program like Abbrechen.
    void reject() override;

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    QWidget* Control(TControlId Id);
    const QWidget* Control(TControlId Id) const;
    std::optional<TControlId> IdOf(const QWidget* Widget) const;
    void BindControls();
    void ShowModel();
    void Click(TControlId Button);
    void PlaceControls();
    double NeededScale() const;
    void SetAccessibleTexts();
    // Takes a dragged member file, over the window or one of its edits.
    bool TakeDrop(QEvent* Event);

    double FScale = 1.0;
    // The length limits of the edits that have one, in characters.
    std::vector<std::unique_ptr<TCharacterLimit>> FLimits;
};
