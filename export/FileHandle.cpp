#include "FileHandle.h"

#include "FileSystem.h"
#include "InOutError.h"

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
    if (this != &Other) {
        if (FFd >= 0)
            fsys::Close(FFd);
        FFd = Other.Release();
    }
    return *this;
}

TFileHandle::~TFileHandle() {
    if (FFd >= 0)
        fsys::Close(FFd);
}

int TFileHandle::Release() noexcept {
    const int Fd = FFd;
    FFd = -1;
    return Fd;
}

void TFileHandle::Close() {
    if (FFd < 0)
        return;
    // On Linux the descriptor is released even when close reports an error,
    // so it must not be closed a second time.
    if (fsys::Close(Release()) != 0)
        RaiseLastError();
}
