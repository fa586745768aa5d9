// Owns one open file of the file services. The destructor closes quietly,
// which is what an export that is being abandoned wants; Close() reports a
// failed close.
#pragma once

#include "FileSystem.h"

class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(fsys::THandle Handle) : FHandle(Handle) {}
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    TFileHandle(TFileHandle&& Other) noexcept : FHandle(Other.Release()) {}
    TFileHandle& operator=(TFileHandle&& Other) noexcept;
    ~TFileHandle();

    fsys::THandle Handle() const noexcept { return FHandle; }
    bool IsOpen() const noexcept { return FHandle != fsys::NoHandle; }
    fsys::THandle Release() noexcept;
    // Raises EInOutError when the close fails; the handle is gone either way.
    void Close();

private:
    fsys::THandle FHandle = fsys::NoHandle;
};

using fsys::TFileIdentity;
