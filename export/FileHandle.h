// Owns one open file descriptor. The destructor closes quietly, which is what
// an export that is being abandoned wants; Close() reports a failed close.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int Fd) : FFd(Fd) {}
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    TFileHandle(TFileHandle&& Other) noexcept : FFd(Other.Release()) {}
    TFileHandle& operator=(TFileHandle&& Other) noexcept;
    ~TFileHandle();

    int Fd() const noexcept { return FFd; }
    bool IsOpen() const noexcept { return FFd >= 0; }
    int Release() noexcept;
    // Raises EInOutError when the close fails; the descriptor is gone either way.
    void Close();

private:
    int FFd = -1;
};

// Device and inode: what makes two names the same file on POSIX.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

inline TFileIdentity IdentityOf(const struct stat& Status) {
    return {Status.st_dev, Status.st_ino};
}
