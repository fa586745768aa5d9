// Which of the model's fields each control of the main window shows: the
// one table a window walks to show the model in its controls and to write
// the user's edits back, so every window binds the same controls the same
// way.
#pragma once

#include "MainformDesign.h"
#include "MainformModel.h"

#include <array>
#include <string>

// An edit shows a text field of the model, a check box a yes-or-no field.
// A button of the radio pair has neither: it shows whether the model has it
// selected, and ticking it selects it (Ticked, SetTicked).
struct TControlBinding {
    TControlId Id;
    std::string TMainformModel::*Text = nullptr;
    bool TMainformModel::*Flag = nullptr;
};

// In the order the window declares the controls.
inline constexpr std::array<TControlBinding, 8> ControlBindings{{
    {TControlId::ciEdit1, &TMainformModel::Edit1},
    {TControlId::ciEdit2, &TMainformModel::Edit2},
    {TControlId::ciRadioButton1},
    {TControlId::ciRadioButton2},
    {TControlId::ciEdit3, &TMainformModel::Edit3},
    {TControlId::ciCheckBox1, nullptr, &TMainformModel::CheckBox1},
    {TControlId::ciCheckBox2, nullptr, &TMainformModel::CheckBox2},
    {TControlId::ciCheckBox3, nullptr, &TMainformModel::CheckBox3},
}};

// Whether a check box or radio button shows a tick.
bool Ticked(const TMainformModel& Model, const TControlBinding& Binding) noexcept;
// The user ticked (or cleared) a check box or radio button. A radio button
// cleared changes nothing: its partner's tick selects the partner.
void SetTicked(TMainformModel& Model, const TControlBinding& Binding, bool Tick) noexcept;
