// What both windows share beyond the layout: the binding of each control to
// the model's field, the rule by which the layout grows on a screen, and the
// glyphs of OK and Abbrechen.
#include "MainformBinding.h"
#include "FakeOpenDialog.h"
#include "GlyphDesign.h"
#include "MessageBoxLog.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using enum TControlId;
using enum TControlKind;

class MainformBinding : public ::testing::Test {
protected:
    TMessageLog Log;
    TMainformModel Model{Log.Box(), std::make_unique<TFakeOpenDialog>(),
                         "/usr/bin/mitgliederexport"};

    const TControlBinding& BindingOf(TControlId Id) {
        for (const TControlBinding& Binding : ControlBindings)
            if (Binding.Id == Id)
                return Binding;
        throw std::logic_error("not bound");
    }
};

// Each control that holds a value shows its own field, and an edit through
// the binding reaches the very field the export takes it from.
TEST_F(MainformBinding, EachControlItsOwnField) {
    const struct {
        TControlId Id;
        std::string TMainformModel::*Text;
        bool TMainformModel::*Flag;
    } Expected[] = {
        {ciEdit1, &TMainformModel::Edit1, nullptr},
        {ciEdit2, &TMainformModel::Edit2, nullptr},
        {ciRadioButton1, nullptr, nullptr},
        {ciRadioButton2, nullptr, nullptr},
        {ciEdit3, &TMainformModel::Edit3, nullptr},
        {ciCheckBox1, nullptr, &TMainformModel::CheckBox1},
        {ciCheckBox2, nullptr, &TMainformModel::CheckBox2},
        {ciCheckBox3, nullptr, &TMainformModel::CheckBox3},
    };
    ASSERT_EQ(ControlBindings.size(), std::size(Expected));
    for (std::size_t I = 0; I < ControlBindings.size(); ++I) {
        SCOPED_TRACE(DesignOf(Expected[I].Id).Name);
        EXPECT_EQ(ControlBindings[I].Id, Expected[I].Id);
        EXPECT_EQ(ControlBindings[I].Text, Expected[I].Text);
        EXPECT_EQ(ControlBindings[I].Flag, Expected[I].Flag);
        // A text for an edit, a tick for anything else.
        EXPECT_EQ(ControlBindings[I].Text != nullptr, DesignOf(Expected[I].Id).Kind == ckEdit);
    }

    Model.*BindingOf(ciEdit1).Text = "quelle.MGB";
    Model.*BindingOf(ciEdit2).Text = "ziel.txt";
    Model.*BindingOf(ciEdit3).Text = "|";
    SetTicked(Model, BindingOf(ciCheckBox1), true);
    SetTicked(Model, BindingOf(ciCheckBox3), true);
    const TExportOptions Options = Model.ExportOptions();
    EXPECT_EQ(Options.SourceFileName, "quelle.MGB");
    EXPECT_EQ(Options.TargetFileName, "ziel.txt");
    EXPECT_EQ(Options.Separator, "|");
    EXPECT_TRUE(Options.WithPaid);
    EXPECT_FALSE(Options.WithRateName);
    EXPECT_TRUE(Options.WithRateAmount);
}

// The radio pair: a tick selects its button and clears the partner; clearing
// one alone changes nothing, as a view reports the partner's tick instead.
TEST_F(MainformBinding, RadioPairTicksAsOneGroup) {
    const TControlBinding& Radio1 = BindingOf(ciRadioButton1);
    const TControlBinding& Radio2 = BindingOf(ciRadioButton2);
    EXPECT_FALSE(Ticked(Model, Radio1));
    EXPECT_TRUE(Ticked(Model, Radio2));
    SetTicked(Model, Radio1, true);
    EXPECT_TRUE(Ticked(Model, Radio1));
    EXPECT_FALSE(Ticked(Model, Radio2));
    EXPECT_TRUE(Model.ExportOptions().WithFieldNames);
    SetTicked(Model, Radio1, false);
    EXPECT_TRUE(Ticked(Model, Radio1));
    SetTicked(Model, Radio2, true);
    EXPECT_FALSE(Ticked(Model, Radio1));
    EXPECT_TRUE(Ticked(Model, Radio2));
    EXPECT_FALSE(Model.ExportOptions().WithFieldNames);
}

