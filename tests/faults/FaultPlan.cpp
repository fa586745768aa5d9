/*
 * Keeps the one program-wide plan of armed faults and answers the file services' questions about
 * it. A service registers a handle's name with Remember, asks ShouldFail whether a call under that
 * name must fail, and reports moved bytes through CountRead and CountWritten; the test reads the
 * results back through its TInjectedFault. The rewrite, the writer beside and the unstable
 * identities stand apart from that list, each switched by a file-level variable that its
 * constructor sets and its destructor clears. Nothing here locks, so the test and the file
 * services must run on one thread.
 */
#include "FaultPlan.h"

#include <algorithm>
#include <cerrno>
#include <list>
#include <map>
#include <stdexcept>

namespace faults {

namespace {

// One armed fault and what it has seen.
struct TArmed {
    // The address of the arming object is the key to its entry, so that object must stay where it
    // was built.
    const TInjectedFault* Owner;
    TFault Fault;
    int Calls = 0;
    bool Fired = false;
    std::uint64_t BytesRead = 0;
    std::uint64_t BytesWritten = 0;
};

struct TPlan {
    std::list<TArmed> Armed;
    // The name each descriptor opened through the seam was opened under.
    std::map<fsys::THandle, std::string> Names;
};

// Built at the first call, so the plan is ready even for a file call made while other static
// objects are being initialised.
TPlan& Plan() {
    static TPlan ThePlan;
    return ThePlan;
}

bool EndsWith(std::string_view Text, std::string_view Suffix) {
    // The size is tested first because the subtraction would wrap around for a suffix longer than
    // the text, and substr would throw.
    return Text.size() >= Suffix.size() && Text.substr(Text.size() - Suffix.size()) == Suffix;
}

TArmed& ArmedBy(const TInjectedFault* Owner) {
    for (TArmed& Armed : Plan().Armed)
        if (Armed.Owner == Owner)
            return Armed;
    throw std::logic_error("fault not armed");
}

} // namespace

bool ShouldFail(TOperation Operation, std::string_view Name) {
    for (TArmed& Armed : Plan().Armed) {
        if (Armed.Fault.Operation != Operation || !EndsWith(Name, Armed.Fault.FileSuffix))
            continue;
        // Calls that match both operation and suffix are counted, and equality makes the fault
        // strike once: with CallNumber 2 the first call passes, the second fails and the third
        // passes again, so a retry after EINTR can succeed.
        if (++Armed.Calls != Armed.Fault.CallNumber)
            continue;
        Armed.Fired = true;
        errno = Armed.Fault.Errno;
        return true;
    }
    return false;
}

// A failed open passes through unrecorded. A descriptor number the system hands out again simply
// takes its new name.
fsys::THandle Remember(fsys::THandle Handle, std::string Name) {
    if (Handle != fsys::NoHandle)
        Plan().Names[Handle] = std::move(Name);
    return Handle;
}

// An unknown handle yields an empty name, which only a fault with an empty suffix matches.
std::string NameOf(fsys::THandle Handle) {
    const auto Found = Plan().Names.find(Handle);
    return Found == Plan().Names.end() ? std::string() : Found->second;
}

void Forget(fsys::THandle Handle) {
    Plan().Names.erase(Handle);
}

// Counts for a fault of whatever operation, so a fault armed on Open also measures how much was
// read.
void CountRead(std::string_view Name, std::uint64_t Bytes) {
    for (TArmed& Armed : Plan().Armed)
        if (EndsWith(Name, Armed.Fault.FileSuffix))
            Armed.BytesRead += Bytes;
}

void CountWritten(std::string_view Name, std::uint64_t Bytes) {
    for (TArmed& Armed : Plan().Armed)
        if (EndsWith(Name, Armed.Fault.FileSuffix))
            Armed.BytesWritten += Bytes;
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
    // ShouldFail returns at the first fault that strikes, so a second one of the same operation
    // would miss that call in its count.
    for (const TArmed& Armed : Plan().Armed)
        if (Armed.Fault.Operation == Fault.Operation)
            throw std::logic_error("a fault of this operation is armed already");
    Plan().Armed.push_back({this, std::move(Fault)});
}

TInjectedFault::~TInjectedFault() {
    Plan().Armed.remove_if([this](const TArmed& Armed) { return Armed.Owner == this; });
}

bool TInjectedFault::Fired() const {
    return ArmedBy(this).Fired;
}
std::uint64_t TInjectedFault::BytesRead() const {
    return ArmedBy(this).BytesRead;
}
std::uint64_t TInjectedFault::BytesWritten() const {
    return ArmedBy(this).BytesWritten;
}

namespace {
TRewriteWhileRead* ArmedRewrite = nullptr;
} // namespace

TRewriteWhileRead::TRewriteWhileRead(std::string FileSuffix, std::size_t PartBytes, int Times,
                                     std::function<void()> Rewrite)
    : FSuffix(std::move(FileSuffix)), FPartBytes(PartBytes), FTimes(Times),
      FRewrite(std::move(Rewrite)) {
    if (ArmedRewrite)
        throw std::logic_error("a rewrite is armed already");
    ArmedRewrite = this;
}

TRewriteWhileRead::~TRewriteWhileRead() {
    ArmedRewrite = nullptr;
}

std::size_t TRewriteWhileRead::ReadLimit(std::string_view Name, std::size_t Count) {
    // Only AfterRead advances FFired, so both functions see the same state around one read. With
    // Times 2 the first two matching reads are shortened and the third gets its full Count.
    if (!ArmedRewrite || ArmedRewrite->FFired >= ArmedRewrite->FTimes ||
        !EndsWith(Name, ArmedRewrite->FSuffix))
        return Count;
    return std::min(Count, ArmedRewrite->FPartBytes);
}

void TRewriteWhileRead::AfterRead(std::string_view Name) {
    if (!ArmedRewrite || ArmedRewrite->FFired >= ArmedRewrite->FTimes ||
        !EndsWith(Name, ArmedRewrite->FSuffix))
        return;
    // Counted before the callback runs: if Rewrite itself reads a matching file through these
    // services, the nesting ends once Times is reached.
    ++ArmedRewrite->FFired;
    ArmedRewrite->FRewrite();
}

namespace {
bool IdentitiesUnstable = false;
std::uint64_t Looks = 0;
} // namespace

TUnstableIdentities::TUnstableIdentities() {
    IdentitiesUnstable = true;
}

TUnstableIdentities::~TUnstableIdentities() {
    IdentitiesUnstable = false;
}

void TUnstableIdentities::Apply(fsys::TFileInfo& Info) {
    if (!IdentitiesUnstable)
        return;
    // The look number lands above the low 40 bits, which keep the file's own index: look 1 flips
    // bit 40, look 2 bit 41, look 3 both. Looks is not reset, so a later instance goes on with new
    // values.
    Info.Identity.Index ^= ++Looks << 40;
    Info.StableIdentity = false;
}

namespace {
TWriteBeside* ArmedBeside = nullptr;
} // namespace

TWriteBeside::TWriteBeside(std::string FileSuffix, std::function<void()> Write)
    : FSuffix(std::move(FileSuffix)), FWrite(std::move(Write)) {
    if (ArmedBeside)
        throw std::logic_error("a writer beside is armed already");
    ArmedBeside = this;
}

TWriteBeside::~TWriteBeside() {
    ArmedBeside = nullptr;
}

void TWriteBeside::AfterWrite(std::string_view Name) {
    if (!ArmedBeside || ArmedBeside->FFired || !EndsWith(Name, ArmedBeside->FSuffix))
        return;
    // Set before the callback, so a Write that goes through these services itself does not start
    // another one.
    ArmedBeside->FFired = true;
    ArmedBeside->FWrite();
}

} // namespace faults
