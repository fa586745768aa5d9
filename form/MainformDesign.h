// The main window as laid out: caption, size, place, and every control with
// its kind, rectangle, caption and keyboard settings. Every window toolkit
// builds the same dialog from this one description.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The controls in the order the window declares them.
enum class TControlId {
    ciEdit1,
    ciLabel1,
    ciButton1,
    ciLabel2,
    ciEdit2,
    ciRadioButton1,
    ciRadioButton2,
    ciLabel3,
    ciEdit3,
    ciCheckBox1,
    ciBitBtn1,
    ciBitBtn2,
    ciCheckBox2,
    ciCheckBox3,
};

enum class TControlKind {
    ckLabel,
    ckEdit,         // single-line edit
    ckButton,       // push button
    ckBitBtnOK,     // button with the green check-mark glyph
    ckBitBtnCancel, // button with the red cross glyph
    ckRadioButton,
    ckCheckBox,
};

// Pixels of the client area at 96 pixels per inch and the form font.
struct TDesignRect {
    int Left, Top, Width, Height;
    friend bool operator==(const TDesignRect&, const TDesignRect&) = default;
};

struct TFontDesign {
    const char* Name;
    int PointSize;
    int CharHeight; // pixels at 96 pixels per inch
};

struct TControlDesign {
    TControlId Id;
    const char* Name; // "Edit1": the name the window declares it by
    TControlKind Kind;
    TDesignRect Rect;
    // UTF-8; "&" marks the accelerator letter, "&&" stands for "&". Edits
    // have none: what they hold at start is the form's (TMainformModel).
    const char* Caption;
    // Alt with the accelerator letter moves the focus there (labels only).
    std::optional<TControlId> FocusTarget = std::nullopt;
    int MaxLength = 0; // characters an edit takes; 0 for no limit
    // A font of its own instead of the form's.
    const TFontDesign* Font = nullptr;
};

inline constexpr TFontDesign FormFontDesign{"MS Sans Serif", 8, 11};
inline constexpr TFontDesign Button1FontDesign{"Arial", 10, 13};

struct TFormDesign {
    const char* Name;
    const char* Caption;
    int ClientWidth, ClientHeight; // scaled with the layout
    int Left, Top;                 // screen position, never scaled
    // The layout is for 96 pixels per inch and a system font whose digit is
    // 13 pixels high; elsewhere it is scaled in proportion.
    int PixelsPerInch;
    int SystemFontDigitHeight;
    TControlId DefaultButton; // Enter, unless a push button has the focus
    TControlId CancelButton;  // Esc
    TControlId FirstFocus;
};

inline constexpr TFormDesign MainformDesign{"Mainform",
                                            "Tolmarix-Mitgliederdatei exportieren",
                                            377,
                                            249,
                                            192,
                                            107,
                                            96,
                                            13,
                                            TControlId::ciBitBtn1,
                                            TControlId::ciBitBtn2,
                                            TControlId::ciEdit1};

