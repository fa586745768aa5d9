/*
 * Answers a window's questions about the fixed design: table entries by control, layout scaling,
 * captions, the tab order and the file filter. The two table lookups use the enumerator's value as
 * index, so the static_asserts stop the build when a table departs from the order of TControlId.
 * Only TLayoutScale holds state, and its factor never shrinks.
 */
#include "MainformDesign.h"

#include "CaseFold.h"

#include <algorithm>
#include <cmath>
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

constexpr bool AccessibleInOrder() {
    for (std::size_t I = 0; I < AccessibleTexts.size(); ++I)
        if (static_cast<std::size_t>(AccessibleTexts[I].Id) != I)
            return false;
    return true;
}
static_assert(AccessibleInOrder(), "AccessibleTexts must follow the order of TControlId");

// "*.MGL" and the like: a star, then what the name must end with.
bool MatchesPattern(std::string_view Name, std::string_view Pattern) {
    // Ends the recursion: "*.MGL" loses its star below and comes back as ".MGL", which is compared
    // whole.
    if (Pattern.empty() || Pattern.front() != '*')
        return SameIgnoringCase(Name, Pattern);
    const std::string_view Ending = Pattern.substr(1);
    // Strictly longer, so the star stands for at least one character: a file named just ".MGL"
    // does not match.
    return Name.size() > Ending.size() &&
           MatchesPattern(Name.substr(Name.size() - Ending.size()), Ending);
}

bool IsRadio(TControlId Id) {
    return Id == TControlId::ciRadioButton1 || Id == TControlId::ciRadioButton2;
}

} // namespace

// 144 pixels per inch give 1.5; 72 would give 0.75 and are held at 1.
TLayoutScale::TLayoutScale(int PixelsPerInch) noexcept
    : FFactor(std::max(1.0, static_cast<double>(PixelsPerInch) / MainformDesign.PixelsPerInch)) {}

void TLayoutScale::Require(int Size, int Room) noexcept {
    // A Room of zero is skipped, as it would divide by zero.
    if (Room > 0)
        FFactor = std::max(FFactor, static_cast<double>(Size) / Room);
}

int ScaledPixels(int Pixels, double Factor) noexcept {
    return static_cast<int>(std::lround(Pixels * Factor));
}

const TAccessibleText& AccessibleTextOf(TControlId Id) {
    return AccessibleTexts[static_cast<std::size_t>(Id)];
}

bool IsMemberFileName(std::string_view FileName) {
    // Only the name counts, not the folders it lies in.
    const std::size_t Slash = FileName.find_last_of("/\\");
    const std::string_view Name =
        Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1);
    std::string_view Patterns = OpenDialog1Design.FilterPattern;
    while (!Patterns.empty()) {
        const std::size_t End = std::min(Patterns.find(';'), Patterns.size());
        if (MatchesPattern(Name, Patterns.substr(0, End)))
            return true;
        // After the last pattern End + 1 lies past the end, where remove_prefix is undefined; the
        // minimum empties the list and ends the loop.
        Patterns.remove_prefix(std::min(End + 1, Patterns.size()));
    }
    return false;
}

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
    // The unselected radio button is not among the stops, so the search needs its selected
    // partner.
    if (Current && IsRadio(*Current))
        Current = RadioButton1Selected ? TControlId::ciRadioButton1 : TControlId::ciRadioButton2;
    const auto Found = Current ? std::find(Stops.begin(), Stops.end(), *Current) : Stops.end();
    const auto Count = static_cast<std::ptrdiff_t>(Stops.size());
    // Without a current stop, forward starts at -1 to land on 0, and backward starts at 0 to wrap
    // to the last.
    std::ptrdiff_t Index = Found == Stops.end() ? (Forward ? -1 : 0) : Found - Stops.begin();
    // C++ keeps the sign in a remainder: with 10 stops, -1 % 10 is -1, and adding Count makes it
    // 9.
    Index = ((Index + (Forward ? 1 : -1)) % Count + Count) % Count;
    return Stops[static_cast<std::size_t>(Index)];
}

std::string DisplayCaption(std::string_view Caption) {
    std::string Shown;
    for (std::size_t I = 0; I < Caption.size(); ++I) {
        // Skips the mark and takes the next character unseen, so "&&" leaves one "&"; a lone "&"
        // at the very end stays.
        if (Caption[I] == '&' && I + 1 < Caption.size())
            ++I;
        Shown += Caption[I];
    }
    return Shown;
}
