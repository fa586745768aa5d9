// Member records and rate files built from bytes, with every size and offset
// taken from the core's own record types: a fixture can never disagree with
// the layout the reader decodes.
#pragma once

#include "MemberRecords.h"
#include "RateTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mgxtest {

using TBytes = std::string;

// One short text field: length byte, then Capacity storage bytes; a longer
// text is cut. The storage behind the text repeats Junk, so a reader that
// shows more than the length byte allows is caught. LengthByte, when given,
// replaces the text's length.
TBytes ShortString(std::string_view Text, std::size_t Capacity, std::string_view Junk = "#",
                   int LengthByte = -1);

struct TMember {
    std::string Nachname, Vorname, Free1, Free2, Free3, Free4, Free5;
    std::uint8_t Bezahlt = 0;
    std::uint8_t Beitragssatz = 0;
};

// Where each text of a member lies in a record, in record order.
struct TTextField {
    std::string TMember::*Text;
    std::size_t Offset;
    std::size_t Capacity;
};
extern const std::array<TTextField, TMemberRecordMGL::TextCount> MemberTextFields;

// A record of the format's size; .MGL leaves out the Beitragssatz byte.
TBytes MemberRecord(const TMember& Member, MemberFormat Format, std::string_view Junk = "#");
TBytes MglRecord(const TMember& Member);
TBytes MgbRecord(const TMember& Member);
// Appends one record, for a writer that streams many.
void AppendMemberRecord(TBytes& Out, const TMember& Member, MemberFormat Format,
                        std::string_view Junk = "#");
TBytes MemberFileBytes(const std::vector<TMember>& Members, MemberFormat Format,
                       std::string_view Junk = "#");

struct TRate {
    std::uint16_t Betrag = 0;
    std::string Bezeichnung;
};

// One entry: Betrag little-endian, then the label.
TBytes RateEntryBytes(const TRate& Rate, std::string_view Junk = "~");
// A whole rate file of RateCount entries; places not given hold Betrag 0 and
// an empty label.
TBytes RateFileBytes(const std::vector<TRate>& Rates, std::string_view Junk = "~");

} // namespace mgxtest