inline constexpr std::array<TControlDesign, 14> ControlDesigns{{
    {TControlId::ciEdit1, "Edit1", TControlKind::ckEdit, {96, 13, 241, 21}, nullptr},
    {TControlId::ciLabel1,
     "Label1",
     TControlKind::ckLabel,
     {16, 16, 76, 13},
     "&Mitglieder-Datei:",
     TControlId::ciEdit1},
    // Three bullets, byte 149 of Windows-1252 each.
    {TControlId::ciButton1,
     "Button1",
     TControlKind::ckButton,
     {338, 13, 23, 21},
     "\u2022\u2022\u2022",
     std::nullopt,
     0,
     &Button1FontDesign},
    // Its accelerator has no control to focus, yet is shown.
    {TControlId::ciLabel2, "Label2", TControlKind::ckLabel, {16, 45, 48, 13}, "&Ziel-Datei:"},
    {TControlId::ciEdit2, "Edit2", TControlKind::ckEdit, {96, 40, 265, 21}, nullptr},
    {TControlId::ciRadioButton1,
     "RadioButton1",
     TControlKind::ckRadioButton,
     {16, 96, 345, 17},
     "Feldbeschriftungen in erster Zeile der Textdatei, danach die Daten."},
    {TControlId::ciRadioButton2,
     "RadioButton2",
     TControlKind::ckRadioButton,
     {16, 112, 345, 17},
     "Nur die Daten exportieren."},
    {TControlId::ciLabel3,
     "Label3",
     TControlKind::ckLabel,
     {16, 72, 118, 13},
     "Trennzeichen für Felder: "},
    {TControlId::ciEdit3,
     "Edit3",
     TControlKind::ckEdit,
     {137, 69, 24, 21},
     nullptr,
     std::nullopt,
     1},
    {TControlId::ciCheckBox1,
     "CheckBox1",
     TControlKind::ckCheckBox,
     {16, 176, 345, 17},
     "\"Bezahlt\"-Spalte (für Beiträge) mit exportieren."},
    {TControlId::ciBitBtn1, "BitBtn1", TControlKind::ckBitBtnOK, {92, 208, 81, 25}, "OK"},
    {TControlId::ciBitBtn2,
     "BitBtn2",
     TControlKind::ckBitBtnCancel,
     {196, 208, 89, 25},
     "Abbrechen"},
    {TControlId::ciCheckBox2,
     "CheckBox2",
     TControlKind::ckCheckBox,
     {16, 144, 345, 17},
     "Beitragssatz (Bezeichnung) mit exportieren. (ab Version 4.2)"},
    {TControlId::ciCheckBox3,
     "CheckBox3",
     TControlKind::ckCheckBox,
     {16, 160, 345, 17},
     "Beitragssatz (Betrag) mit exportieren. (ab Version 4.2)"},
}};

// The glyphs of the two BitBtns are square pictures of this size.
inline constexpr int GlyphDesignSize = 18;

// How much the layout grows on a screen: by the screen's pixels per inch over
// the layout's, never below 1 (a coarser screen keeps the layout's pixels
// rather than shrink every caption), and further wherever a caption needs
// more room than its rectangle gives, so that none is cut.
class TLayoutScale {
public:
    explicit TLayoutScale(int PixelsPerInch) noexcept;
    // Size pixels of drawn caption (with its box, glyph or frame) must fit
    // into Room pixels of the layout.
    void Require(int Size, int Room) noexcept;
    double Factor() const noexcept { return FFactor; }

private:
    double FFactor;
};

// A length of the layout on the screen: Pixels times the layout's factor, to
// the nearest whole pixel.
int ScaledPixels(int Pixels, double Factor) noexcept;

const TControlDesign& DesignOf(TControlId Id);

// The keyboard's tab order over every control that takes the focus. The
// radio pair counts as one stop, at its selected button.
inline constexpr std::array<TControlId, 11> TabOrder{
    TControlId::ciEdit1,        TControlId::ciButton1,      TControlId::ciEdit2,
    TControlId::ciRadioButton1, TControlId::ciRadioButton2, TControlId::ciEdit3,
    TControlId::ciCheckBox1,    TControlId::ciBitBtn1,      TControlId::ciBitBtn2,
    TControlId::ciCheckBox2,    TControlId::ciCheckBox3};

// The stops Tab walks through, with RadioButton1 or RadioButton2 as the
// pair's stop, whichever is selected.
std::vector<TControlId> TabStops(bool RadioButton1Selected);

// Where Tab (Forward) or Shift+Tab moves the focus from Current; from a
// control outside the order (or none) to the first or last stop. A radio
// button counts as the pair's stop whichever of the two has the focus.
TControlId NextTabStop(std::optional<TControlId> Current, bool Forward, bool RadioButton1Selected);

// A caption as shown: "&&" gives "&", a single "&" disappears.
std::string DisplayCaption(std::string_view Caption);

