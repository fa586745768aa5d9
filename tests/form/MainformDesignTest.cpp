// The main window as laid out: every control, its place, caption and keys,
// the tab order, the fonts and the file dialog's settings.
#include "MainformDesign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using enum TControlId;
using enum TControlKind;

// Texts are compared with EXPECT_STREQ because these fields are C strings: EXPECT_EQ would compare
// their addresses, and two equal literals may lie at different ones.
TEST(MainformDesign, TheWindow) {
    EXPECT_STREQ(MainformDesign.Caption, "Tolmarix-Mitgliederdatei exportieren");
    EXPECT_EQ(MainformDesign.ClientWidth, 377);
    EXPECT_EQ(MainformDesign.ClientHeight, 249);
    EXPECT_EQ(MainformDesign.Left, 192);
    EXPECT_EQ(MainformDesign.Top, 107);
    EXPECT_EQ(MainformDesign.PixelsPerInch, 96);
    EXPECT_EQ(MainformDesign.SystemFontDigitHeight, 13);
    EXPECT_EQ(MainformDesign.DefaultButton, ciBitBtn1);
    EXPECT_EQ(MainformDesign.CancelButton, ciBitBtn2);
    // This is also the stop TabStops puts first, so the window starts where the tab order does.
    EXPECT_EQ(MainformDesign.FirstFocus, ciEdit1);
    EXPECT_STREQ(FormFontDesign.Name, "MS Sans Serif");
    EXPECT_EQ(FormFontDesign.PointSize, 8);
    // The height follows from the point size at 96 pixels per inch: 8 * 96 / 72 = 10.67, rounded
    // to 11. A change to one of the three values needs the others checked.
    EXPECT_EQ(FormFontDesign.CharHeight, 11);
    EXPECT_EQ(GlyphDesignSize, 18);
}

// In the order the window declares them.
TEST(MainformDesign, EveryControl) {
    struct TRow {
        TControlId Id;
        const char* Name;
        TControlKind Kind;
        // Left, top, width, height in layout pixels: Edit1 ends at 96 + 241 = 337, one pixel
        // before Button1 at 338, which ends at 361 like Edit2 (96 + 265).
        TDesignRect Rect;
        const char* Caption; // nullptr for edits
    };
    const TRow Rows[] = {
        {ciEdit1, "Edit1", ckEdit, {96, 13, 241, 21}, nullptr},
        {ciLabel1, "Label1", ckLabel, {16, 16, 76, 13}, "&Mitglieder-Datei:"},
        {ciButton1, "Button1", ckButton, {338, 13, 23, 21}, "\u2022\u2022\u2022"},
        {ciLabel2, "Label2", ckLabel, {16, 45, 48, 13}, "&Ziel-Datei:"},
        {ciEdit2, "Edit2", ckEdit, {96, 40, 265, 21}, nullptr},
        {ciRadioButton1,
         "RadioButton1",
         ckRadioButton,
         {16, 96, 345, 17},
         "Feldbeschriftungen in erster Zeile der Textdatei, danach die Daten."},
        {ciRadioButton2,
         "RadioButton2",
         ckRadioButton,
         {16, 112, 345, 17},
         "Nur die Daten exportieren."},
        {ciLabel3, "Label3", ckLabel, {16, 72, 118, 13}, "Trennzeichen für Felder: "},
        {ciEdit3, "Edit3", ckEdit, {137, 69, 24, 21}, nullptr},
        {ciCheckBox1,
         "CheckBox1",
         ckCheckBox,
         {16, 176, 345, 17},
         "\"Bezahlt\"-Spalte (für Beiträge) mit exportieren."},
        {ciBitBtn1, "BitBtn1", ckBitBtnOK, {92, 208, 81, 25}, "OK"},
        {ciBitBtn2, "BitBtn2", ckBitBtnCancel, {196, 208, 89, 25}, "Abbrechen"},
        {ciCheckBox2,
         "CheckBox2",
         ckCheckBox,
         {16, 144, 345, 17},
         "Beitragssatz (Bezeichnung) mit exportieren. (ab Version 4.2)"},
        {ciCheckBox3,
         "CheckBox3",
         ckCheckBox,
         {16, 160, 345, 17},
         "Beitragssatz (Betrag) mit exportieren. (ab Version 4.2)"},
    };
    // An assertion that stops the test, since the loop indexes Rows by the position in
    // ControlDesigns and would read past its end if a row were missing.
    ASSERT_EQ(std::size(Rows), ControlDesigns.size());
    for (std::size_t I = 0; I < ControlDesigns.size(); ++I) {
        const TControlDesign& D = ControlDesigns[I];
        SCOPED_TRACE(Rows[I].Name);
        EXPECT_EQ(D.Id, Rows[I].Id);
        // Compares addresses: DesignOf has to return the table's own element, not a copy or
        // another entry with the same Id.
        EXPECT_EQ(&DesignOf(D.Id), &D);
        EXPECT_STREQ(D.Name, Rows[I].Name);
        EXPECT_EQ(D.Kind, Rows[I].Kind);
        EXPECT_EQ(D.Rect, Rows[I].Rect);
        if (Rows[I].Caption)
            EXPECT_STREQ(D.Caption, Rows[I].Caption);
        else
            EXPECT_EQ(D.Caption, nullptr);
        // Only Alt+M leads somewhere; only Edit3 is limited, to one character;
        // only Button1 has a font of its own.
        EXPECT_EQ(D.FocusTarget, D.Id == ciLabel1 ? std::optional(ciEdit1) : std::nullopt);
        // 0 stands for no limit.
        EXPECT_EQ(D.MaxLength, D.Id == ciEdit3 ? 1 : 0);
        EXPECT_EQ(D.Font, D.Id == ciButton1 ? &Button1FontDesign : nullptr);
    }
    EXPECT_STREQ(Button1FontDesign.Name, "Arial");
    EXPECT_EQ(Button1FontDesign.PointSize, 10);
    // As for the form's font: 10 * 96 / 72 = 13.33, rounded to 13.
    EXPECT_EQ(Button1FontDesign.CharHeight, 13);
}

