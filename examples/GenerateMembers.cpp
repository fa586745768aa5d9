// mgx-generate: writes a member file of invented members in Windows-1252, and
// for .MGB the rate file beside it. The same seed gives the same bytes on
// every machine (no standard distribution is used, their output varies).
#include "Cp1252.h"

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
constexpr std::array<std::string_view, 8> Notes = {
    "Vorstand",    "Kassenprüfer", "Übungsleiterin",  "Jugendwart",
    "Lastschrift", "Überweisung",  "Ehrennadel 2019", "Platzwart; Gärtner"};

struct TRate {
    std::uint16_t Betrag;
    std::string_view Bezeichnung;
};
constexpr std::array<TRate, 7> Rates = {{{6000, "Vollmitglied"},
                                         {1500, "Jugend"},
                                         {9000, "Familie"},
                                         {0, "Ehrenmitglied"},
                                         {2500, "Fördermitglied"},
                                         {3000, "Rentner/-in"},
                                         {1250, "Schüler/Student"}}};

class TRandom {
public:
    explicit TRandom(std::uint32_t Seed) : FEngine(Seed) {}
    std::uint32_t Below(std::uint32_t Limit) { return FEngine() % Limit; }

private:
    std::mt19937 FEngine;
};

// Length byte, text, and behind it what a longer earlier entry left: those
// bytes must never show up in an export.
void PutText(std::vector<unsigned char>& Out, std::size_t Capacity, std::string_view Utf8) {
    std::string Text = Utf8ToCp1252(Utf8).value_or(std::string());
    if (Text.size() > Capacity)
        Text.resize(Capacity);
    Out.push_back(static_cast<unsigned char>(Text.size()));
    Out.insert(Out.end(), Text.begin(), Text.end());
    constexpr std::string_view Remains = "ALTER EINTRAG xyzxyzxyzxyzxyzxyzxyzxyzxyz";
    for (std::size_t I = Text.size(); I < Capacity; ++I)
        Out.push_back(static_cast<unsigned char>(Remains[I % Remains.size()]));
}

template <std::size_t N>
std::string_view Pick(TRandom& Random, const std::array<std::string_view, N>& List) {
    return List[Random.Below(N)];
}

void AppendMember(std::vector<unsigned char>& Out, TRandom& Random, bool Mgb,
                  std::uint32_t Number) {
    PutText(Out, 20, Pick(Random, Surnames));
    PutText(Out, 20, Pick(Random, FirstNames));
    PutText(Out, 25,
            std::string(Pick(Random, Streets)) + " " + std::to_string(1 + Random.Below(120)));
    PutText(Out, 25, Pick(Random, Towns));
    PutText(Out, 25,
            "0" + std::to_string(200 + Random.Below(800)) + "/" +
                std::to_string(100000 + Random.Below(900000)));
    PutText(Out, 25, "Mitglied seit " + std::to_string(1970 + Random.Below(55)));
    PutText(Out, 25,
            Random.Below(3) == 0 ? std::string(Pick(Random, Notes))
                                 : "Nr. " + std::to_string(Number));
    // Paid is not always stored as 1: Tolmarix versions differ.
    const std::uint32_t Paid = Random.Below(10);
    Out.push_back(Paid < 3 ? 0 : Paid < 8 ? 1 : 255);
    if (Mgb)
        Out.push_back(static_cast<unsigned char>(Random.Below(Rates.size())));
}

std::vector<unsigned char> RateFile() {
    std::vector<unsigned char> Out;
    for (std::size_t I = 0; I < 21; ++I) {
        const TRate Rate = I < Rates.size() ? Rates[I] : TRate{0, ""};
        Out.push_back(static_cast<unsigned char>(Rate.Betrag & 0xFF));
        Out.push_back(static_cast<unsigned char>(Rate.Betrag >> 8));
        PutText(Out, 41, Rate.Bezeichnung);
    }
    return Out;
}

bool Put(std::ofstream& File, const std::vector<unsigned char>& Bytes) {
    File.write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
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
        const bool HasValue = I + 1 < argc;
        if (Arg == "--format" && HasValue)
            Format = argv[++I];
        else if (Arg == "--members" && HasValue) {
            Members = std::strtoull(argv[++I], nullptr, 10);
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

    std::ofstream File(MemberFile, std::ios::binary | std::ios::trunc);
    if (!File)
        return std::cerr << "mgx-generate: " << MemberFile << " lässt sich nicht schreiben\n", 1;
    TRandom Random(Seed);
    std::vector<unsigned char> Block;
    Block.reserve(1 << 20);
    for (unsigned long long N = 0; N < Members; ++N) {
        AppendMember(Block, Random, Mgb, static_cast<std::uint32_t>(N + 1));
        if (Block.size() >= (1 << 20) - 200 || N + 1 == Members) {
            if (!Put(File, Block))
                return std::cerr << "mgx-generate: Schreibfehler in " << MemberFile << '\n', 1;
            Block.clear();
        }
    }
    File.close();
    if (Mgb) {
        std::ofstream RateOut(Base + ".BTR", std::ios::binary | std::ios::trunc);
        if (!Put(RateOut, RateFile()))
            return std::cerr << "mgx-generate: " << Base << ".BTR lässt sich nicht schreiben\n", 1;
    }
    return 0;
}
