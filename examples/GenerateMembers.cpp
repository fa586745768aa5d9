// mgx-generate: writes a member file of invented members in Windows-1252, and
// for .MGB the rate file beside it. The same seed gives the same bytes on
// every machine (no standard distribution is used, their output varies).
// Records and rate file are built by the test-support library, from the
// core's own layout.
#include "Cp1252.h"
#include "Records.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Pick draws an index below the list's size, so adding, removing or moving an entry changes what a
// given seed yields. The texts stand here in UTF-8 and pass through Cp1252 before they enter a
// record.
constexpr std::array<std::string_view, 24> Surnames = {
    "Müller",  "Schäfer",    "Weiß",     "Groß",     "Köhler",     "Böhm",
    "Krüger",  "Jäger",      "Schmitz",  "Hoffmann", "Meißner",    "Öztürk",
    "Fuchs",   "Lößner",     "Schröder", "Wagner",   "Bäcker",     "Strauß",
    "Günther", "Zimmermann", "Hüsgen",   "Mäurer",   "Dürrenmatt", "Kleinschmidt"};
constexpr std::array<std::string_view, 20> FirstNames = {
    "Jürgen", "Änne",   "Björn",      "Käthe",  "Sören",    "Günther",    "Marie-Luise",
    "Jörg",   "Ute",    "Hans-Peter", "Grete",  "Mößbauer", "Karl-Heinz", "Lütfiye",
    "Renée",  "Stefan", "Bärbel",     "Frauke", "Olaf",     "Zoë"};
constexpr std::array<std::string_view, 12> Streets = {
    "Hauptstraße", "Am Mühlbach",  "Kirchgäßchen",     "Lindenallee",
    "Schloßweg",   "Bahnhofstr.",  "Im Grünen Winkel", "Rheinuferstraße",
    "Ölmühlenweg", "Gartenstraße", "Königsplatz",      "Wiesengrund"};
constexpr std::array<std::string_view, 10> Towns = {
    "52062 Aachen",  "50667 Köln",     "40213 Düsseldorf", "80331 München",     "97070 Würzburg",
    "01067 Dresden", "79098 Freiburg", "90403 Nürnberg",   "66111 Saarbrücken", "24103 Kiel"};
// The last entry puts a semicolon inside a field, and others bring umlauts.
constexpr std::array<std::string_view, 8> Notes = {
    "Vorstand",    "Kassenprüfer", "Übungsleiterin",  "Jugendwart",
    "Lastschrift", "Überweisung",  "Ehrennadel 2019", "Platzwart; Gärtner"};

struct TRate {
    std::uint16_t Betrag;
    std::string_view Bezeichnung;
};
// AppendMember draws from 0 to 6 by this table's size, and RateFile writes the rows in this order.
// Both follow when a row is added, but the drawn number is stored in 8 bits.
constexpr std::array<TRate, 7> Rates = {{{6000, "Vollmitglied"},
                                         {1500, "Jugend"},
                                         {9000, "Familie"},
                                         {0, "Ehrenmitglied"},
                                         {2500, "Fördermitglied"},
                                         {3000, "Rentner/-in"},
                                         {1250, "Schüler/Student"}}};

// Each call to Below moves the engine one step, so one more draw anywhere shifts everything drawn
// after it. Limit must not be 0, since it is the divisor.
class TRandom {
public:
    explicit TRandom(std::uint32_t Seed) : FEngine(Seed) {}
    std::uint32_t Below(std::uint32_t Limit) { return FEngine() % Limit; }

private:
    std::mt19937 FEngine;
};

// What a longer earlier entry left behind a text: those bytes must never
// show up in an export.
constexpr std::string_view Remains = "ALTER EINTRAG xyzxyzxyzxyzxyzxyzxyzxyzxyz";

// A text with a character outside the code page becomes an empty field, without an error.
std::string Cp1252(std::string_view Utf8) {
    return Utf8ToCp1252(Utf8).value_or(std::string());
}

template <std::size_t N>
std::string_view Pick(TRandom& Random, const std::array<std::string_view, N>& List) {
    return List[Random.Below(N)];
}