// The stops are the controls in declaration order without the labels, and with the radio pair
// counted once. That is not the order on the screen: CheckBox1 at y = 176 comes before both
// buttons, while CheckBox2 at y = 144 follows them.
TEST(MainformDesign, TabStopsTakeTheSelectedRadioButton) {
    const std::vector<TControlId> Before{ciEdit1, ciButton1, ciEdit2};
    const std::vector<TControlId> After{ciEdit3,   ciCheckBox1, ciBitBtn1,
                                        ciBitBtn2, ciCheckBox2, ciCheckBox3};
    for (const bool First : {false, true}) {
        SCOPED_TRACE(First ? "RadioButton1 selected" : "RadioButton2 selected");
        std::vector<TControlId> Stops = Before;
        Stops.push_back(First ? ciRadioButton1 : ciRadioButton2);
        Stops.insert(Stops.end(), After.begin(), After.end());
        EXPECT_EQ(TabStops(First), Stops);
        // Round and round both ways.
        for (std::size_t I = 0; I < Stops.size(); ++I) {
            // The remainder closes the circle: with ten stops, I = 9 gives (9 + 1) % 10 = 0, so
            // CheckBox3 leads on to Edit1. The line below walks the same pair backwards.
            EXPECT_EQ(NextTabStop(Stops[I], true, First), Stops[(I + 1) % Stops.size()]);
            EXPECT_EQ(NextTabStop(Stops[(I + 1) % Stops.size()], false, First), Stops[I]);
        }
        // The other radio button (the focus followed an arrow key) is the pair.
        const TControlId Other = First ? ciRadioButton2 : ciRadioButton1;
        // This button is missing from Stops, so a plain search would treat it as no stop and jump
        // to Edit1, or backwards to CheckBox3. It has to take the place of its selected partner
        // instead.
        EXPECT_EQ(NextTabStop(Other, true, First), ciEdit3);
        EXPECT_EQ(NextTabStop(Other, false, First), ciEdit2);
        // From no stop: to the first or the last.
        EXPECT_EQ(NextTabStop(std::nullopt, true, First), ciEdit1);
        // A label counts as no stop even though it has a place in the declaration order: backwards
        // from Label3 leads to the last stop, not to the radio button declared before it.
        EXPECT_EQ(NextTabStop(ciLabel3, false, First), ciCheckBox3);
    }
}

TEST(MainformDesign, DisplayCaptionDropsTheAcceleratorMark) {
    EXPECT_EQ(DisplayCaption("&Mitglieder-Datei:"), "Mitglieder-Datei:");
    EXPECT_EQ(DisplayCaption("&Ziel-Datei:"), "Ziel-Datei:");
    // A doubled mark stands for one literal ampersand, so the pair must be read together rather
    // than each '&' dropped.
    EXPECT_EQ(DisplayCaption("Ein && Aus"), "Ein & Aus");
    // A mark at the very end has no character to act on and stays as text.
    EXPECT_EQ(DisplayCaption("Ende&"), "Ende&");
    EXPECT_EQ(DisplayCaption("Trennzeichen für Felder: "), "Trennzeichen für Felder: ");
}

TEST(MainformDesign, OpenDialog1) {
    EXPECT_STREQ(OpenDialog1Design.FilterName, "Mitglieder-Dateien");
    // One filter entry with two patterns, parted by a semicolon.
    EXPECT_STREQ(OpenDialog1Design.FilterPattern, "*.MGL;*.MGB");
    // Without the dot, unlike the patterns above.
    EXPECT_STREQ(OpenDialog1Design.DefaultExt, "MGL");
    EXPECT_TRUE(OpenDialog1Design.HideReadOnly);
    EXPECT_TRUE(OpenDialog1Design.PathMustExist);
    EXPECT_TRUE(OpenDialog1Design.FileMustExist);
    EXPECT_TRUE(OpenDialog1Design.EnableSizing);
}

} // namespace