// OpenDialog1: one filter entry, default extension, options. Title and
// starting folder are the system's.
struct TOpenDialogDesign {
    const char* FilterName;
    const char* FilterPattern; // patterns parted by ";"
    const char* DefaultExt;
    bool HideReadOnly;
    bool PathMustExist;
    bool FileMustExist;
    bool EnableSizing;
};

// Whether a file's name matches OpenDialog1's filter, in any letter case:
// what a file dropped on the window must be to count as a member file.
bool IsMemberFileName(std::string_view FileName);

// What a screen reader says for a control: a German name without accelerator
// marks or symbols, and a sentence on what the control does.
struct TAccessibleText {
    TControlId Id;
    const char* Name;
    const char* Description;
};

// The window's own name is its caption.
inline constexpr const char* MainformAccessibleDescription =
    "Exportiert eine Tolmarix-Mitgliederdatei als Textdatei mit Trennzeichen.";

inline constexpr std::array<TAccessibleText, 14> AccessibleTexts{{
    {TControlId::ciEdit1, "Mitglieder-Datei",
     "Name der Mitgliederdatei (.MGL oder .MGB), die exportiert wird. Alt+M springt hierher."},
    {TControlId::ciLabel1, "Mitglieder-Datei:", "Beschriftung des Felds für die Mitglieder-Datei."},
    {TControlId::ciButton1, "Durchsuchen",
     "Wählt die Mitglieder-Datei in einem Dialog aus und schlägt die Ziel-Datei vor."},
    {TControlId::ciLabel2, "Ziel-Datei:", "Beschriftung des Felds für die Ziel-Datei."},
    {TControlId::ciEdit2, "Ziel-Datei", "Name der Textdatei, die geschrieben wird."},
    {TControlId::ciRadioButton1, "Feldbeschriftungen in erster Zeile",
     "Die erste Zeile der Textdatei nennt die Felder, danach folgen die Daten."},
    {TControlId::ciRadioButton2, "Nur die Daten exportieren",
     "Die Textdatei enthält nur die Daten, ohne Zeile mit Feldbeschriftungen."},
    {TControlId::ciLabel3,
     "Trennzeichen für Felder:", "Beschriftung des Felds für das Trennzeichen."},
    {TControlId::ciEdit3, "Trennzeichen für Felder",
     "Ein einziges Zeichen, das in der Textdatei zwischen den Feldern steht."},
    {TControlId::ciCheckBox1, "Bezahlt-Spalte mit exportieren",
     "Fügt die Spalte \"Bezahlt\" für die Beiträge hinzu."},
    {TControlId::ciBitBtn1, "OK",
     "Exportiert die Mitglieder-Datei in die Ziel-Datei; danach endet das Programm, wenn es "
     "nichts zu melden gibt."},
    {TControlId::ciBitBtn2, "Abbrechen", "Beendet das Programm ohne Export."},
    {TControlId::ciCheckBox2, "Beitragssatz (Bezeichnung) mit exportieren",
     "Fügt die Bezeichnung des Beitragssatzes hinzu (ab Version 4.2)."},
    {TControlId::ciCheckBox3, "Beitragssatz (Betrag) mit exportieren",
     "Fügt den Betrag des Beitragssatzes hinzu (ab Version 4.2)."},
}};

const TAccessibleText& AccessibleTextOf(TControlId Id);

// The label that stands for each field: a screen reader reads the field out
// by the label's caption, which is the field's accessible name.
struct TFieldLabel {
    TControlId Field;
    TControlId Label;
};
inline constexpr std::array<TFieldLabel, 3> FieldLabels{{
    {TControlId::ciEdit1, TControlId::ciLabel1},
    {TControlId::ciEdit2, TControlId::ciLabel2},
    {TControlId::ciEdit3, TControlId::ciLabel3},
}};

inline constexpr TOpenDialogDesign OpenDialog1Design{
    "Mitglieder-Dateien", "*.MGL;*.MGB", "MGL", true, true, true, true};