// Appends one record to Out and keeps what is already there. The rate is drawn last and only for
// .MGB, so with the same seed the two formats part from the second member on.
void AppendMember(std::string& Out, TRandom& Random, bool Mgb, std::uint32_t Number) {
    mgxtest::TMember M;
    M.Nachname = Cp1252(Pick(Random, Surnames));
    M.Vorname = Cp1252(Pick(Random, FirstNames));
    M.Free1 =
        Cp1252(std::string(Pick(Random, Streets)) + " " + std::to_string(1 + Random.Below(120)));
    M.Free2 = Cp1252(Pick(Random, Towns));
    // Draws of 41 and 5 give "0241/100005". The offsets keep both parts at a fixed width, and
    // plain digits need no conversion.
    M.Free3 = "0" + std::to_string(200 + Random.Below(800)) + "/" +
              std::to_string(100000 + Random.Below(900000));
    M.Free4 = "Mitglied seit " + std::to_string(1970 + Random.Below(55));
    // About one member in three gets a note, which costs a second draw; the others show their
    // running number.
    M.Free5 = Random.Below(3) == 0 ? Cp1252(Pick(Random, Notes)) : "Nr. " + std::to_string(Number);
    // Paid is not always stored as 1: Tolmarix versions differ.
    const std::uint32_t Paid = Random.Below(10);
    // Draws 0 to 2 store 0, 3 to 7 store 1, and 8 and 9 store 255: roughly 30, 50 and 20 percent.
    M.Bezahlt = Paid < 3 ? 0 : Paid < 8 ? 1 : 255;
    if (Mgb)
        M.Beitragssatz = static_cast<std::uint8_t>(Random.Below(Rates.size()));
    mgxtest::AppendMemberRecord(Out, M, Mgb ? mfMGB : mfMGL, Remains);
}

std::string RateFile() {
    std::vector<mgxtest::TRate> Table;
    for (const TRate& Rate : Rates)
        Table.push_back({Rate.Betrag, Cp1252(Rate.Bezeichnung)});
    return mgxtest::RateFileBytes(Table, Remains);
}

// A failed stream stays failed, so false also covers a file that could not be opened. main relies
// on this for the rate file.
bool Put(std::ofstream& File, const std::string& Bytes) {
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(File);
}

int Usage() {
    std::cerr << "Aufruf: mgx-generate --format mgl|mgb --members N [--seed S] BASIS\n"
                 "Schreibt BASIS.MGL, oder BASIS.MGB und BASIS.BTR, mit erfundenen Mitgliedern.\n";
    return 64;
}

} // namespace

int main(int argc, char* argv[]) {
    std::string Format, Base;
    unsigned long long Members = 0;
    std::uint32_t Seed = 1;
    bool HaveMembers = false;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        // An option that ends the command line without its value matches no branch below, because
        // its dash also rules it out as the base name, and so ends in Usage.
        const bool HasValue = I + 1 < argc;
        if (Arg == "--format" && HasValue)
            Format = argv[++I];
        else if (Arg == "--members" && HasValue) {
            Members = std::strtoull(argv[++I], nullptr, 10);
            // Tells "--members 0", which leaves an empty member file, from a missing option.
            HaveMembers = true;
        } else if (Arg == "--seed" && HasValue)
            Seed = static_cast<std::uint32_t>(std::strtoul(argv[++I], nullptr, 10));
        else if (!Arg.empty() && Arg[0] != '-' && Base.empty())
            Base = Arg;
        else
            return Usage();
    }
    if ((Format != "mgl" && Format != "mgb") || !HaveMembers || Base.empty())
        return Usage();
    const bool Mgb = Format == "mgb";
    const std::string MemberFile = Base + (Mgb ? ".MGB" : ".MGL");

    // Binary mode keeps the stream from translating line-end bytes inside a record. An existing
    // file is emptied.
    std::ofstream File(MemberFile, std::ios::binary | std::ios::trunc);
    if (!File)
        return std::cerr << "mgx-generate: " << MemberFile << " lässt sich nicht schreiben\n", 1;
    TRandom Random(Seed);
    std::string Block;
    Block.reserve(1 << 20);
    for (unsigned long long N = 0; N < Members; ++N) {
        AppendMember(Block, Random, Mgb, static_cast<std::uint32_t>(N + 1));
        // Writes once another .MGB record might not fit into the reserved 1 MiB, so the block need
        // not grow. The second test writes the remainder after the last member, however small.
        if (Block.size() > (1 << 20) - RecordSizeOf(mfMGB) || N + 1 == Members) {
            if (!Put(File, Block))
                return std::cerr << "mgx-generate: Schreibfehler in " << MemberFile << '\n', 1;
            Block.clear();
        }
    }
    File.close();
    // The rate file draws nothing at random, so it is the same for every seed and member count.
    if (Mgb) {
        std::ofstream RateOut(Base + ".BTR", std::ios::binary | std::ios::trunc);
        if (!Put(RateOut, RateFile()))
            return std::cerr << "mgx-generate: " << Base << ".BTR lässt sich nicht schreiben\n", 1;
    }
    return 0;
}
