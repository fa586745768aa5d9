/*
 * Writes the tool's messages to standard error and finds out whether that stream leads into a file
 * they would spoil. The two checks compare file identities, the second also the name of the open
 * file, so a link or a redirection does not hide the match. They only answer; silence comes from
 * Mute. Texts pass EscapedControls on their way out, so callers hand over file names as they are
 * and leave line ends to Line and EndLine.
 */
#include "Messages.h"

#include "FileHandle.h"
#include "FileSystem.h"
#include "Platform.h"
#include "RateTable.h"
#include "TextExport.h"

#include <iostream>
#include <optional>
#include <string>

std::string EscapedControls(std::string_view Text) {
    std::string Shown;
    Shown.reserve(Text.size());
    // Two bits, then three and three: ESC, 0x1B, gives the digits 0, 3, 3.
    const auto Octal = [&Shown](unsigned char Byte) {
        Shown += '\\';
        Shown += static_cast<char>('0' + (Byte >> 6));
        Shown += static_cast<char>('0' + ((Byte >> 3) & 7));
        Shown += static_cast<char>('0' + (Byte & 7));
    };
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Text[I]);
        // 0 behind the last byte, so a C2 at the very end is copied as it is.
        const auto Next = I + 1 < Text.size() ? static_cast<unsigned char>(Text[I + 1]) : 0;
        // Named and Letters run in parallel and must change together: the tab is at 2 in the one,
        // its letter t at 2 in the other.
        static constexpr std::string_view Named = "\a\b\t\n\v\f\r";
        static constexpr std::string_view Letters = "abtnvfr";
        if (const auto At = Named.find(static_cast<char>(Byte)); At != std::string_view::npos) {
            Shown += '\\';
            Shown += Letters[At];
        } else if (Byte < 0x20 || Byte == 0x7F) {
            Octal(Byte);
        } else if (Byte == 0xC2 && Next >= 0x80 && Next <= 0x9F) {
            // A C1 control such as U+009B, which a UTF-8 terminal obeys like ESC [.
            Octal(Byte);
            Octal(Next);
            ++I;
        } else {
            Shown += static_cast<char>(Byte);
        }
    }
    return Shown;
}

bool StandardErrorIsTheTarget(const TExportOptions& Options) {
    fsys::TFileInfo Errors, Target;
    if (fsys::FileStatus(StandardErrorHandle(), &Errors) != 0 ||
        Errors.Kind != fsys::TFileKind::Regular)
        return false;
    if (Options.ToStandardOutput) {
        const TFileHandle Output(fsys::DuplicateStandardOutput());
        if (!Output.IsOpen() || fsys::FileStatus(Output.Handle(), &Target) != 0)
            return false;
    } else if (fsys::PathStatus(Options.TargetFileName, &Target) != 0) {
        // A target that is not there yet cannot be the file standard error already writes to.
        return false;
    }
    return Target.Kind == fsys::TFileKind::Regular &&
           fsys::SameFile(Errors.Identity, Target.Identity);
}

bool StandardErrorIsMemberData(const std::vector<std::string>& Names) {
    fsys::TFileInfo Errors;
    if (fsys::FileStatus(StandardErrorHandle(), &Errors) != 0 ||
        Errors.Kind != fsys::TFileKind::Regular)
        return false;
    // Asks the open file for its own name, so it also answers when no word of the command line
    // names that file.
    if (NamedLikeTolmarixFile(fsys::FinalName(StandardErrorHandle())))
        return true;
    const auto StatusOf = [](const std::string& Name) -> std::optional<fsys::TFileInfo> {
        fsys::TFileInfo Info;
        // A look at a device's name (COM1) may wait for the device.
        if (Name.empty() || (fsys::WindowsNames && !fsys::WindowsDeviceName(Name).empty()) ||
            fsys::PathStatus(Name, &Info) != 0)
            return std::nullopt;
        return Info;
    };
    const auto IsErrors = [&Errors](const std::optional<fsys::TFileInfo>& Info) {
        return Info && fsys::SameFile(Errors.Identity, Info->Identity);
    };
    // Only a word that names a file can name a member file with a rate file
    // beside it: the others cost no look into their folder.
    for (const std::string& Name : Names)
        if (const auto Named = StatusOf(Name);
            Named && (IsErrors(Named) || IsErrors(StatusOf(RateFileName(RateBaseName(Name))))))
            return true;
    return false;
}

void TMessages::Line(std::string_view Text) const {
    if (!FMuted)
        std::cerr << Prefix << EscapedControls(Text) << std::endl;
}

void TMessages::Ask(std::string_view Text) const {
    if (!FMuted)
        std::cerr << Prefix << EscapedControls(Text) << std::flush;
}

void TMessages::Note(std::string_view Text) const {
    // Goes through Line, so muting silences the notes as well.
    if (!FQuiet)
        Line(std::string("Hinweis: ").append(Text));
}

void TMessages::EndLine() const {
    if (!FMuted)
        std::cerr << std::endl;
}
