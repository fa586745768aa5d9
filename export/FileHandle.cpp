#include "FileHandle.h"

#include "InOutError.h"

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
    if (this != &Other) {
        if (IsOpen())
            fsys::Close(FHandle);
        FHandle = Other.Release();
    }
    return *this;
}

TFileHandle::~TFileHandle() {
    if (IsOpen())
        fsys::Close(FHandle);
}

fsys::THandle TFileHandle::Release() noexcept {
    const fsys::THandle Handle = FHandle;
    FHandle = fsys::NoHandle;
    return Handle;
}

void TFileHandle::Close() {
    if (!IsOpen())
        return;
    // On Linux the descriptor is released even when close reports an error,
    // so it must not be closed a second time.
    if (fsys::Close(Release()) != 0)
        RaiseLastError();
}
