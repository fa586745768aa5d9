#include "MainformDesign.h"

#include <algorithm>
#include <cstddef>

const TControlDesign& DesignOf(TControlId Id) {
    // The table is in declaration order, which the enumeration follows.
    return ControlDesigns[static_cast<std::size_t>(Id)];
}

namespace {

constexpr bool DeclaredInOrder() {
    for (std::size_t I = 0; I < ControlDesigns.size(); ++I)
        if (static_cast<std::size_t>(ControlDesigns[I].Id) != I)
            return false;
    return true;
}
static_assert(DeclaredInOrder(), "ControlDesigns must follow the order of TControlId");

bool IsRadio(TControlId Id) {
    return Id == TControlId::ciRadioButton1 || Id == TControlId::ciRadioButton2;
}

} // namespace

std::vector<TControlId> TabStops(bool RadioButton1Selected) {
    const TControlId Unselected =
        RadioButton1Selected ? TControlId::ciRadioButton2 : TControlId::ciRadioButton1;
    std::vector<TControlId> Stops;
    for (const TControlId Id : TabOrder)
        if (Id != Unselected)
            Stops.push_back(Id);
    return Stops;
}

TControlId NextTabStop(std::optional<TControlId> Current, bool Forward, bool RadioButton1Selected) {
    const std::vector<TControlId> Stops = TabStops(RadioButton1Selected);
    if (Current && IsRadio(*Current))
        Current = RadioButton1Selected ? TControlId::ciRadioButton1 : TControlId::ciRadioButton2;
    const auto Found = Current ? std::find(Stops.begin(), Stops.end(), *Current) : Stops.end();
    const auto Count = static_cast<std::ptrdiff_t>(Stops.size());
    std::ptrdiff_t Index = Found == Stops.end() ? (Forward ? -1 : 0) : Found - Stops.begin();
    Index = ((Index + (Forward ? 1 : -1)) % Count + Count) % Count;
    return Stops[static_cast<std::size_t>(Index)];
}

std::string DisplayCaption(std::string_view Caption) {
    std::string Shown;
    for (std::size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == '&' && I + 1 < Caption.size())
            ++I;
        Shown += Caption[I];
    }
    return Shown;
}
