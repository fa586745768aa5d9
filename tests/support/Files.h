// Files for tests on every platform: bytes written and read back whole, a
// temporary folder that cleans up after itself, and a working folder changed
// for a while.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mgxtest {

void WriteBytes(const std::filesystem::path& Path, std::string_view Bytes);
std::string ReadBytes(const std::filesystem::path& Path);

// The lines of a text, each with its CR LF.
std::vector<std::string> LinesOf(std::string_view Text);

inline constexpr std::string_view CRLF = "\r\n";

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TTempDir {
public:
    TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    ~TTempDir();

    const std::string& Path() const { return FPath; }
    std::string operator/(std::string_view Name) const { return FPath + "/" + std::string(Name); }
    // Lets a process without root rights work in the folder.
    void OpenToEveryone() const;
    // The names in the folder, so a test can tell that nothing was created.
    std::set<std::string> Names() const;

private:
    std::string FPath;
};

// Changes the working folder for the lifetime of the object.
class TWorkingDir {
public:
    explicit TWorkingDir(const std::string& Path);
    TWorkingDir(const TWorkingDir&) = delete;
    TWorkingDir& operator=(const TWorkingDir&) = delete;
    ~TWorkingDir();

private:
    std::filesystem::path FOld;
};

} // namespace mgxtest
