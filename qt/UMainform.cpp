#include "UMainform.h"

#include "CharacterLimit.h"
#include "EditText.h"
#include "FileOpenDialog.h"
#include "FormFonts.h"
#include "Glyphs.h"
#include "MainformBinding.h"
#include "QtMessageBox.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QShowEvent>
#include <QUrl>
#include <utility>

namespace {

QString Caption(TControlId Id) {
    return QString::fromUtf8(DesignOf(Id).Caption);
}

std::string ProgramPath() {
    const QStringList Arguments = QCoreApplication::arguments();
    return Arguments.isEmpty() ? std::string() : Arguments.constFirst().toStdString();
}

// The one local member file a drag carries, or nothing. Its name's bytes
// come from the address as sent: a byte that is no UTF-8 stays as it is.
std::string DraggedMemberFile(const QMimeData* Data) {
    if (!Data || !Data->hasUrls())
        return {};
    const QList<QUrl> Urls = Data->urls();
    // file://server/share/M.MGL names a file on another computer, not the
    // local /share/M.MGL its path alone would give.
    if (Urls.size() != 1 || !Urls.constFirst().isLocalFile() ||
        !(Urls.constFirst().host().isEmpty() || Urls.constFirst().host() == "localhost"))
        return {};
    const QByteArray Name =
        QByteArray::fromPercentEncoding(Urls.constFirst().path(QUrl::FullyEncoded).toLatin1());
    return IsMemberFileName(Name.toStdString()) ? Name.toStdString() : std::string();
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
        if (auto* Edit = qobject_cast<QLineEdit*>(Widget)) {
            const auto& Limit =
                FLimits.emplace_back(std::make_unique<TCharacterLimit>(Design.MaxLength, nullptr));
            if (Design.MaxLength > 0)
                Edit->setMaxLength(Limit->MaxUnits());
            Edit->setValidator(Limit.get());
        }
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

    SetAccessibleTexts();
    // A member file dropped anywhere on the window, also on an edit, which
    // would otherwise take the file's address as text.
    setAcceptDrops(true);
    for (QLineEdit* Edit : {&Edit1, &Edit2, &Edit3})
        Edit->installEventFilter(this);

    ShowModel();
    BindControls();
    connect(&Button1, &QPushButton::clicked, this, &TMainform::Button1Click);
    connect(&BitBtn1, &QPushButton::clicked, this, &TMainform::BitBtn1Click);
    connect(&BitBtn2, &QPushButton::clicked, this, &TMainform::BitBtn2Click);

    ApplyFonts(FormFont(devicePixelRatioF(), logicalDpiY()), Button1Font());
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
    for (const TControlBinding& Binding : ControlBindings) {
        QWidget* Widget = Control(Binding.Id);
        if (Binding.Text)
            connect(static_cast<QLineEdit*>(Widget), &QLineEdit::textChanged, this,
                    [this, Field = Binding.Text](const QString& Text) {
                        FModel.*Field = ModelText(Text.toStdU16String());
                    });
        else
            connect(static_cast<QAbstractButton*>(Widget), &QAbstractButton::toggled, this,
                    [this, &Binding](bool Tick) { SetTicked(FModel, Binding, Tick); });
    }
}

void TMainform::ShowModel() {
    for (const TControlBinding& Binding : ControlBindings) {
        QWidget* Widget = Control(Binding.Id);
        if (Binding.Text) {
            // Only what differs, so an edit keeps its cursor and selection.
            auto* Edit = static_cast<QLineEdit*>(Widget);
            if (const QString Shown = QString::fromStdU16String(EditText(FModel.*Binding.Text));
                Edit->text() != Shown)
                Edit->setText(Shown);
        } else if (const bool Tick = Ticked(FModel, Binding); Tick || Binding.Flag) {
            // A radio button is cleared by ticking its partner, never itself.
            static_cast<QAbstractButton*>(Widget)->setChecked(Tick);
        }
    }
}

void TMainform::SetAccessibleTexts() {
    setAccessibleName(QString::fromUtf8(MainformDesign.Caption));
    setAccessibleDescription(QString::fromUtf8(MainformAccessibleDescription));
    for (const TAccessibleText& Text : AccessibleTexts) {
        QWidget* Widget = Control(Text.Id);
        Widget->setAccessibleName(QString::fromUtf8(Text.Name));
        Widget->setAccessibleDescription(QString::fromUtf8(Text.Description));
    }
}

void TMainform::OpenFile(const std::string& FileName) {
    FModel.OpenFile(FileName);
    ShowModel();
}

bool TMainform::TakeDrop(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* Drag = static_cast<QDragMoveEvent*>(Event);
        if (DraggedMemberFile(Drag->mimeData()).empty())
            return false;
        // A copy, so no file manager takes it for a move and removes the file.
        Drag->setDropAction(Qt::CopyAction);
        Drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* Drop = static_cast<QDropEvent*>(Event);
        const std::string Name = DraggedMemberFile(Drop->mimeData());
        if (Name.empty())
            return false;
        Drop->setDropAction(Qt::CopyAction);
        Drop->accept();
        OpenFile(Name);
        return true;
    }
    default:
        return false;
    }
}

bool TMainform::event(QEvent* Event) {
    return TakeDrop(Event) || QDialog::event(Event);
}

bool TMainform::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != &Edit1 && Watched != &Edit2 && Watched != &Edit3)
        return QDialog::eventFilter(Watched, Event);
    if (TakeDrop(Event))
        return true;
    // Any other file is refused over an edit too, which would take its
    // address as text.
    if (const bool Drag = Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove;
        Drag || Event->type() == QEvent::Drop) {
        auto* Dropped = static_cast<QDropEvent*>(Event);
        if (Dropped->mimeData() && Dropped->mimeData()->hasUrls()) {
            Dropped->ignore();
            return true;
        }
    }
    // Alt with a letter is the accelerators' alone: one bound to a control
    // was taken as a shortcut before the edit saw the key, and one without
    // (Alt+Z of "&Ziel-Datei:") or no accelerator at all must not type its
    // letter. Ctrl+Alt stays: it is AltGr on Windows keyboards ("@", "€").
    if (Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers Mods = Key->modifiers();
        if (Mods.testFlag(Qt::AltModifier) && !Mods.testFlag(Qt::ControlModifier) &&
            !Key->text().isEmpty() && Key->text().front().isPrint())
            return true;
    }
    return QDialog::eventFilter(Watched, Event);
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
    TLayoutScale Needed(logicalDpiY());
    auto Require = [&Needed](int Width, int Room) { Needed.Require(Width, Room); };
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
    return Needed.Factor();
}

void TMainform::ApplyFonts(const QFont& Font, const QFont& ButtonFont) {
    setFont(Font);
    Button1.setFont(ButtonFont);
    FScale = NeededScale();
    PlaceControls();
}

void TMainform::PlaceControls() {
    auto Scaled = [this](int Value) { return ScaledPixels(Value, FScale); };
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