TEST_F(MainformBinding, CheckBoxesTickBothWays) {
    for (const TControlId Id : {ciCheckBox1, ciCheckBox2, ciCheckBox3}) {
        SCOPED_TRACE(DesignOf(Id).Name);
        const TControlBinding& Box = BindingOf(Id);
        EXPECT_FALSE(Ticked(Model, Box));
        SetTicked(Model, Box, true);
        EXPECT_TRUE(Ticked(Model, Box));
        SetTicked(Model, Box, false);
        EXPECT_FALSE(Ticked(Model, Box));
    }
}

// The layout grows with the screen's pixels per inch, never shrinks below
// its own pixels, and grows further for the widest caption's need.
TEST(LayoutScale, PixelsPerInchFloorAndCaptions) {
    const struct {
        int PixelsPerInch;
        std::vector<std::pair<int, int>> Needs; // drawn size, room in the layout
        double Factor;
    } Cases[] = {
        {96, {}, 1.0},
        {72, {}, 1.0}, // a coarser screen keeps the layout's pixels
        {48, {{40, 50}}, 1.0},
        {120, {}, 1.25},
        {144, {}, 1.5},
        {192, {}, 2.0},
        {96, {{76, 76}, {118, 118}}, 1.0}, // captions that just fit
        {96, {{80, 76}, {130, 118}}, 130.0 / 118},
        {72, {{90, 76}}, 90.0 / 76},
        {144, {{100, 76}}, 1.5}, // the screen already gives room enough
        {144, {{130, 76}, {20, 13}}, 130.0 / 76},
        {96, {{10, 0}}, 1.0}, // no room to speak of: nothing to scale by
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message()
                     << Case.PixelsPerInch << " dpi, " << Case.Needs.size() << " needs");
        TLayoutScale Scale(Case.PixelsPerInch);
        for (const auto& [Size, Room] : Case.Needs)
            Scale.Require(Size, Room);
        EXPECT_DOUBLE_EQ(Scale.Factor(), Case.Factor);
    }
}

TEST(LayoutScale, ScaledPixelsRoundToTheNearest) {
    const struct {
        int Pixels;
        double Factor;
        int Scaled;
    } Cases[] = {{377, 1.0, 377}, {377, 1.5, 566}, {249, 1.5, 374},        {13, 1.25, 16},
                 {21, 1.25, 26},  {0, 2.0, 0},     {345, 130.0 / 118, 380}};
    for (const auto& Case : Cases)
        EXPECT_EQ(ScaledPixels(Case.Pixels, Case.Factor), Case.Scaled)
            << Case.Pixels << " x " << Case.Factor;
}

// Each glyph lies whole on its grid, stroke width and round ends included,
// has a colour of its own, and belongs to its button's kind only.
TEST(GlyphDesign, BothGlyphsOnTheirGrid) {
    EXPECT_EQ(GlyphDesignOf(ckBitBtnOK), &OKGlyphDesign);
    EXPECT_EQ(GlyphDesignOf(ckBitBtnCancel), &CancelGlyphDesign);
    for (const TControlKind Other : {ckLabel, ckEdit, ckButton, ckRadioButton, ckCheckBox})
        EXPECT_EQ(GlyphDesignOf(Other), nullptr);
    for (const TGlyphDesign* Design : {&OKGlyphDesign, &CancelGlyphDesign}) {
        const double Margin = Design->StrokeWidth / 2;
        EXPECT_GT(Design->StrokeWidth, 1.0);
        for (const TGlyphStroke& Stroke : Design->Strokes)
            for (const TGlyphPoint& P : {Stroke.From, Stroke.To}) {
                EXPECT_GE(P.X - Margin, 0.0);
                EXPECT_GE(P.Y - Margin, 0.0);
                EXPECT_LE(P.X + Margin, GlyphDesignSize);
                EXPECT_LE(P.Y + Margin, GlyphDesignSize);
            }
    }
    // The check mark is one line bent once; the cross two that meet in the
    // middle.
    EXPECT_EQ(OKGlyphDesign.Strokes[0].To, OKGlyphDesign.Strokes[1].From);
    EXPECT_EQ(OKGlyphDesign.Colour, (TGlyphColour{0x00, 0x80, 0x00}));
    EXPECT_EQ(CancelGlyphDesign.Colour, (TGlyphColour{0xC0, 0x00, 0x00}));
    const TGlyphStroke& A = CancelGlyphDesign.Strokes[0];
    const TGlyphStroke& B = CancelGlyphDesign.Strokes[1];
    EXPECT_DOUBLE_EQ((A.From.X + A.To.X) / 2, (B.From.X + B.To.X) / 2);
    EXPECT_DOUBLE_EQ((A.From.Y + A.To.Y) / 2, (B.From.Y + B.To.Y) / 2);
}

} // namespace
