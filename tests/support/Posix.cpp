/*
 * Lists the process's open descriptors through /proc/self/fd and runs a test body in a forked
 * child without root. The child drops root, runs the body and sends its text through a pipe, which
 * the parent reads to the end before it collects the exit status. Exit code RootKept tells the
 * parent that root stayed, and becomes an empty answer.
 */
#include "Posix.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mgxtest {

// The listing holds a descriptor of its own while it runs, and that one is counted too, so compare
// counts only with each other.
std::size_t OpenDescriptorCount() {
    std::size_t Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count;
}

std::set<std::string> OpenDescriptors() {
    std::set<std::string> Result;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code Error;
        const auto Target = std::filesystem::read_symlink(Entry.path(), Error);
        // The listing's own descriptor is gone by the time it is looked at.
        if (!Error)
            Result.insert(Entry.path().filename().string() + " -> " + Target.string());
    }
    return Result;
}

TUnprivilegedUser UnprivilegedUser() {
    if (geteuid() != 0)
        return {geteuid(), getegid()};
    const passwd* Nobody = getpwnam("nobody");
    return {Nobody ? Nobody->pw_uid : 65534, Nobody ? Nobody->pw_gid : 65534};
}

namespace {

constexpr int RootKept = 3;

bool DropRoot() {
    if (geteuid() != 0)
        return true;
    const TUnprivilegedUser Nobody = UnprivilegedUser();
    // Groups go first: once setuid has given up root, the process may no longer change them.
    // Called by root, setuid also replaces the saved user, so there is no way back.
    return setgroups(0, nullptr) == 0 && setgid(Nobody.Group) == 0 && setuid(Nobody.User) == 0 &&
           geteuid() != 0;
}

void WriteAll(int Fd, const std::string& Text) {
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Count = write(Fd, Text.data() + Done, Text.size() - Done);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            return;
        Done += static_cast<std::size_t>(Count);
    }
}

} // namespace

std::optional<std::string> RunWithoutRoot(const std::function<std::string()>& Body) {
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return "pipe failed";
    const pid_t Child = fork();
    if (Child < 0) {
        close(Pipe[0]);
        close(Pipe[1]);
        return "fork failed";
    }
    if (Child == 0) {
        close(Pipe[0]);
        if (!DropRoot())
            _exit(RootKept);
        std::string Result;
        try {
            Result = Body();
        } catch (const std::exception& Error) {
            Result = std::string("exception: ") + Error.what();
        } catch (...) {
            Result = "exception";
        }
        WriteAll(Pipe[1], Result);
        // No destructors, no atexit handlers: the parent owns the test.
        _exit(0);
    }
    // With this end still open in the parent, read would never report the end of the data.
    close(Pipe[1]);
    std::string Result;
    char Block[4096];
    for (;;) {
        const ssize_t Count = read(Pipe[0], Block, sizeof Block);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            break;
        Result.append(Block, static_cast<std::size_t>(Count));
    }
    close(Pipe[0]);
    int Status = 0;
    // Waiting comes after reading: a child with more text than the pipe holds blocks in write, and
    // both would hang.
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == RootKept)
        return std::nullopt;
    // Status is the raw wait value: exit code 1 shows as 256.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return "child ended abnormally (status " + std::to_string(Status) + "): " + Result;
    return Result;
}

} // namespace mgxtest
