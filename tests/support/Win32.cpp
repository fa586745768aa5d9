#include "Fixtures.h"

#include <cstdint>
#include <windows.h>

namespace mgxtest {

// Wine answers GetProcessHandleCount with 0 whatever is open, so the handles
// are counted one by one. Windows and Wine hand out the lowest free value
// first, in steps of four: after a long run of values that name nothing,
// nothing more is open.
std::size_t OpenDescriptorCount() {
    constexpr std::uintptr_t Step = 4;
    constexpr std::uintptr_t EmptyRun = 256;
    std::size_t Count = 0;
    std::uintptr_t LastOpen = 0;
    for (std::uintptr_t Value = Step; Value - LastOpen <= EmptyRun * Step; Value += Step) {
        DWORD Flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(Value), &Flags)) {
            ++Count;
            LastOpen = Value;
        }
    }
    return Count;
}

} // namespace mgxtest
