#include "UMainform.h"

#include "Application.h"
#include "Glyphs.h"
#include "QtMessageBox.h"
#include "TextExport.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// Debian's fonts-wine has a bitmap "MS Sans Serif" with the metrics of the
// Windows font, but installs it outside fontconfig's folders.
constexpr const char* WineSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";
const QString FormFamily = QStringLiteral("MS Sans Serif");

bool HasFormFamily() {
    if (QFontDatabase::families().contains(FormFamily))
        return true;
    const int Id = QFontDatabase::addApplicationFont(QString::fromLatin1(WineSansSerif));
    return Id >= 0 && QFontDatabase::applicationFontFamilies(Id).contains(FormFamily);
}

} // namespace

QFont FormFont() {
    if (HasFormFamily())
        return QFont(FormFamily, 8);
    // 8 pt at 96 pixels per inch: a character height of 11 pixels.
    QFont Font(QStringLiteral("Liberation Sans"));
    Font.setPixelSize(11);
    return Font;
}

QFont Button1Font() {
    return QFont(QStringLiteral("Arial"), 10);
}

TAccelLabel::TAccelLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString TAccelLabel::DisplayText() const {
    QString Shown;
    const QString Source = text();
    for (qsizetype I = 0; I < Source.size(); ++I) {
        if (Source[I] == u'&' && I + 1 < Source.size())
            ++I;
        Shown += Source[I];
    }
    return Shown;
}

void TAccelLabel::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    style()->drawItemText(&Painter, contentsRect(),
                          static_cast<int>(alignment()) | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), foregroundRole());
}

namespace {

struct TDesign {
    const QWidget* Control;
    QRect Rect;
};

} // namespace

