// The command line on Windows. The C runtime would hand main() its arguments
// in the ANSI code page, losing every character beyond it, and would print
// UTF-8 into a console that shows it in the OEM code page ("Ã¼" for "ü").
// So the arguments come from the UTF-16 command line, and text for a console
// goes out as UTF-16 through WriteConsoleW; into a file or pipe it goes as the
// UTF-8 bytes it is, so a script reads the same bytes as on Linux.
#include "Platform.h"
#include "Utf16.h"

#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <memory>
#include <optional>
#include <stdio.h>
#include <streambuf>
#include <windows.h>

#include <shellapi.h> // needs windows.h first

namespace {

bool IsConsole(HANDLE Handle) {
    DWORD Mode = 0;
    return Handle != nullptr && Handle != INVALID_HANDLE_VALUE && GetConsoleMode(Handle, &Mode);
}

// Gathers UTF-8 and writes it to a console as UTF-16 on every flush. A
// character cut in two by the flush waits for its rest.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE Console) : FConsole(Console) {}

protected:
    int_type overflow(int_type Char) override {
        if (!traits_type::eq_int_type(Char, traits_type::eof()))
            FPending += traits_type::to_char_type(Char);
        return traits_type::not_eof(Char);
    }

    std::streamsize xsputn(const char* Text, std::streamsize Count) override {
        FPending.append(Text, static_cast<std::size_t>(Count));
        return Count;
    }

    int sync() override {
        const std::size_t Whole = WholeCharacters();
        if (Whole == 0)
            return 0;
        const int Length =
            MultiByteToWideChar(CP_UTF8, 0, FPending.data(), static_cast<int>(Whole), nullptr, 0);
        std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, FPending.data(), static_cast<int>(Whole), Wide.data(),
                            Length);
        FPending.erase(0, Whole);
        DWORD Written = 0;
        return WriteConsoleW(FConsole, Wide.data(), static_cast<DWORD>(Wide.size()), &Written,
                             nullptr)
                   ? 0
                   : -1;
    }

private:
    // The length of the pending text without a character that is not complete yet.
    std::size_t WholeCharacters() const {
        const std::size_t Size = FPending.size();
        for (std::size_t Back = 1; Back <= 3 && Back <= Size; ++Back) {
            const auto Byte = static_cast<unsigned char>(FPending[Size - Back]);
            if ((Byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for the lead
            const std::size_t Needs = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
            return Needs > Back ? Size - Back : Size;
        }
        return Size;
    }

    HANDLE FConsole;
    std::string FPending;
};

} // namespace

// The console buffers of standard output and standard error, in use while
// the object lives.
struct TCommandLinePlatform::TConsole {
    struct TStream {
        std::ostream& Stream;
        std::optional<TConsoleBuffer> Buffer;
        std::streambuf* Original = nullptr;

        TStream(std::ostream& Of, DWORD Which) : Stream(Of) {
            const HANDLE Handle = GetStdHandle(Which);
            if (!IsConsole(Handle))
                return;
            Buffer.emplace(Handle);
            Original = Stream.rdbuf(&*Buffer);
        }
        TStream(const TStream&) = delete;
        TStream& operator=(const TStream&) = delete;
        ~TStream() {
            if (!Buffer)
                return;
            Stream.flush();
            Stream.rdbuf(Original);
        }
    };
    TStream Out{std::cout, STD_OUTPUT_HANDLE};
    TStream Err{std::cerr, STD_ERROR_HANDLE};
};

TCommandLinePlatform::TCommandLinePlatform(int argc, char* argv[]) {
    // Bytes as they are: no CR added before LF, no Ctrl+Z taken for an end.
    // Standard input stays in text mode, so a typed answer ends without CR.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    FConsole = std::make_unique<TConsole>();

    int Count = 0;
    const std::unique_ptr<wchar_t*, HLOCAL (*)(HLOCAL)> Wide(
        CommandLineToArgvW(GetCommandLineW(), &Count), LocalFree);
    if (Wide) {
        for (int I = 0; I < Count; ++I)
            FArguments.push_back(Utf16ToUtf8(Wide.get()[I]));
    } else {
        FArguments.assign(argv, argv + argc);
    }
    Point();
}

TCommandLinePlatform::~TCommandLinePlatform() = default;

fsys::THandle StandardErrorHandle() {
    return static_cast<fsys::THandle>(_get_osfhandle(2));
}

bool StandardInputIsInteractive() {
    // Not _isatty(): it holds the NUL device for a terminal too.
    return IsConsole(GetStdHandle(STD_INPUT_HANDLE));
}
