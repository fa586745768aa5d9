/*
 * Puts a target typed as a bare name into the member file's folder.
 */
#include "TargetFolder.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// UTF-8 both ways, also where the platform's narrow strings are not.
fs::path Path(const std::string& Name) {
    return fs::path(std::u8string(Name.begin(), Name.end()));
}

} // namespace

std::string TargetBesideMemberFile(const std::string& MemberFile, const std::string& Target) {
    const fs::path Typed = Path(Target);
    // An empty target stays empty; joined to the folder, it would come out as the folder's name
    // with a separator.
    if (Target.empty() || Typed.has_parent_path() || Typed.has_root_path())
        return Target;
    const fs::path Folder = Path(MemberFile).parent_path();
    if (Folder.empty())
        return Target;
    const std::u8string Beside = (Folder / Typed).u8string();
    return {Beside.begin(), Beside.end()};
}
