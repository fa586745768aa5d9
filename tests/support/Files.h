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

// A file's name as the tests hold it: UTF-8 text, as the core takes names,
// or a path. Windows would read a narrow name in its ANSI code page.
struct TFileName {
    TFileName(const std::filesystem::path& Path) : Path(Path) {}
    TFileName(const std::string& Utf8);
    TFileName(const char* Utf8) : TFileName(std::string(Utf8)) {}
    std::filesystem::path Path;
};

// The path of a UTF-8 name, and a path's name in UTF-8.
std::filesystem::path PathOf(const std::string& Utf8);
std::string Utf8Of(const std::filesystem::path& Path);

void WriteBytes(const TFileName& Name, std::string_view Bytes);
std::string ReadBytes(const TFileName& Name);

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
