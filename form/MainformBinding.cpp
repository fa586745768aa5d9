/*
 * Reads and sets the tick of a check box or radio button through its binding, and proves at
 * compile time that the binding table fits the window's controls. A Flag leads straight to the
 * model's field; without one the radio pair is meant.
 */
#include "MainformBinding.h"

#include <algorithm>

namespace {

constexpr bool EveryValueControlBound() {
    for (const TControlDesign& Design : ControlDesigns) {
        const bool Value = Design.Kind == TControlKind::ckEdit ||
                           Design.Kind == TControlKind::ckCheckBox ||
                           Design.Kind == TControlKind::ckRadioButton;
        const bool Bound = std::any_of(ControlBindings.begin(), ControlBindings.end(),
                                       [&](const auto& B) { return B.Id == Design.Id; });
        // Compared both ways: an unbound edit fails the build, and so does a bound label.
        if (Value != Bound)
            return false;
    }
    return true;
}
static_assert(EveryValueControlBound(),
              "every edit, check box and radio button is bound, and nothing else");

} // namespace

bool Ticked(const TMainformModel& Model, const TControlBinding& Binding) noexcept {
    // Not for an edit's binding: having no Flag, it would be answered as RadioButton2.
    if (Binding.Flag)
        return Model.*Binding.Flag;
    return Binding.Id == TControlId::ciRadioButton1 ? Model.RadioButton1() : Model.RadioButton2();
}

void SetTicked(TMainformModel& Model, const TControlBinding& Binding, bool Tick) noexcept {
    if (Binding.Flag)
        Model.*Binding.Flag = Tick;
    else if (Tick)
        Model.Select(Binding.Id);
}
