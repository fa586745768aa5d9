/*
 * Builds the bytes of member records and rate files in memory. Each text goes through ShortString,
 * and the result is laid over a zero-filled record at the offset the core's layout gives. A member
 * file is its records end to end with nothing between them, while a rate file has RateCount
 * entries however many rates are given.
 */
#include "Records.h"

#include <algorithm>

namespace mgxtest {

using TMgl = TMemberRecordMGL;

// TextCount fixes the size, so a missing row would still compile and leave a null member pointer
// for AppendMemberRecord to follow.
const std::array<TTextField, TMgl::TextCount> MemberTextFields = {{
    {&TMember::Nachname, TMgl::NachnameOffset, TMgl::TName::Capacity},
    {&TMember::Vorname, TMgl::VornameOffset, TMgl::TName::Capacity},
    {&TMember::Free1, TMgl::Free1Offset, TMgl::TFree::Capacity},
    {&TMember::Free2, TMgl::Free2Offset, TMgl::TFree::Capacity},
    {&TMember::Free3, TMgl::Free3Offset, TMgl::TFree::Capacity},
    {&TMember::Free4, TMgl::Free4Offset, TMgl::TFree::Capacity},
    {&TMember::Free5, TMgl::Free5Offset, TMgl::TFree::Capacity},
}};

TBytes ShortString(std::string_view Text, std::size_t Capacity, std::string_view Junk,
                   int LengthByte) {
    TBytes Field(Capacity + 1, '\0');
    const std::size_t Length = std::min(Text.size(), Capacity);
    // A LengthByte of 0 or more changes this byte alone; the text is still stored at its own
    // length.
    Field[0] = static_cast<char>(LengthByte >= 0 ? LengthByte : static_cast<int>(Length));
    // Junk fills the storage first, then the text overwrites its front: "Abc" with Capacity 5 and
    // Junk "#" gives 3, A, b, c, #, #. An empty Junk leaves zeros.
    for (std::size_t I = 0; I < Capacity && !Junk.empty(); ++I)
        Field[1 + I] = Junk[I % Junk.size()];
    Field.replace(1, Length, Text.substr(0, Length));
    return Field;
}

void AppendMemberRecord(TBytes& Out, const TMember& Member, MemberFormat Format,
                        std::string_view Junk) {
    const std::size_t Start = Out.size();
    Out.resize(Start + RecordSizeOf(Format), '\0');
    for (const TTextField& Field : MemberTextFields) {
        const TBytes Bytes = ShortString(Member.*Field.Text, Field.Capacity, Junk);
        // As many bytes go out as come in, so the offsets behind this field still hold.
        Out.replace(Start + Field.Offset, Bytes.size(), Bytes);
    }
    Out[Start + TMgl::BezahltOffset] = static_cast<char>(Member.Bezahlt);
    if (Format == mfMGB)
        Out[Start + TMemberRecordMGB::BeitragssatzOffset] = static_cast<char>(Member.Beitragssatz);
}

TBytes MemberRecord(const TMember& Member, MemberFormat Format, std::string_view Junk) {
    TBytes Record;
    AppendMemberRecord(Record, Member, Format, Junk);
    return Record;
}

TBytes MglRecord(const TMember& Member) {
    return MemberRecord(Member, mfMGL);
}

TBytes MgbRecord(const TMember& Member) {
    return MemberRecord(Member, mfMGB);
}

TBytes MemberFileBytes(const std::vector<TMember>& Members, MemberFormat Format,
                       std::string_view Junk) {
    TBytes File;
    File.reserve(Members.size() * RecordSizeOf(Format));
    for (const TMember& Member : Members)
        AppendMemberRecord(File, Member, Format, Junk);
    return File;
}

TBytes RateEntryBytes(const TRate& Rate, std::string_view Junk) {
    TBytes Entry(TRateEntry::Size, '\0');
    // Low byte first: 300 is 0x012C and becomes 2C 01.
    Entry[TRateEntry::BetragOffset] = static_cast<char>(Rate.Betrag & 0xFF);
    Entry[TRateEntry::BetragOffset + 1] = static_cast<char>(Rate.Betrag >> 8);
    const TBytes Label = ShortString(Rate.Bezeichnung, TRateEntry::TLabel::Capacity, Junk);
    Entry.replace(TRateEntry::BezeichnungOffset, Label.size(), Label);
    return Entry;
}

TBytes RateFileBytes(const std::vector<TRate>& Rates, std::string_view Junk) {
    TBytes File;
    // Rates past RateCount are left out.
    for (std::size_t I = 0; I < RateCount; ++I)
        File += RateEntryBytes(I < Rates.size() ? Rates[I] : TRate{}, Junk);
    return File;
}

} // namespace mgxtest
