#include "UMainform.h"

#include "FileOpenDialog.h"
#include "FormFonts.h"
#include "Glyphs.h"
#include "QtMessageBox.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString Caption(TControlId Id) {
    return QString::fromUtf8(DesignOf(Id).Caption);
}

std::string ProgramPath() {
    const QStringList Arguments = QCoreApplication::arguments();
    return Arguments.isEmpty() ? std::string() : Arguments.constFirst().toStdString();
}

} // namespace

TMainform::TMainform(TShowMessageBox ShowMessageBox, std::unique_ptr<TOpenDialog> OpenDialog,
                     QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FModel(ShowMessageBox ? std::move(ShowMessageBox) : TShowMessageBox(QtShowMessageBox),
             OpenDialog ? std::move(OpenDialog) : std::make_unique<TFileOpenDialog>(this),
             ProgramPath()),
      Edit1(this), Label1(Caption(TControlId::ciLabel1), this),
      Button1(Caption(TControlId::ciButton1), this), Label2(Caption(TControlId::ciLabel2), this),
      Edit2(this), RadioButton1(Caption(TControlId::ciRadioButton1), this),
      RadioButton2(Caption(TControlId::ciRadioButton2), this),
      Label3(Caption(TControlId::ciLabel3), this), Edit3(this),
      CheckBox1(Caption(TControlId::ciCheckBox1), this),
      BitBtn1(OkGlyph(), Caption(TControlId::ciBitBtn1), this),
      BitBtn2(CancelGlyph(), Caption(TControlId::ciBitBtn2), this),
      CheckBox2(Caption(TControlId::ciCheckBox2), this),
      CheckBox3(Caption(TControlId::ciCheckBox3), this) {
    setWindowTitle(QString::fromUtf8(MainformDesign.Caption));
    setWindowIcon(ProgramIcon());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The names the window declares them by, for tests and accessibility tools.
    setObjectName(QString::fromUtf8(MainformDesign.Name));
    for (const TControlDesign& Design : ControlDesigns) {
        QWidget* Widget = Control(Design.Id);
        Widget->setObjectName(QString::fromUtf8(Design.Name));
        if (auto* Edit = qobject_cast<QLineEdit*>(Widget); Edit && Design.MaxLength > 0)
            Edit->setMaxLength(Design.MaxLength);
        if (Design.FocusTarget)
            static_cast<QLabel*>(Widget)->setBuddy(Control(*Design.FocusTarget));
    }

    for (QPushButton* Button : {&BitBtn1, &BitBtn2}) {
        Button->setIconSize(QSize(GlyphDesignSize, GlyphDesignSize));
        Button->setAutoDefault(true);
    }
    Button1.setAutoDefault(true);
    static_cast<QPushButton*>(Control(MainformDesign.DefaultButton))->setDefault(true);

    // Qt's own chain as well, for anything that walks it directly.
    for (std::size_t I = 1; I < TabOrder.size(); ++I)
        setTabOrder(Control(TabOrder[I - 1]), Control(TabOrder[I]));

    ShowModel();
    BindControls();
    connect(&Button1, &QPushButton::clicked, this, &TMainform::Button1Click);
    connect(&BitBtn1, &QPushButton::clicked, this, &TMainform::BitBtn1Click);
    connect(&BitBtn2, &QPushButton::clicked, this, &TMainform::BitBtn2Click);

    ApplyFonts(FormFont(), Button1Font());
    move(MainformDesign.Left, MainformDesign.Top);
    Control(MainformDesign.FirstFocus)->setFocus(Qt::OtherFocusReason);
}

TMainform::~TMainform() = default;

QWidget* TMainform::Control(TControlId Id) {
    return const_cast<QWidget*>(std::as_const(*this).Control(Id));
}

const QWidget* TMainform::Control(TControlId Id) const {
    switch (Id) {
    case TControlId::ciEdit1:
        return &Edit1;
    case TControlId::ciLabel1:
        return &Label1;
    case TControlId::ciButton1:
        return &Button1;
    case TControlId::ciLabel2:
        return &Label2;
    case TControlId::ciEdit2:
        return &Edit2;
    case TControlId::ciRadioButton1:
        return &RadioButton1;
    case TControlId::ciRadioButton2:
        return &RadioButton2;
    case TControlId::ciLabel3:
        return &Label3;
    case TControlId::ciEdit3:
        return &Edit3;
    case TControlId::ciCheckBox1:
        return &CheckBox1;
    case TControlId::ciBitBtn1:
        return &BitBtn1;
    case TControlId::ciBitBtn2:
        return &BitBtn2;
    case TControlId::ciCheckBox2:
        return &CheckBox2;
    case TControlId::ciCheckBox3:
        return &CheckBox3;
    }
    return nullptr;
}

std::optional<TControlId> TMainform::IdOf(const QWidget* Widget) const {
    for (const TControlDesign& Design : ControlDesigns)
        if (Control(Design.Id) == Widget)
            return Design.Id;
    return std::nullopt;
}

void TMainform::BindControls() {
    // The user's edits go to the model as they happen.
    const std::pair<QLineEdit*, std::string TMainformModel::*> Edits[] = {
        {&Edit1, &TMainformModel::Edit1},
        {&Edit2, &TMainformModel::Edit2},
        {&Edit3, &TMainformModel::Edit3}};
    for (const auto& [Edit, Field] : Edits)
        connect(Edit, &QLineEdit::textChanged, this,
                [this, Field](const QString& Text) { FModel.*Field = Text.toStdString(); });
    const std::pair<QCheckBox*, bool TMainformModel::*> Boxes[] = {
        {&CheckBox1, &TMainformModel::CheckBox1},
        {&CheckBox2, &TMainformModel::CheckBox2},
        {&CheckBox3, &TMainformModel::CheckBox3}};
    for (const auto& [Box, Field] : Boxes)
        connect(Box, &QCheckBox::toggled, this,
                [this, Field](bool Ticked) { FModel.*Field = Ticked; });
    for (const TControlId Id : {TControlId::ciRadioButton1, TControlId::ciRadioButton2})
        connect(static_cast<QRadioButton*>(Control(Id)), &QRadioButton::toggled, this,
                [this, Id](bool Selected) {
                    if (Selected)
                        FModel.Select(Id);
                });
}

void TMainform::ShowModel() {
    // Only what differs, so an edit keeps its cursor and selection.
    const std::pair<QLineEdit*, const std::string*> Edits[] = {
        {&Edit1, &FModel.Edit1}, {&Edit2, &FModel.Edit2}, {&Edit3, &FModel.Edit3}};
    for (const auto& [Edit, Text] : Edits)
        if (const QString Shown = QString::fromStdString(*Text); Edit->text() != Shown)
            Edit->setText(Shown);
    (FModel.RadioButton1() ? RadioButton1 : RadioButton2).setChecked(true);
    CheckBox1.setChecked(FModel.CheckBox1);
    CheckBox2.setChecked(FModel.CheckBox2);
    CheckBox3.setChecked(FModel.CheckBox3);
}

void TMainform::Click(TControlId Button) {
    const TWindowAfter After = FModel.Click(Button);
    ShowModel();
    if (After == TWindowAfter::waCloses)
        close();
}

void TMainform::Button1Click() {
    Click(TControlId::ciButton1);
}

void TMainform::BitBtn1Click() {
    Click(TControlId::ciBitBtn1);
}

void TMainform::BitBtn2Click() {
    Click(TControlId::ciBitBtn2);
}

QRect TMainform::DesignRect(const QWidget* Control) const {
    const auto Id = IdOf(Control);
    if (!Id)
        return {};
    const TDesignRect& Rect = DesignOf(*Id).Rect;
    return {Rect.Left, Rect.Top, Rect.Width, Rect.Height};
}

double TMainform::NeededScale() const {
    double Needed =
        std::max(1.0, logicalDpiY() / static_cast<double>(MainformDesign.PixelsPerInch));
    auto Require = [&Needed](int Width, int Room) {
        Needed = std::max(Needed, static_cast<double>(Width) / Room);
    };
    for (const TAccelLabel* Label : {&Label1, &Label2, &Label3})
        Require(Label->fontMetrics().horizontalAdvance(Label->DisplayText()),
                DesignRect(Label).width());
    for (const QAbstractButton* Box : std::initializer_list<const QAbstractButton*>{
             &RadioButton1, &RadioButton2, &CheckBox1, &CheckBox2, &CheckBox3})
        Require(Box->sizeHint().width(), DesignRect(Box).width());
    // Push buttons centre their caption (and glyph) inside a two-pixel frame.
    for (const QPushButton* Button : {&Button1, &BitBtn1, &BitBtn2}) {
        int Content = Button->fontMetrics().horizontalAdvance(Button->text());
        if (!Button->icon().isNull())
            Content += Button->iconSize().width() + 4;
        Require(Content + 8, DesignRect(Button).width());
    }
    const int TextHeight = fontMetrics().height();
    Require(TextHeight, DesignRect(&Label1).height());
    return Needed;
}

void TMainform::ApplyFonts(const QFont& Font, const QFont& ButtonFont) {
    setFont(Font);
    Button1.setFont(ButtonFont);
    FScale = NeededScale();
    PlaceControls();
}

void TMainform::PlaceControls() {
    auto Scaled = [this](int Value) { return static_cast<int>(std::lround(Value * FScale)); };
    for (const TControlDesign& Design : ControlDesigns)
        Control(Design.Id)->setGeometry(Scaled(Design.Rect.Left), Scaled(Design.Rect.Top),
                                        Scaled(Design.Rect.Width), Scaled(Design.Rect.Height));
    setFixedSize(Scaled(MainformDesign.ClientWidth), Scaled(MainformDesign.ClientHeight));
}

bool TMainform::focusNextPrevChild(bool Next) {
    // The radio pair is one stop, always at the selected button; Qt would
    // stop at the last focused one, and at both before either had the focus.
    const TControlId To = NextTabStop(IdOf(focusWidget()), Next, FModel.RadioButton1());
    Control(To)->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TMainform::reject() {
    static_cast<QPushButton*>(Control(MainformDesign.CancelButton))->click();
}

void TMainform::closeEvent(QCloseEvent* Event) {
    // A close request from the system is Abbrechen: the window closes and the
    // program ends. (QDialog would route it through reject() again.)
    Event->accept();
}

void TMainform::showEvent(QShowEvent* Event) {
    // The native window exists now and is not mapped yet: the window manager
    // reads the frame hints when it maps the window.
    RequestTitleOnlyFrame(windowHandle());
    QDialog::showEvent(Event);
}
