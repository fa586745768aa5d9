// The file services of the page: the files the user chose in the browser form
// one folder, the working folder, and are read slice by slice from the page;
// what the export writes goes to the page as the download, or stays here for
// the preview. Nothing else exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace browserfiles {

struct TChosenFile {
    std::string Name; // as the browser names it: no folder
    std::uint64_t Size = 0;
    // How the page finds the file's bytes: its own number for this very
    // choice, never given to another file, so that a read can never reach a
    // file the page holds in another place or no longer holds.
    std::uint32_t Key = 0;
};

// The folder the export sees from now on.
void ChooseFiles(std::vector<TChosenFile> Files);
const std::vector<TChosenFile>& ChosenFiles();

// Whether the browser saves a download under this very name in its download
// folder: a plain file name, without a folder and without the characters
// browsers replace (those Windows forbids in a name, control characters),
// neither beginning nor ending with a dot or a space, which browsers strip.
// Any other name would be saved under another one, or not at all.
bool SavesUnderItsName(std::string_view Name);

// Name with what a saved name cannot hold replaced by "_": a name that
// SavesUnderItsName accepts, for a proposal the page can keep.
std::string SavableName(std::string Name);

// What one export (or preview) sees beyond the chosen files.
struct TSession {
    // A download never replaces a file, so the target's name does not count
    // as an existing file even where a chosen file has it.
    std::string Target;
    // The preview reads no further than this into any file.
    std::uint64_t ReadLimit = UINT64_MAX;
    // Set: the target's bytes stay here (the preview); unset: they go to
    // the page as the download.
    std::string* Kept = nullptr;
    // Told how far the reads into the member file got.
    std::string MemberFile;
    std::function<void(std::uint64_t Done, std::uint64_t Size)> Progress;
};

// Lives while one export runs; every file it opened is forgotten at its end.
class TSessionScope {
public:
    explicit TSessionScope(TSession Session);
    TSessionScope(const TSessionScope&) = delete;
    TSessionScope& operator=(const TSessionScope&) = delete;
    ~TSessionScope();
};

} // namespace browserfiles
