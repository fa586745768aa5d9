// FormatRateAmount against plain arithmetic, and the rate loader on hostile
// rate files. Input: two bytes of amount (little-endian), one byte of flags,
// then the rate file.
//
// Flags: bit 0 the rate file is named in lower case, bit 1 the member file's
// name has four characters or fewer, bit 2 a folder stands where the rate
// file would be, bit 3 there is no rate file at all.
#include "FuzzSupport.h"

#include "RateTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 3)
        return 0;
    const auto Amount = static_cast<std::uint16_t>(Data[0] | (Data[1] << 8));
    FUZZ_CHECK(FormatRateAmount(Amount) == fuzz::AmountText(Amount));

    const bool LowerCase = Data[2] & 1, ShortName = Data[2] & 2, Folder = Data[2] & 4,
               Missing = Data[2] & 8;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data + 3), Size - 3);
    const std::string Scratch = fuzz::ScratchFolder();
    fuzz::EmptyScratchFolder();

    // "M.MGB" gives the rate file "M.BTR"; "AMGB" (four characters) gives ".BTR".
    const std::string MemberFile = Scratch + (ShortName ? "/AMGB" : "/M.MGB");
    const std::string Stem = ShortName ? "" : (LowerCase ? "m" : "M");
    const std::string RateFile = Scratch + "/" + Stem + (LowerCase ? ".btr" : ".BTR");
    if (Folder)
        fuzz::MakeFolder(RateFile);
    else if (!Missing)
        fuzz::WriteFile(RateFile, Bytes);

    int Messages = 0;
    const TShowMessageBox Count = [&](const std::string& Text, const std::string& Caption,
                                      TMessageBoxStyle Style) {
        FUZZ_CHECK(Text == "Die Beitragssätze ließen sich nicht einlesen!");
        FUZZ_CHECK(Caption == "Fehler" && Style == TMessageBoxStyle::mbError);
        ++Messages;
        return true;
    };
    // What the last load left must not shine through.
    for (auto& Entry : RateTable)
        Entry.Betrag = 0xBEEF;
    LoadRateTable(RateBaseName(MemberFile), Count);

    std::string Kept;
    if (!Folder && !Missing)
        FUZZ_CHECK(fuzz::ReadFile(RateFile, Kept) && Kept == Bytes);
    FUZZ_CHECK(fuzz::OpenHandleCount() == 0);

    const bool Readable = !Folder && !Missing && Bytes.size() >= RateTableSize;
    FUZZ_CHECK(Messages == (!Folder && !Missing && !Readable ? 1 : 0));
    const fuzz::TRateModel Expected =
        Readable ? fuzz::RatesFromBytes(Bytes) : fuzz::FallbackRates();
    for (unsigned Index = 0; Index < 256; ++Index) {
        const TRateEntry& Entry = RateFor(RateTable, static_cast<std::uint8_t>(Index));
        const bool InTable = Index < RateCount;
        FUZZ_CHECK(Entry.Betrag == (InTable ? Expected.Betrag[Index] : 0));
        FUZZ_CHECK(Entry.Bezeichnung.Text() ==
                   (InTable ? Expected.Bezeichnung[Index] : std::string("Lesefehler!")));
    }
    return 0;
}
