#include "FaultPlan.h"

#include <cerrno>
#include <map>
#include <optional>
#include <stdexcept>

namespace faults {

namespace {

struct TPlan {
    std::optional<TFault> Fault;
    int Calls = 0;
    bool Fired = false;
    std::uint64_t BytesRead = 0;
    std::uint64_t BytesWritten = 0;
    // The name each descriptor opened through the seam was opened under.
    std::map<fsys::THandle, std::string> Names;
};

TPlan& Plan() {
    static TPlan ThePlan;
    return ThePlan;
}

bool EndsWith(std::string_view Text, std::string_view Suffix) {
    return Text.size() >= Suffix.size() && Text.substr(Text.size() - Suffix.size()) == Suffix;
}

} // namespace

bool Watches(std::string_view Name) {
    const auto& Fault = Plan().Fault;
    return Fault && EndsWith(Name, Fault->FileSuffix);
}

bool ShouldFail(TOperation Operation, std::string_view Name) {
    TPlan& P = Plan();
    if (!P.Fault || P.Fault->Operation != Operation || !Watches(Name))
        return false;
    if (++P.Calls != P.Fault->CallNumber)
        return false;
    P.Fired = true;
    errno = P.Fault->Errno;
    return true;
}

fsys::THandle Remember(fsys::THandle Handle, std::string Name) {
    if (Handle != fsys::NoHandle)
        Plan().Names[Handle] = std::move(Name);
    return Handle;
}

std::string NameOf(fsys::THandle Handle) {
    const auto Found = Plan().Names.find(Handle);
    return Found == Plan().Names.end() ? std::string() : Found->second;
}

void Forget(fsys::THandle Handle) {
    Plan().Names.erase(Handle);
}

void CountRead(std::string_view Name, std::uint64_t Bytes) {
    if (Watches(Name))
        Plan().BytesRead += Bytes;
}

void CountWritten(std::string_view Name, std::uint64_t Bytes) {
    if (Watches(Name))
        Plan().BytesWritten += Bytes;
}

std::string_view OperationName(TOperation Operation) {
    switch (Operation) {
    case TOperation::Open:
        return "open";
    case TOperation::FileStatus:
        return "fstat";
    case TOperation::PathStatus:
        return "stat";
    case TOperation::Read:
        return "read";
    case TOperation::Write:
        return "write";
    case TOperation::Truncate:
        return "ftruncate";
    case TOperation::Duplicate:
        return "dup";
    case TOperation::Close:
        return "close";
    case TOperation::ListFolder:
        return "readdir";
    }
    return "?";
}

TInjectedFault::TInjectedFault(TFault Fault) {
    TPlan& P = Plan();
    if (P.Fault)
        throw std::logic_error("only one fault may be armed at a time");
    P.Fault = std::move(Fault);
    P.Calls = 0;
    P.Fired = false;
    P.BytesRead = P.BytesWritten = 0;
}

TInjectedFault::~TInjectedFault() {
    Plan().Fault.reset();
}

bool TInjectedFault::Fired() const {
    return Plan().Fired;
}
std::uint64_t TInjectedFault::BytesRead() const {
    return Plan().BytesRead;
}
std::uint64_t TInjectedFault::BytesWritten() const {
    return Plan().BytesWritten;
}

} // namespace faults
