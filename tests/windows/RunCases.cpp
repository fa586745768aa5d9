// mgx-run-cases PROGRAM CASES: runs a Windows program once per line of the
// file CASES, several at a time, the way a Windows shell starts it: one UTF-16
// command line, quoted by the C runtime's rules. Starting Wine once for all
// of them instead of once per run makes the comparison with the Linux
// command line a matter of seconds.
//
// A line is fields parted by the byte 0x1F, in UTF-8: the case's folder
// (the working folder of the run), where standard output goes ("" for the
// file FOLDER.out beside the folder, "append:NAME" for the end of the file
// NAME inside it), then the arguments. Each run leaves FOLDER.err with its
// standard error and FOLDER.rc with its exit status; standard input is NUL.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const std::string& Utf8) {
    if (Utf8.empty())
        return {};
    const int Length =
        MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), Wide.data(),
                        Length);
    return Wide;
}

// One argument in quotes, so that CommandLineToArgvW and the C runtime give
// it back unchanged: backslashes count only before a quotation mark.
std::wstring Quoted(const std::wstring& Argument) {
    std::wstring Result = L"\"";
    std::size_t Backslashes = 0;
    for (const wchar_t C : Argument) {
        if (C == L'\\') {
            ++Backslashes;
            continue;
        }
        Result.append(C == L'"' ? 2 * Backslashes + 1 : Backslashes, L'\\');
        Backslashes = 0;
        Result += C;
    }
    Result.append(2 * Backslashes, L'\\');
    return Result + L'"';
}

struct TCase {
    std::string Folder;
    std::string Output;
    std::vector<std::string> Arguments;
};

std::vector<std::string> Split(const std::string& Line) {
    std::vector<std::string> Fields(1);
    for (const char C : Line) {
        if (C == '\x1F')
            Fields.emplace_back();
        else
            Fields.back() += C;
    }
    return Fields;
}

HANDLE Inheritable(const std::wstring& Name, DWORD Access, DWORD Disposition) {
    SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
    return CreateFileW(Name.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                       Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct TRunning {
    std::string Folder;
    PROCESS_INFORMATION Process{};
};

bool Start(const std::wstring& Program, const TCase& Case, TRunning* Running) {
    std::wstring CommandLine = Quoted(Program);
    for (const std::string& Argument : Case.Arguments)
        CommandLine += L' ' + Quoted(Widen(Argument));
    const std::wstring Folder = Widen(Case.Folder);
    const HANDLE In = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE Out;
    if (Case.Output.rfind("append:", 0) == 0) {
        Out = Inheritable(Folder + L"\\" + Widen(Case.Output.substr(7)), FILE_APPEND_DATA,
                          OPEN_EXISTING);
    } else {
        Out = Inheritable(Folder + L".out", GENERIC_WRITE, CREATE_ALWAYS);
    }
    const HANDLE Err = Inheritable(Folder + L".err", GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = In;
    Startup.hStdOutput = Out;
    Startup.hStdError = Err;
    const BOOL Started = CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, Folder.c_str(), &Startup, &Running->Process);
    CloseHandle(In);
    CloseHandle(Out);
    CloseHandle(Err);
    Running->Folder = Case.Folder;
    return Started;
}

void Finish(TRunning& Running) {
    WaitForSingleObject(Running.Process.hProcess, INFINITE);
    DWORD Exit = 0;
    GetExitCodeProcess(Running.Process.hProcess, &Exit);
    CloseHandle(Running.Process.hProcess);
    CloseHandle(Running.Process.hThread);
    std::ofstream(Widen(Running.Folder + ".rc").c_str(), std::ios::binary) << Exit << '\n';
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: mgx-run-cases PROGRAMM FAELLE\n");
        return 64;
    }
    std::vector<TCase> Cases;
    std::ifstream In(argv[2], std::ios::binary);
    for (std::string Line; std::getline(In, Line);) {
        std::vector<std::string> Fields = Split(Line);
        if (Fields.size() < 2)
            continue;
        Cases.push_back({Fields[0], Fields[1], {Fields.begin() + 2, Fields.end()}});
    }
    SYSTEM_INFO System;
    GetSystemInfo(&System);
    const std::size_t Parallel = System.dwNumberOfProcessors > 1 ? System.dwNumberOfProcessors : 1;

    std::vector<TRunning> Running;
    int Failed = 0;
    for (const TCase& Case : Cases) {
        if (Running.size() == Parallel) {
            Finish(Running.front());
            Running.erase(Running.begin());
        }
        TRunning Next;
        if (!Start(argv[1], Case, &Next)) {
            std::fprintf(stderr, "mgx-run-cases: %s nicht gestartet (%lu)\n", Case.Folder.c_str(),
                         GetLastError());
            ++Failed;
            continue;
        }
        Running.push_back(Next);
    }
    for (TRunning& Rest : Running)
        Finish(Rest);
    return Failed == 0 ? 0 : 1;
}
