/*
 * Gives tests UTF-8 file access, line splitting, and scoped temporary and working directories.
 * Names travel as UTF-8 strings and become filesystem paths only at the point of use. The two
 * directory classes undo their work in their destructors, so a working directory set inside a
 * temporary one should be declared after it and thus restored first.
 */
#include "Files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace mgxtest {

namespace fs = std::filesystem;

// Going through char8_t makes the path read the bytes as UTF-8 rather than in the platform's
// narrow encoding.
fs::path PathOf(const std::string& Utf8) {
    return fs::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8Of(const fs::path& Path) {
    const std::u8string Text = Path.u8string();
    return {Text.begin(), Text.end()};
}

TFileName::TFileName(const std::string& Utf8) : Path(PathOf(Utf8)) {}

void WriteBytes(const TFileName& Name, std::string_view Bytes) {
    std::ofstream Out(Name.Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check covers them as
    // well as the flush.
    if (!Out.flush())
        throw std::runtime_error("cannot write " + Utf8Of(Name.Path));
}

std::string ReadBytes(const TFileName& Name) {
    std::ifstream In(Name.Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Utf8Of(Name.Path));
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LinesOf(std::string_view Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t End = Text.find(CRLF, Start);
        // Each piece keeps its terminator: "a" CRLF "b" yields "a" CRLF, then "b". A final CRLF
        // adds no empty line, and empty text yields none.
        const std::size_t Next = End == std::string_view::npos ? Text.size() : End + CRLF.size();
        Lines.emplace_back(Text.substr(Start, Next - Start));
        Start = Next;
    }
    return Lines;
}

TTempDir::TTempDir() {
    // A random name that nobody holds yet; create_directory tells whether
    // this call made it, so two tests never share one.
    std::random_device Seed;
    std::mt19937_64 Random(Seed());
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const fs::path Candidate =
            fs::temp_directory_path() / ("mgx-test-" + std::to_string(Random() % 1000000000000));
        std::error_code Error;
        // False means either a taken name or an error; both lead to another draw.
        if (fs::create_directory(Candidate, Error)) {
            const std::u8string Generic = Candidate.generic_u8string();
            FPath.assign(Generic.begin(), Generic.end());
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir() {
    // The error_code overloads keep filesystem failures from throwing out of the destructor.
    std::error_code Ignored;
    // A test may have taken the rights away; give them back so the removal
    // can go through.
    fs::permissions(PathOf(FPath), fs::perms::owner_all, fs::perm_options::add, Ignored);
    fs::remove_all(PathOf(FPath), Ignored);
}

void TTempDir::OpenToEveryone() const {
    fs::permissions(PathOf(FPath), fs::perms::all);
}

std::set<std::string> TTempDir::Names() const {
    std::set<std::string> Result;
    for (const auto& Entry : fs::directory_iterator(PathOf(FPath)))
        Result.insert(Utf8Of(Entry.path().filename()));
    return Result;
}

// The old directory is saved before the switch, which affects the whole process.
TWorkingDir::TWorkingDir(const std::string& Path) : FOld(fs::current_path()) {
    fs::current_path(PathOf(Path));
}

TWorkingDir::~TWorkingDir() {
    std::error_code Ignored;
    fs::current_path(FOld, Ignored);
}

} // namespace mgxtest