TMainform::TMainform(TShowMessageBox ShowMessageBox, std::unique_ptr<TOpenDialog> OpenDialog,
                     QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Edit1(this),
      Label1(QStringLiteral("&Mitglieder-Datei:"), this),
      Button1(QStringLiteral("\u2022\u2022\u2022"), this),
      OpenDialog1(OpenDialog ? std::move(OpenDialog) : std::make_unique<TFileOpenDialog>()),
      Label2(QStringLiteral("&Ziel-Datei:"), this), Edit2(this),
      RadioButton1(
          QStringLiteral("Feldbeschriftungen in erster Zeile der Textdatei, danach die Daten."),
          this),
      RadioButton2(QStringLiteral("Nur die Daten exportieren."), this),
      Label3(QStringLiteral("Trennzeichen für Felder: "), this), Edit3(QStringLiteral(";"), this),
      CheckBox1(QStringLiteral("\"Bezahlt\"-Spalte (für Beiträge) mit exportieren."), this),
      BitBtn1(OkGlyph(), QStringLiteral("OK"), this),
      BitBtn2(CancelGlyph(), QStringLiteral("Abbrechen"), this),
      CheckBox2(QStringLiteral("Beitragssatz (Bezeichnung) mit exportieren. (ab Version 4.2)"),
                this),
      CheckBox3(QStringLiteral("Beitragssatz (Betrag) mit exportieren. (ab Version 4.2)"), this),
      FShowMessageBox(ShowMessageBox ? std::move(ShowMessageBox)
                                     : TShowMessageBox(QtShowMessageBox)) {
    setWindowTitle(QStringLiteral("Tolmarix-Mitgliederdatei exportieren"));
    setWindowIcon(ProgramIcon());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // The names the window declares them by, for tests and accessibility tools.
    const std::pair<QWidget*, const char*> Names[] = {{&Edit1, "Edit1"},
                                                      {&Label1, "Label1"},
                                                      {&Button1, "Button1"},
                                                      {&Label2, "Label2"},
                                                      {&Edit2, "Edit2"},
                                                      {&RadioButton1, "RadioButton1"},
                                                      {&RadioButton2, "RadioButton2"},
                                                      {&Label3, "Label3"},
                                                      {&Edit3, "Edit3"},
                                                      {&CheckBox1, "CheckBox1"},
                                                      {&BitBtn1, "BitBtn1"},
                                                      {&BitBtn2, "BitBtn2"},
                                                      {&CheckBox2, "CheckBox2"},
                                                      {&CheckBox3, "CheckBox3"}};
    for (const auto& [Control, Name] : Names)
        Control->setObjectName(QString::fromLatin1(Name));
    setObjectName(QStringLiteral("Mainform"));

    Label1.setBuddy(&Edit1);
    Edit3.setMaxLength(1);
    RadioButton2.setChecked(true);
    for (QPushButton* Button : {&BitBtn1, &BitBtn2}) {
        Button->setIconSize(QSize(GlyphSize, GlyphSize));
        Button->setAutoDefault(true);
    }
    Button1.setAutoDefault(true);
    BitBtn1.setDefault(true);

    // Qt's own chain as well, for anything that walks it directly.
    const auto Stops =
        std::vector<QWidget*>{&Edit1,     &Button1, &Edit2,   &RadioButton1, &RadioButton2, &Edit3,
                              &CheckBox1, &BitBtn1, &BitBtn2, &CheckBox2,    &CheckBox3};
    for (std::size_t I = 1; I < Stops.size(); ++I)
        setTabOrder(Stops[I - 1], Stops[I]);

    connect(&Button1, &QPushButton::clicked, this, [this] { Dispatch(&TMainform::Button1Click); });
    connect(&BitBtn1, &QPushButton::clicked, this, [this] { Dispatch(&TMainform::BitBtn1Click); });
    connect(&BitBtn2, &QPushButton::clicked, this, [this] { Dispatch(&TMainform::BitBtn2Click); });

    ApplyFonts(FormFont(), Button1Font());
    move(FormLeft, FormTop);
    Edit1.setFocus(Qt::OtherFocusReason);
}

TMainform::~TMainform() = default;

QRect TMainform::DesignRect(const QWidget* Control) const {
    const TDesign Designs[] = {
        {&Label1, {16, 16, 76, 13}},         {&Edit1, {96, 13, 241, 21}},
        {&Button1, {338, 13, 23, 21}},       {&Label2, {16, 45, 48, 13}},
        {&Edit2, {96, 40, 265, 21}},         {&Label3, {16, 72, 118, 13}},
        {&Edit3, {137, 69, 24, 21}},         {&RadioButton1, {16, 96, 345, 17}},
        {&RadioButton2, {16, 112, 345, 17}}, {&CheckBox2, {16, 144, 345, 17}},
        {&CheckBox3, {16, 160, 345, 17}},    {&CheckBox1, {16, 176, 345, 17}},
        {&BitBtn1, {92, 208, 81, 25}},       {&BitBtn2, {196, 208, 89, 25}},
    };
    for (const TDesign& Design : Designs)
        if (Design.Control == Control)
            return Design.Rect;
    return {};
}

double TMainform::NeededScale() const {
    // The layout was made for 96 pixels per inch.
    double Needed = std::max(1.0, logicalDpiY() / 96.0);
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
    for (QObject* Child : children()) {
        auto* Control = qobject_cast<QWidget*>(Child);
        if (!Control)
            continue;
        const QRect Rect = DesignRect(Control);
        if (Rect.isNull())
            continue;
        Control->setGeometry(Scaled(Rect.left()), Scaled(Rect.top()), Scaled(Rect.width()),
                             Scaled(Rect.height()));
    }
    setFixedSize(Scaled(ClientWidth), Scaled(ClientHeight));
}

std::vector<QWidget*> TMainform::TabStops() {
    return {
        &Edit1,     &Button1,
        &Edit2,     RadioButton1.isChecked() ? static_cast<QWidget*>(&RadioButton1) : &RadioButton2,
        &Edit3,     &CheckBox1,
        &BitBtn1,   &BitBtn2,
        &CheckBox2, &CheckBox3};
}

bool TMainform::focusNextPrevChild(bool Next) {
    // The radio pair is one stop, always at the selected button; Qt would
    // stop at the last focused one, and at both before either had the focus.
    const std::vector<QWidget*> Stops = TabStops();
    QWidget* Current = focusWidget();
    if (Current == &RadioButton1 || Current == &RadioButton2)
        Current = Stops[3];
    const auto Found = std::find(Stops.begin(), Stops.end(), Current);
    const std::ptrdiff_t Count = static_cast<std::ptrdiff_t>(Stops.size());
    std::ptrdiff_t Index = Found == Stops.end() ? (Next ? -1 : 0) : Found - Stops.begin();
    Index = ((Index + (Next ? 1 : -1)) % Count + Count) % Count;
    Stops[static_cast<std::size_t>(Index)]->setFocus(Next ? Qt::TabFocusReason
                                                          : Qt::BacktabFocusReason);
    return true;
}

void TMainform::Dispatch(void (TMainform::*Handler)()) {
    try {
        (this->*Handler)();
    } catch (const std::exception& E) {
        ReportHandlerFailure(E);
    }
}

void TMainform::Button1Click() {
    if (!OpenDialog1->Execute(this))
        return;
    Edit1.setText(OpenDialog1->FileName());
    Edit2.setText(Edit1.text() + QStringLiteral(".TXT"));
}

void TMainform::BitBtn1Click() {
    TExportOptions Options;
    Options.SourceFileName = Edit1.text().toStdString();
    Options.TargetFileName = Edit2.text().toStdString();
    Options.Separator = Edit3.text().toStdString();
    Options.WithFieldNames = RadioButton1.isChecked();
    Options.WithPaid = CheckBox1.isChecked();
    Options.WithRateName = CheckBox2.isChecked();
    Options.WithRateAmount = CheckBox3.isChecked();
    if (ExportMemberFile(Options, FShowMessageBox) == TExportOutcome::eoCompleted)
        close();
}

void TMainform::BitBtn2Click() {
    close();
}

void TMainform::reject() {
    BitBtn2.click();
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
